#pragma once

#include "VexaCore.h"

#include "AllocationHook.h"
#include "DynamicModule.h"

#include <gtest/gtest.h>

#include <string>

// The module loaded with the dynamic loader and its entry points looked up by name, as the host
// does. Factories registered during a test are deleted before the module is unloaded; objects
// must be deleted by the test itself.
class LoadedModule : public ::testing::Test
{
protected:
    using TextEntry = const char* (*)();
    using VersionEntry = float (*)();
    using CountEntry = int (*)();
    using PluginEntry = Plugin* (*)(int);

    void SetUp() override
    {
        std::string error;
        m_handle = OpenModule(QZ_MODULE_PATH, error);
        ASSERT_NE(m_handle, nullptr) << error;
        m_about = reinterpret_cast<TextEntry>(ModuleSymbol(m_handle, "AboutString"));
        m_versionText = reinterpret_cast<TextEntry>(ModuleSymbol(m_handle, "VersionString"));
        m_version = reinterpret_cast<VersionEntry>(ModuleSymbol(m_handle, "Version"));
        m_numPlugs = reinterpret_cast<CountEntry>(ModuleSymbol(m_handle, "NumPlugs"));
        m_plugin = reinterpret_cast<PluginEntry>(ModuleSymbol(m_handle, "Plugin"));
        ASSERT_NE(m_about, nullptr);
        ASSERT_NE(m_versionText, nullptr);
        ASSERT_NE(m_version, nullptr);
        ASSERT_NE(m_numPlugs, nullptr);
        ASSERT_NE(m_plugin, nullptr);
    }

    void TearDown() override
    {
        globalCore.ClearFactories();
        if (m_handle != nullptr)
            CloseModule(m_handle);
    }

    // The module's factory, owned by the core's registry from here on.
    Plugin* RegisteredFactory()
    {
        Plugin* factory = m_plugin(0);
        globalCore.RegisterFactory(factory);
        return factory;
    }

    void* m_handle = nullptr;
    TextEntry m_about = nullptr;
    TextEntry m_versionText = nullptr;
    VersionEntry m_version = nullptr;
    CountEntry m_numPlugs = nullptr;
    PluginEntry m_plugin = nullptr;
};

// The module's sources compiled into the test program, with an allocation hook that refuses
// every request while asked to: memory that has run out. The hook is the module's own, so it
// serves the entry points and the factory on every platform.
class ShortOfMemory : public ::testing::Test
{
protected:
    void TearDown() override { SetAllocationRefusal(nullptr); }
    static void RefuseEverything() { SetAllocationRefusal(&Refuse); }
    static void AllowEverything() { SetAllocationRefusal(nullptr); }

private:
    static bool Refuse(std::size_t) { return true; }
};
