#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The one way the host and its program read an input file whole (a project, a points file, a
// track), with one set of messages, each starting with the path as given:
//   "PATH: is a folder, not a KIND"      "PATH: cannot open: <system's reason>"
//   "PATH: cannot read: <reason>"        "PATH: larger than <bound>, refused"
// The size is bounded without trusting anything but the bytes: a regular file whose size is over
// the bound is refused before any byte is read; an input without a size (a FIFO, a device) is
// read up to one byte past the bound and refused there, however much more it would send, and a
// file that grows while it is read is refused the same way.
class WholeFileReader
{
public:
    // kind names the file in messages ("track file"); maxBytes bounds what is read.
    WholeFileReader(std::string path, std::string kind, std::size_t maxBytes);
    ~WholeFileReader();
    WholeFileReader(const WholeFileReader&) = delete;
    WholeFileReader& operator=(const WholeFileReader&) = delete;

    // Refuses a folder and a regular file over the bound, then opens the file.
    bool Open(std::string& error);
    // Appends up to count more bytes (fewer at the end of the file) to bytes.
    bool Read(std::size_t count, std::vector<std::uint8_t>& bytes, std::string& error);
    // Appends the rest of the file to bytes, within the bound counted from the file's start.
    bool ReadRest(std::vector<std::uint8_t>& bytes, std::string& error);
    bool ReadRest(std::string& bytes, std::string& error);

private:
    template <typename Bytes> bool ReadUpTo(std::uint64_t limit, Bytes& bytes, std::string& error);
    bool Refuse(const std::string& what, std::string& error) const;

    std::string m_path;
    std::string m_kind;
    std::size_t m_maxBytes;
    int m_descriptor = -1;
    std::uint64_t m_read = 0; // bytes read so far
    bool m_sized = false;     // a regular file, of m_size bytes when opened
    std::uint64_t m_size = 0;
};

// Reads the whole file at path, at most maxBytes, through a WholeFileReader.
bool ReadWholeFile(const std::string& path, const std::string& kind, std::size_t maxBytes,
                   std::string& bytes, std::string& error);

// "N bytes", or "N MB" for a whole number of megabytes (2^20 bytes): how bounds are written.
std::string ByteCountText(std::uint64_t bytes);
