#pragma once

#include <fcntl.h>
#include <string>
#include <unistd.h>

// The reading end of a FIFO, opened without waiting for a writer, so that a writer's open does
// not block either. What a writer leaves in it (less than the pipe's capacity, 64 KiB) is read
// once the writer has closed it; without a writer nothing is read, and nothing hangs.
class FifoReader
{
public:
    explicit FifoReader(const std::string& path)
        : m_descriptor(::open(path.c_str(), O_RDONLY | O_NONBLOCK))
    {
    }
    ~FifoReader()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    FifoReader(const FifoReader&) = delete;
    FifoReader& operator=(const FifoReader&) = delete;

    bool IsOpen() const { return m_descriptor >= 0; }
    std::string Drain() const
    {
        std::string text;
        char buffer[4096];
        ssize_t got = 0;
        while ((got = ::read(m_descriptor, buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<std::size_t>(got));
        return text;
    }

private:
    int m_descriptor;
};
