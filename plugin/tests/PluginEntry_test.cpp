#include "LoadedModule.h"

#include <elf.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {
// Names of the symbols a 64-bit ELF shared object defines in its dynamic symbol table with
// global or weak binding: what another library can bind to. Empty when the file is not one.
std::set<std::string> DefinedDynamicSymbols(const std::string& path)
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
        for (std::size_t k = 1; k < symbols.sh_size / sizeof(Elf64_Sym); ++k) {
            Elf64_Sym symbol;
            const std::size_t at = symbols.sh_offset + k * sizeof symbol;
            if (at + sizeof symbol > image.size())
                break;
            std::memcpy(&symbol, image.data() + at, sizeof symbol);
            const int binding = ELF64_ST_BIND(symbol.st_info);
            if (symbol.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK))
                continue;
            const std::size_t nameAt = strings.sh_offset + symbol.st_name;
            if (nameAt < image.size())
                names.insert(std::string(image.data() + nameAt,
                                         strnlen(image.data() + nameAt, image.size() - nameAt)));
        }
    }
    return names;
}
} // namespace

TEST(ModuleExports, ExactlyTheFiveEntryPoints)
{
    const std::set<std::string> expected = {"AboutString", "VersionString", "Version", "NumPlugs",
                                            "Plugin"};
    EXPECT_EQ(DefinedDynamicSymbols(QZ_MODULE_PATH), expected);
}

using PluginEntryPoints = LoadedModule;

// Class members, vtables and type information of the module stay inside it.
TEST_F(PluginEntryPoints, InternalNamesAreNotVisible)
{
    for (const char* name :
         {"_ZN8QZ_NurbsC1Ev", "_ZN8QZ_NurbsD0Ev", "_ZN8QZ_Nurbs6UpdateEiP10FunContext",
          "_ZN12QZ_NurbsPlug6CreateEv", "_ZTV8QZ_Nurbs", "_ZTI8QZ_Nurbs", "_ZTV12QZ_NurbsPlug"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(dlsym(m_handle, name), nullptr);
    }
}

TEST_F(PluginEntryPoints, TextsAndVersion)
{
    EXPECT_EQ(m_numPlugs(), 1);
    EXPECT_EQ(m_version(), 3.0f);
    EXPECT_STREQ(m_versionText(), "v3.0.0");
    const std::string about = m_about();
    const std::string firstLine = "NURBS curve plugin to use as animation path.\n";
    EXPECT_EQ(about.compare(0, firstLine.size(), firstLine), 0);
    EXPECT_EQ(std::count(about.begin(), about.end(), '\n'), 1);
    EXPECT_GT(about.size(), firstLine.size()); // the second line names the maker
    EXPECT_EQ(m_about(), m_about());           // a static text, not a fresh copy
}

TEST_F(PluginEntryPoints, OnlyIndexZeroGivesAFactory)
{
    for (int index : {1, -1, 2, INT_MAX, INT_MIN})
        EXPECT_EQ(m_plugin(index), nullptr) << index;
    Plugin* first = m_plugin(0);
    Plugin* second = m_plugin(0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    delete first; // the host owns what Plugin gives
    delete second;
}

TEST_F(PluginEntryPoints, PluginGivesNullWhenMemoryIsShort)
{
    g_refuseNothrowNew = true;
    Plugin* factory = m_plugin(0);
    g_refuseNothrowNew = false;
    EXPECT_EQ(factory, nullptr);
}
