#pragma once

#include <string>

// A file written so that its path shows either the old content or the complete new one: the
// content goes to a temporary file in the target's folder, which replaces the target by a rename
// on Commit. Without a Commit (a failure, an early return) the temporary file is removed and the
// target is left as it was.
class AtomicFile
{
public:
    explicit AtomicFile(std::string target);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the empty temporary file; false with a message naming the target otherwise.
    bool Open(std::string& error);
    // Where the content is to be written between Open and Commit.
    const std::string& TemporaryPath() const { return m_temporary; }
    const std::string& Target() const { return m_target; }
    // Flushes the temporary file to disk and renames it onto the target.
    bool Commit(std::string& error);

private:
    void Discard();

    std::string m_target;
    std::string m_temporary; // empty when there is none
};

// Writes text to path through an AtomicFile; false with a message naming path.
bool WriteTextFileAtomically(const std::string& path, const std::string& text, std::string& error);
