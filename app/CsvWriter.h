#pragma once

#include "TextOutput.h"

#include <string_view>

// Comma-separated rows written field by field onto a TextOutput: numbers in the shortest form
// that reads back to the same double (NumberText), a line feed after each row. Fields are
// written as given: the program's columns hold names and numbers, never commas or quotes.
class CsvWriter
{
public:
    explicit CsvWriter(TextOutput& output);

    void Field(double value);
    void Field(std::string_view text);
    void EndRow();

private:
    void Separate();

    TextOutput& m_output;
    bool m_rowStarted = false;
};
