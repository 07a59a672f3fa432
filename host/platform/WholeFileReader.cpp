#include "WholeFileReader.h"

#include "FileSystem.h"

#include <algorithm>
#include <utility>

namespace {
constexpr std::size_t kReadChunkBytes = 64 * 1024; // bytes asked of the system per read
constexpr std::uint64_t kMegabyte = 1u << 20;

// One byte past the bound, which shows that an input holds more than it may; the bound itself
// when it is the largest count (nothing can be past it).
std::uint64_t PastTheBound(std::size_t maxBytes)
{
    const std::uint64_t bound = maxBytes;
    return bound < UINT64_MAX ? bound + 1 : bound;
}
} // namespace

WholeFileReader::WholeFileReader(std::string path, std::string kind, std::size_t maxBytes)
    : m_path(std::move(path)), m_kind(std::move(kind)), m_maxBytes(maxBytes)
{
}

WholeFileReader::~WholeFileReader()
{
    if (m_descriptor >= 0) {
        int ignored = 0;
        platform::CloseFile(m_descriptor, ignored);
    }
}

bool WholeFileReader::Open(std::string& error)
{
    if (platform::KindOf(m_path) == platform::PathKind::Folder) {
        error = m_path + ": is a folder, not a " + m_kind;
        return false;
    }
    int errorNumber = 0;
    m_descriptor = platform::OpenForReading(m_path, errorNumber);
    if (m_descriptor < 0) {
        error = m_path + ": cannot open: " + platform::ErrorText(errorNumber);
        return false;
    }
    m_sized = platform::RegularFileSize(m_descriptor, m_size);
    if (m_sized && m_size > m_maxBytes) // known to be too large: nothing is read
        return Refuse("larger than " + ByteCountText(m_maxBytes) + ", refused", error);
    return true;
}

bool WholeFileReader::Read(std::size_t count, std::vector<std::uint8_t>& bytes, std::string& error)
{
    return ReadUpTo(m_read + count, bytes, error);
}

bool WholeFileReader::ReadRest(std::vector<std::uint8_t>& bytes, std::string& error)
{
    if (m_sized && m_size > m_read) // the final size is known: one allocation
        bytes.reserve(bytes.size() + static_cast<std::size_t>(m_size - m_read));
    return ReadUpTo(PastTheBound(m_maxBytes), bytes, error) &&
           (m_read <= m_maxBytes ||
            Refuse("larger than " + ByteCountText(m_maxBytes) + ", refused", error));
}

bool WholeFileReader::ReadRest(std::string& bytes, std::string& error)
{
    if (m_sized && m_size > m_read)
        bytes.reserve(bytes.size() + static_cast<std::size_t>(m_size - m_read));
    return ReadUpTo(PastTheBound(m_maxBytes), bytes, error) &&
           (m_read <= m_maxBytes ||
            Refuse("larger than " + ByteCountText(m_maxBytes) + ", refused", error));
}

// Reads until limit bytes are read from the start or the file ends.
template <typename Bytes>
bool WholeFileReader::ReadUpTo(std::uint64_t limit, Bytes& bytes, std::string& error)
{
    if (m_descriptor < 0) {
        error = m_path + ": cannot read: the file is not open";
        return false;
    }
    while (m_read < limit) {
        const std::size_t wanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(kReadChunkBytes, limit - m_read));
        const std::size_t start = bytes.size();
        bytes.resize(start + wanted); // read in place: no buffer of its own on the stack
        int errorNumber = 0;
        const long long got = platform::ReadSome(m_descriptor, &bytes[start], wanted, errorNumber);
        bytes.resize(start + static_cast<std::size_t>(got > 0 ? got : 0));
        if (got < 0)
            return Refuse("cannot read: " + platform::ErrorText(errorNumber), error);
        if (got == 0)
            break;
        m_read += static_cast<std::uint64_t>(got);
    }
    return true;
}

bool WholeFileReader::Refuse(const std::string& what, std::string& error) const
{
    error = m_path + ": " + what;
    return false;
}

bool ReadWholeFile(const std::string& path, const std::string& kind, std::size_t maxBytes,
                   std::string& bytes, std::string& error)
{
    WholeFileReader reader(path, kind, maxBytes);
    std::string read;
    if (!reader.Open(error) || !reader.ReadRest(read, error))
        return false;
    bytes = std::move(read);
    return true;
}

std::string ByteCountText(std::uint64_t bytes)
{
    if (bytes >= kMegabyte && bytes % kMegabyte == 0)
        return std::to_string(bytes / kMegabyte) + " MB";
    return std::to_string(bytes) + " bytes";
}
