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
    // Always to the file at path ("-": standard output).
    explicit TextOutput(const std::string& path);
    TextOutput(const TextOutput&) = delete;
    TextOutput& operator=(const TextOutput&) = delete;

    void Write(std::string_view text);
    // Writes what is buffered and finishes the file (see OutputFile::Finish): nothing is
    // replaced yet, so several outputs can all be finished before any is committed.
    void Finish();
    // Finishes (unless done) and puts the file in place; out is only written to, its errors are
    // the caller's to check as for any report.
    void Commit();
    bool IsStandardOutput() const { return m_file.IsStandardOutput(); }

private:
    void Flush();

    OutputFile m_file;
    std::ostream* m_out; // not owned; null when the output is the file
    bool m_toFile;
    std::string m_buffer; // at most its reserved capacity between writes
};
