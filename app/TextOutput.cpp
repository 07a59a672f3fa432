#include "TextOutput.h"

#include "CommandError.h"

namespace {
constexpr std::size_t kBufferBytes = 64 * 1024; // gathered before each write to the file
} // namespace

TextOutput::TextOutput(const std::string& path, std::ostream& out)
    : m_file(path), m_out(&out), m_toFile(!path.empty())
{
    m_buffer.reserve(kBufferBytes);
    std::string error;
    if (m_toFile && !m_file.Open(error))
        Fail(error);
}

TextOutput::TextOutput(const std::string& path) : m_file(path), m_out(nullptr), m_toFile(true)
{
    m_buffer.reserve(kBufferBytes);
    std::string error;
    if (!m_file.Open(error))
        Fail(error);
}

void TextOutput::Write(std::string_view text)
{
    // Pieces are small (a number, a name, a row of keys); a larger one only grows the buffer
    // to its own size for one write.
    if (m_buffer.size() + text.size() > kBufferBytes)
        Flush();
    m_buffer.append(text);
}

void TextOutput::Finish()
{
    Flush();
    std::string error;
    if (m_toFile && !m_file.Finish(error))
        Fail(error);
}

void TextOutput::Commit()
{
    Flush();
    std::string error;
    if (m_toFile && !m_file.Commit(error))
        Fail(error);
}

void TextOutput::Flush()
{
    if (m_buffer.empty())
        return;
    if (m_toFile) {
        std::string error;
        if (!m_file.Write(m_buffer.data(), m_buffer.size(), error))
            Fail(error);
    } else {
        m_out->write(m_buffer.data(), static_cast<std::streamsize>(m_buffer.size()));
    }
    m_buffer.clear();
}
