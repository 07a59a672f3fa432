#include "StreamOutput.h"

#include "CommandError.h"

namespace {
constexpr std::size_t kBufferSize = 1 << 16; // bytes gathered before each write to the file
}

StreamOutput::StreamOutput(const std::string& path) : m_file(path)
{
    std::string error;
    if (!m_file.Open(error))
        Fail(error);
    m_buffer.reserve(kBufferSize);
}

void StreamOutput::Write(const std::string& text)
{
    if (m_buffer.size() + text.size() > kBufferSize)
        Flush();
    if (text.size() > kBufferSize) { // a piece longer than the buffer goes straight through
        std::string error;
        if (!m_file.Write(text.data(), text.size(), error))
            Fail(error);
        return;
    }
    m_buffer += text;
}

void StreamOutput::Flush()
{
    std::string error;
    if (!m_buffer.empty() && !m_file.Write(m_buffer.data(), m_buffer.size(), error))
        Fail(error);
    m_buffer.clear();
}

void StreamOutput::Finish()
{
    Flush();
    std::string error;
    if (!m_file.Finish(error))
        Fail(error);
}

void StreamOutput::Commit()
{
    Flush();
    std::string error;
    if (!m_file.Commit(error))
        Fail(error);
}
