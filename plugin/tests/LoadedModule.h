#pragma once

#include "VexaCore.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

// While true, the test program's nothrow operator new refuses every request, standing in for
// memory that has run out. The program's definition also serves the loaded module.
extern bool g_refuseNothrowNew;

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
        m_handle = dlopen(QZ_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_handle, nullptr) << dlerror();
        m_about = reinterpret_cast<TextEntry>(dlsym(m_handle, "AboutString"));
        m_versionText = reinterpret_cast<TextEntry>(dlsym(m_handle, "VersionString"));
        m_version = reinterpret_cast<VersionEntry>(dlsym(m_handle, "Version"));
        m_numPlugs = reinterpret_cast<CountEntry>(dlsym(m_handle, "NumPlugs"));
        m_plugin = reinterpret_cast<PluginEntry>(dlsym(m_handle, "Plugin"));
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
            dlclose(m_handle);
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
