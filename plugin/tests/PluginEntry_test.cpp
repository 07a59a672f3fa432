#include "LoadedModule.h"

#include "AllocationHook.h"
#include "DynamicModule.h"
#include "ModuleExports.h"
#include "PluginEntry.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

TEST(ModuleExports, ExactlyTheFiveEntryPoints)
{
    const std::set<std::string> expected = {"AboutString", "VersionString", "Version", "NumPlugs",
                                            "Plugin"};
    EXPECT_EQ(ExportedNames(QZ_MODULE_PATH), expected);
}

// The host's core library exports what its headers mark and nothing of what it links in, such as
// its file layer (a DLL without marked exports would export every name it has).
TEST(HostLibraryExports, OnlyTheMarkedInterface)
{
    const std::set<std::string> names = ExportedNames(QZ_VEXA_LIBRARY_PATH);
    EXPECT_EQ(names.count("globalCore"), 1u);
    EXPECT_EQ(names.count("_ZN4Core12CreateObjectEj"), 1u);
    for (const std::string& name : names)
        EXPECT_EQ(name.find("8platform"), std::string::npos) << name;
}

using PluginEntryPoints = LoadedModule;

// Class members, vtables and type information of the module stay inside it.
TEST_F(PluginEntryPoints, InternalNamesAreNotVisible)
{
    for (const char* name :
         {"_ZN8QZ_NurbsC1Ev", "_ZN8QZ_NurbsD0Ev", "_ZN8QZ_Nurbs6UpdateEiP10FunContext",
          "_ZN12QZ_NurbsPlug6CreateEv", "_ZTV8QZ_Nurbs", "_ZTI8QZ_Nurbs", "_ZTV12QZ_NurbsPlug"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ModuleSymbol(m_handle, name), nullptr);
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
    class Plugin* first = m_plugin(0);
    class Plugin* second = m_plugin(0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    delete first; // the host owns what Plugin gives
    delete second;
}

TEST_F(ShortOfMemory, PluginGivesNullWhenMemoryIsShort)
{
    RefuseEverything();
    class Plugin* factory = Plugin(0);
    AllowEverything();
    EXPECT_EQ(factory, nullptr);
    factory = Plugin(0); // and works again once memory is back
    EXPECT_NE(factory, nullptr);
    delete factory;
}
