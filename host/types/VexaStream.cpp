/*
 * Turns values into little-endian bytes and back, over memory or files. On output each operator
 * encodes into a small buffer and passes it to WriteBytes, which checks the failure state and the
 * limit before the virtual Put stores the bytes. Input works on a buffer held in memory, even for
 * files, and takes its bytes through ReadBytes. Failures are sticky on both sides, so a caller can
 * chain many operators and test Failed once at the end.
 */
#include "VexaStream.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace {
constexpr std::size_t kMaxStringBytes = 1u << 20; // longer stored strings are refused as damage

// Shifting gives the same bytes on any host: 0x01020304 in 4 bytes is stored as 04 03 02 01.
void PutLittleEndian(std::uint8_t* out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint64_t GetLittleEndian(const std::uint8_t* in, int bytes)
{
    std::uint64_t value = 0;
    // The cast comes before the shift because shifting a promoted int by 32 or more would be
    // undefined.
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<std::uint64_t>(in[i]) << (8 * i);
    return value;
}
} // namespace

VexaOutputStream::VexaOutputStream() = default;
VexaOutputStream::~VexaOutputStream() = default;

void VexaOutputStream::WriteBytes(const void* data, std::size_t size)
{
    if (m_failed)
        return;
    // Testing size first keeps m_limit - size from wrapping round. With a limit of 10 and 8 bytes
    // written, 2 more pass (8 > 8 is false) and 3 fail (8 > 7).
    if (size > m_limit || m_written > m_limit - size) {
        m_failed = true;
        return;
    }
    if (!Put(data, size)) {
        m_failed = true;
        return;
    }
    // Reached only after a complete Put, so the count leaves out a write that failed partway.
    m_written += size;
}

VexaOutputStream& VexaOutputStream::operator<<(unsigned value)
{
    std::uint8_t b[4];
    PutLittleEndian(b, value, 4);
    WriteBytes(b, 4);
    return *this;
}

VexaOutputStream& VexaOutputStream::operator<<(int value)
{
    return *this << static_cast<unsigned>(value);
}

VexaOutputStream& VexaOutputStream::operator<<(double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    std::uint8_t b[8];
    PutLittleEndian(b, bits, 8);
    WriteBytes(b, 8);
    return *this;
}

// The length check comes before the prefix is written, so a refused string leaves no bytes behind.
VexaOutputStream& VexaOutputStream::operator<<(const std::string& value)
{
    if (value.size() > kMaxStringBytes) { // could not be read back: refuse rather than truncate
        MarkFailed();
        return *this;
    }
    *this << static_cast<unsigned>(value.size());
    WriteBytes(value.data(), value.size());
    return *this;
}

VexaOutputStream& operator<<(VexaOutputStream& s, const bool& value)
{
    const std::uint8_t b = value ? 1 : 0;
    s.WriteBytes(&b, 1);
    return s;
}

VexaOutputStream& operator<<(VexaOutputStream& s, const Vec3d& value)
{
    return s << value.x << value.y << value.z;
}

VexaOutputStream& operator<<(VexaOutputStream& s, const Color& value)
{
    return s << value.r << value.g << value.b;
}

VexaMemoryOutputStream::VexaMemoryOutputStream() = default;
VexaMemoryOutputStream::~VexaMemoryOutputStream() = default;

bool VexaMemoryOutputStream::Put(const void* data, std::size_t size)
{
    const auto* p = static_cast<const std::uint8_t*>(data);
    m_bytes.insert(m_bytes.end(), p, p + size);
    return true;
}

VexaFileOutputStream::VexaFileOutputStream(const std::string& path)
    : m_file(std::fopen(path.c_str(), "wb"))
{
    if (m_file == nullptr)
        MarkFailed();
}

VexaFileOutputStream::~VexaFileOutputStream()
{
    Close();
}

// May be called repeatedly: the pointer is cleared before fclose, so the file is closed once and
// later calls just report the failure state. The destructor drops this result, so a caller that
// needs to know about late write errors must call Close itself.
bool VexaFileOutputStream::Close()
{
    if (m_file == nullptr)
        return !Failed();
    FILE* file = static_cast<FILE*>(m_file);
    m_file = nullptr;
    if (std::fflush(file) != 0)
        MarkFailed();
    if (std::fclose(file) != 0)
        MarkFailed();
    return !Failed();
}

bool VexaFileOutputStream::Put(const void* data, std::size_t size)
{
    if (m_file == nullptr)
        return false;
    return size == 0 || std::fwrite(data, 1, size, static_cast<FILE*>(m_file)) == size;
}

VexaInputStream::VexaInputStream() = default;
VexaInputStream::VexaInputStream(std::vector<std::uint8_t> bytes) : m_bytes(std::move(bytes)) {}
VexaInputStream::VexaInputStream(const void* data, std::size_t size)
    : m_bytes(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size)
{
}
VexaInputStream::~VexaInputStream() = default;

// Replaces the whole content and is the only place that clears a failure.
void VexaInputStream::SetBytes(std::vector<std::uint8_t> bytes)
{
    m_bytes = std::move(bytes);
    m_position = 0;
    m_failed = false;
}

// All or nothing: a read that asks for too much copies nothing and leaves the position where it
// was. After that even a read that would fit fails.
bool VexaInputStream::ReadBytes(void* data, std::size_t size)
{
    if (m_failed || size > Remaining()) {
        m_failed = true;
        return false;
    }
    if (size > 0)
        std::memcpy(data, m_bytes.data() + m_position, size);
    m_position += size;
    return true;
}

VexaInputStream& VexaInputStream::operator>>(unsigned& value)
{
    std::uint8_t b[4];
    if (ReadBytes(b, 4))
        value = static_cast<unsigned>(GetLittleEndian(b, 4));
    return *this;
}

VexaInputStream& VexaInputStream::operator>>(int& value)
{
    unsigned raw = 0;
    std::uint8_t b[4];
    if (ReadBytes(b, 4)) {
        raw = static_cast<unsigned>(GetLittleEndian(b, 4));
        // Copies the bit pattern, so FF FF FF FF comes back as the -1 that was written.
        std::memcpy(&value, &raw, sizeof value);
    }
    return *this;
}

VexaInputStream& VexaInputStream::operator>>(double& value)
{
    std::uint8_t b[8];
    if (ReadBytes(b, 8)) {
        const std::uint64_t bits = GetLittleEndian(b, 8);
        std::memcpy(&value, &bits, sizeof value);
    }
    return *this;
}

VexaInputStream& VexaInputStream::operator>>(std::string& value)
{
    unsigned size = 0;
    *this >> size;
    if (m_failed)
        return *this;
    // The length is checked before the string is allocated, so a damaged prefix cannot demand a
    // huge buffer. A length of 100 with 10 bytes left fails with value unchanged, although the
    // prefix itself has been consumed.
    if (size > kMaxStringBytes || size > Remaining()) {
        m_failed = true;
        return *this;
    }
    std::string text(size, '\0');
    ReadBytes(text.data(), size);
    value = std::move(text);
    return *this;
}

VexaInputStream& operator>>(VexaInputStream& s, bool& value)
{
    std::uint8_t b = 0;
    if (s.ReadBytes(&b, 1))
        value = b != 0;
    return s;
}

// Reads into a local first, so input that ends after x or y does not leave value half updated.
VexaInputStream& operator>>(VexaInputStream& s, Vec3d& value)
{
    Vec3d v;
    s >> v.x >> v.y >> v.z;
    if (!s.Failed())
        value = v;
    return s;
}

VexaInputStream& operator>>(VexaInputStream& s, Color& value)
{
    Color c;
    s >> c.r >> c.g >> c.b;
    if (!s.Failed())
        value = c;
    return s;
}

VexaFileInputStream::VexaFileInputStream(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        ReadBytes(nullptr, 1); // sets the failure state on the empty stream
        return;
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[65536];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    // fread returns 0 both at the end of the file and on an error, so ferror has to tell them
    // apart before the file is closed. After an error the bytes already read are dropped.
    const bool readError = std::ferror(file) != 0;
    std::fclose(file);
    if (readError) {
        ReadBytes(nullptr, 1);
        return;
    }
    SetBytes(std::move(bytes));
    // An empty file also gets here: it counts as open and not failed, with nothing remaining.
    m_open = true;
}

VexaFileInputStream::~VexaFileInputStream() = default;
