/*
 * Loads the whole file into memory, checks its ELF identification, then walks the section headers
 * to the dynamic symbol table and collects names from there. Headers and symbols are copied out
 * with memcpy, because a byte buffer promises no alignment for them. A file that is too short or
 * of another format gives an empty set.
 */
#include "ModuleExports.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

// The symbols a 64-bit ELF shared object defines in its dynamic symbol table with global or
// weak binding.
std::set<std::string> ExportedNames(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> image((std::istreambuf_iterator<char>(file)),
                                  std::istreambuf_iterator<char>());
    std::set<std::string> names;
    Elf64_Ehdr header;
    if (image.size() < sizeof header)
        return names;
    std::memcpy(&header, image.data(), sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
        return names;
    auto section = [&](std::size_t index) {
        // An index or offset out of range leaves this header zeroed; its type is then SHT_NULL,
        // which the loop below passes over.
        Elf64_Shdr s{};
        const std::size_t at = header.e_shoff + index * header.e_shentsize;
        if (index < header.e_shnum && at + sizeof s <= image.size())
            std::memcpy(&s, image.data() + at, sizeof s);
        return s;
    };
    for (std::size_t i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr symbols = section(i);
        if (symbols.sh_type != SHT_DYNSYM || symbols.sh_entsize != sizeof(Elf64_Sym))
            continue;
        const Elf64_Shdr strings = section(symbols.sh_link);
        // Entry 0 of an ELF symbol table is the reserved undefined symbol, so counting starts at
        // 1.
        for (std::size_t k = 1; k < symbols.sh_size / sizeof(Elf64_Sym); ++k) {
            Elf64_Sym symbol;
            const std::size_t at = symbols.sh_offset + k * sizeof symbol;
            if (at + sizeof symbol > image.size())
                break;
            std::memcpy(&symbol, image.data() + at, sizeof symbol);
            const int binding = ELF64_ST_BIND(symbol.st_info);
            // Undefined symbols are imports, and local ones cannot be bound from outside.
            if (symbol.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK))
                continue;
            // The search for the closing zero ends at the end of the file.
            const std::size_t nameAt = strings.sh_offset + symbol.st_name;
            if (nameAt < image.size())
                names.insert(std::string(image.data() + nameAt,
                                         strnlen(image.data() + nameAt, image.size() - nameAt)));
        }
    }
    return names;
}
