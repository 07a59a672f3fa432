#pragma once

#include "VexaExport.h"
#include "VexaTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Binary little-endian streams. Encodings: unsigned and int 4 bytes, bool 1 byte (0 or 1),
// double 8 bytes (IEEE 754), Vec3d and Color three doubles, string a 4-byte length then bytes
// (at most 1 MiB: longer strings fail on writing and are refused as damage on reading).
//
// An output stream records a failure once any write fails and writes nothing after it.
class VEXAUTIL_API VexaOutputStream
{
public:
    VexaOutputStream();
    virtual ~VexaOutputStream();
    VexaOutputStream(const VexaOutputStream&) = delete;
    VexaOutputStream& operator=(const VexaOutputStream&) = delete;

    VexaOutputStream& operator<<(unsigned value);
    VexaOutputStream& operator<<(int value);
    VexaOutputStream& operator<<(double value);
    VexaOutputStream& operator<<(const std::string& value);

    void WriteBytes(const void* data, std::size_t size);
    bool Failed() const { return m_failed; }
    std::size_t BytesWritten() const { return m_written; }
    // Test hook: every write that would take the total beyond limit bytes fails.
    void FailAfter(std::size_t limit) { m_limit = limit; }

protected:
    // Writes size bytes to the medium; false on failure.
    virtual bool Put(const void* data, std::size_t size) = 0;
    void MarkFailed() { m_failed = true; }

private:
    bool m_failed = false;
    std::size_t m_written = 0;
    std::size_t m_limit = static_cast<std::size_t>(-1);
};

VEXAUTIL_API VexaOutputStream& operator<<(VexaOutputStream& s, const bool& value);
VEXAUTIL_API VexaOutputStream& operator<<(VexaOutputStream& s, const Vec3d& value);
VEXAUTIL_API VexaOutputStream& operator<<(VexaOutputStream& s, const Color& value);

// Output into a byte buffer in memory.
class VEXAUTIL_API VexaMemoryOutputStream : public VexaOutputStream
{
public:
    VexaMemoryOutputStream();
    ~VexaMemoryOutputStream() override;
    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }

protected:
    bool Put(const void* data, std::size_t size) override;

private:
    std::vector<std::uint8_t> m_bytes;
};

// Output into a file, created or truncated on opening.
class VEXAUTIL_API VexaFileOutputStream : public VexaOutputStream
{
public:
    explicit VexaFileOutputStream(const std::string& path);
    ~VexaFileOutputStream() override;
    bool IsOpen() const { return m_file != nullptr; }
    // Flushes and closes; false when anything failed, including the close itself.
    bool Close();

protected:
    bool Put(const void* data, std::size_t size) override;

private:
    void* m_file = nullptr; // FILE*, owned
};

// Input from a byte buffer. A read past the end sets the failure state, leaves the target
// unchanged and reads nothing more; it is never undefined behaviour.
class VEXAUTIL_API VexaInputStream
{
public:
    VexaInputStream(); // empty
    explicit VexaInputStream(std::vector<std::uint8_t> bytes);
    VexaInputStream(const void* data, std::size_t size);
    virtual ~VexaInputStream();

    VexaInputStream& operator>>(unsigned& value);
    VexaInputStream& operator>>(int& value);
    VexaInputStream& operator>>(double& value);
    VexaInputStream& operator>>(std::string& value);

    // Copies size bytes into data; false (and the failure state) when fewer remain.
    bool ReadBytes(void* data, std::size_t size);
    bool Failed() const { return m_failed; }
    std::size_t Remaining() const { return m_bytes.size() - m_position; }
    std::size_t Position() const { return m_position; }

protected:
    void SetBytes(std::vector<std::uint8_t> bytes);

private:
    std::vector<std::uint8_t> m_bytes;
    std::size_t m_position = 0;
    bool m_failed = false;
};

VEXAUTIL_API VexaInputStream& operator>>(VexaInputStream& s, bool& value);
VEXAUTIL_API VexaInputStream& operator>>(VexaInputStream& s, Vec3d& value);
VEXAUTIL_API VexaInputStream& operator>>(VexaInputStream& s, Color& value);

// Input from a whole file, read when the stream is made; a file that cannot be read gives an
// empty, failed stream.
class VEXAUTIL_API VexaFileInputStream : public VexaInputStream
{
public:
    explicit VexaFileInputStream(const std::string& path);
    ~VexaFileInputStream() override;
    bool IsOpen() const { return m_open; }

private:
    bool m_open = false;
};
