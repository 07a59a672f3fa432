/*
 * Follows the chain of PE headers from the MS-DOS header to the export directory and its table of
 * names. Addresses in the export data are relative to the loaded image, so each is turned into a
 * file offset through the section table before it is read. A step that fails before the name table
 * is reached returns an empty set.
 */
#include "ModuleExports.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {
// Offsets and sizes of the PE/COFF layout, in bytes.
constexpr std::size_t kNewHeaderOffsetAt = 0x3c; // in the MS-DOS header: where "PE\0\0" is
constexpr std::size_t kCoffHeaderSize = 20;
constexpr std::size_t kSectionHeaderSize = 40;
constexpr std::uint16_t kPe32Magic = 0x10b;
constexpr std::uint16_t kPe32PlusMagic = 0x20b;
constexpr std::size_t kDirectoryCountAt32 = 92;    // NumberOfRvaAndSizes, PE32
constexpr std::size_t kDirectoryCountAtPlus = 108; // NumberOfRvaAndSizes, PE32+
constexpr std::size_t kExportDirectorySize = 40;

// Holds the file's bytes. Numbers that do not fit inside the file read as 0 and text beyond it as
// empty, so callers test values instead of catching errors.
class Image
{
public:
    explicit Image(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        m_bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    bool Has(std::size_t at, std::size_t size) const
    {
        // Subtracting after the first test avoids the wrap that at + size could suffer. With 100
        // bytes, at 98 and size 4, the test is 4 <= 2 and fails.
        return at <= m_bytes.size() && size <= m_bytes.size() - at;
    }
    std::uint32_t U16(std::size_t at) const { return Has(at, 2) ? Read<std::uint16_t>(at) : 0; }
    std::uint32_t U32(std::size_t at) const { return Has(at, 4) ? Read<std::uint32_t>(at) : 0; }
    // The zero-ended text at at (cut at the end of the file).
    std::string Text(std::size_t at) const
    {
        if (!Has(at, 1))
            return std::string();
        const char* begin = m_bytes.data() + at;
        return std::string(begin, strnlen(begin, m_bytes.size() - at));
    }
    // Unchecked, so call Has for the same range first.
    const char* Data(std::size_t at) const { return m_bytes.data() + at; }

private:
    template <class T> T Read(std::size_t at) const
    {
        T value; // the file is little-endian, as every target of this build
        std::memcpy(&value, m_bytes.data() + at, sizeof value);
        return value;
    }
    std::vector<char> m_bytes;
};
} // namespace

// The names of the export directory's name table, as `objdump -p` lists them.
std::set<std::string> ExportedNames(const std::string& path)
{
    std::set<std::string> names;
    const Image image(path);
    if (!image.Has(0, 2) || std::memcmp(image.Data(0), "MZ", 2) != 0)
        return names;
    const std::size_t pe = image.U32(kNewHeaderOffsetAt);
    if (!image.Has(pe, 4 + kCoffHeaderSize) || std::memcmp(image.Data(pe), "PE\0\0", 4) != 0)
        return names;
    const std::size_t coff = pe + 4;
    const std::uint32_t sectionCount = image.U16(coff + 2);
    const std::uint32_t optionalSize = image.U16(coff + 16);
    const std::size_t optional = coff + kCoffHeaderSize;
    const std::uint32_t magic = image.U16(optional);
    if (magic != kPe32Magic && magic != kPe32PlusMagic)
        return names;
    // The count lies 16 bytes further on in PE32+ because four stack and heap sizes before it grow
    // from 4 to 8 bytes.
    const std::size_t countAt =
        optional + (magic == kPe32Magic ? kDirectoryCountAt32 : kDirectoryCountAtPlus);
    if (image.U32(countAt) < 1)
        return names;
    const std::uint32_t exportRva = image.U32(countAt + 4); // directory 0: the exports
    if (exportRva == 0)
        return names;

    // The section table starts where the optional header ends, and that header's size is read from
    // the file because it varies.
    const std::size_t sections = optional + optionalSize;
    auto fileOffset = [&](std::uint32_t rva, std::size_t& at) {
        for (std::uint32_t i = 0; i < sectionCount; ++i) {
            const std::size_t s = sections + i * kSectionHeaderSize;
            const std::uint32_t virtualSize = image.U32(s + 8);
            const std::uint32_t address = image.U32(s + 12);
            const std::uint32_t rawSize = image.U32(s + 16);
            const std::uint32_t raw = image.U32(s + 20);
            // Either size may be the larger: raw data is padded to the file alignment, while
            // memory may extend past it with zeros.
            const std::uint32_t span = virtualSize > rawSize ? virtualSize : rawSize;
            // Testing the lower bound first keeps the unsigned subtraction from wrapping. A
            // section at address 0x2000 with raw offset 0x600 maps 0x2010 to 0x610.
            if (rva >= address && rva - address < span) {
                at = raw + (rva - address);
                return true;
            }
        }
        return false;
    };
    std::size_t directory = 0;
    if (!fileOffset(exportRva, directory) || !image.Has(directory, kExportDirectorySize))
        return names;
    const std::uint32_t nameCount = image.U32(directory + 24);
    std::size_t nameTable = 0;
    if (!fileOffset(image.U32(directory + 32), nameTable))
        return names;
    // Entries are 4-byte image addresses; the loop also stops at the end of the file, whatever
    // count the directory claims.
    for (std::uint32_t k = 0; k < nameCount && image.Has(nameTable + 4 * k, 4); ++k) {
        std::size_t nameAt = 0;
        if (fileOffset(image.U32(nameTable + 4 * k), nameAt))
            names.insert(image.Text(nameAt));
    }
    return names;
}
