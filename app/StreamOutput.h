#pragma once

#include "OutputFile.h"

#include <string>

// A long output written piece by piece: the pieces are gathered in a fixed buffer and go to an
// OutputFile whenever it fills, so memory stays the buffer's size however long the output is.
// Every failure throws a CommandError naming the path; without a Commit nothing replaces the
// file (see OutputFile).
class StreamOutput
{
public:
    explicit StreamOutput(const std::string& path);
    StreamOutput(const StreamOutput&) = delete;
    StreamOutput& operator=(const StreamOutput&) = delete;

    void Write(const std::string& text);
    // Writes what is buffered and finishes the file; nothing is replaced yet.
    void Finish();
    void Commit();
    bool IsStandardOutput() const { return m_file.IsStandardOutput(); }

private:
    void Flush();

    OutputFile m_file;
    std::string m_buffer; // at most kBufferSize bytes between writes
};
