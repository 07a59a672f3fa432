#include "CsvWriter.h"

#include "NumberText.h"

CsvWriter::CsvWriter(TextOutput& output) : m_output(output) {}

void CsvWriter::Field(double value)
{
    Separate();
    m_output.Write(NumberText(value));
}

void CsvWriter::Field(std::string_view text)
{
    Separate();
    m_output.Write(text);
}

void CsvWriter::EndRow()
{
    m_output.Write("\n");
    m_rowStarted = false;
}

void CsvWriter::Separate()
{
    if (m_rowStarted)
        m_output.Write(",");
    m_rowStarted = true;
}
