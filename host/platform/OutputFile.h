#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Every file the host and its program write goes through an OutputFile (the project save, every
// output of qzhost, the video's and the frames' bytes), which checks every write, the final
// flush and (for regular files) the sync to the disk, and never leaves a partial file:
// - a regular file, or a new one, is written to a temporary file in the same folder and
//   replaces the old file only on Commit, so the path shows the old content or the complete
//   new one; a symbolic link keeps pointing where it did, at the replaced file;
// - a character device or a FIFO is written through (opened, written, closed), never replaced;
// - the path "-" is the program's standard output.
// Without a Commit (a failure, an early return) the temporary file is removed and the old file
// stays byte for byte. Every message starts with the path as given.
class OutputFile
{
public:
    explicit OutputFile(std::string path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Refuses folders and anything that is neither a file nor a stream, then makes the
    // temporary file (or opens the stream). Writing nothing and committing gives an empty file.
    bool Open(std::string& error);
    bool Write(const void* data, std::size_t size, std::string& error);
    // Writes are over: a regular file's temporary is synced and closed, a stream is closed.
    // Nothing is replaced yet, so several files can all be finished before any is committed.
    bool Finish(std::string& error);
    // Finishes (unless done), then puts the new file in place of the old.
    bool Commit(std::string& error);

    const std::string& Path() const { return m_path; }
    bool IsStandardOutput() const { return IsStandardOutputPath(m_path); }
    // "-": the data goes to standard output, and a command prints no report beside it.
    static bool IsStandardOutputPath(const std::string& path) { return path == "-"; }

private:
    enum class Mode {
        Closed,
        Replace, // writing a temporary file that replaces m_target
        Through  // writing straight into a device, a FIFO or standard output
    };

    bool Refuse(const std::string& what, int errorNumber, std::string& error);
    void Discard();

    std::string m_path;      // as given; "-" is standard output
    std::string m_target;    // the file replaced: m_path with its links followed
    std::string m_temporary; // empty when there is none
    int m_descriptor = -1;   // open between Open and Finish; standard output is never closed
    bool m_ownsDescriptor = false;
    bool m_finished = false;
    Mode m_mode = Mode::Closed;
};

// Writes data to path through an OutputFile; false with a message naming path.
bool WriteOutputFile(const std::string& path, const void* data, std::size_t size,
                     std::string& error);
inline bool WriteOutputFile(const std::string& path, const std::string& text, std::string& error)
{
    return WriteOutputFile(path, text.data(), text.size(), error);
}
inline bool WriteOutputFile(const std::string& path, const std::vector<std::uint8_t>& bytes,
                            std::string& error)
{
    return WriteOutputFile(path, bytes.data(), bytes.size(), error);
}
