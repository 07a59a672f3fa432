#pragma once

#include "OutputFile.h"

#include <ostream>
#include <string>
#include <string_view>

// A long text output written in pieces, so that it never sits whole in memory: to the file at
// path through an OutputFile (as -o takes it: "-" is standard output), or to out when path is
// empty. Pieces gather in a buffer of a fixed size that is written out whenever it fills, so the
// memory is that buffer whatever the length of the text. Every failure throws a CommandError
// naming the path; without a Commit the file keeps its old content and no temporary remains.
class TextOutput
{
public:
    // Opens the file (throws naming it); nothing is written before the first piece.
    TextOutput(const std::string& path, std::ostream& out);
    TextOutput(const TextOutput&) = delete;
    TextOutput& operator=(const TextOutput&) = delete;

    void Write(std::string_view text);
    // Writes what is buffered and puts the file in place; out is only written to, its errors
    // are the caller's to check as for any report.
    void Commit();

private:
    void Flush();

    OutputFile m_file;
    std::ostream& m_out;
    bool m_toFile;
    std::string m_buffer; // at most its reserved capacity between writes
};
