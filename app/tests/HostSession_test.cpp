/*
 * Loads modules through a HostSession and compares what the session reports with the factory table
 * in globalCore, which outlives it. A good module must add its factory on loading and lose it when
 * the session ends; a refused one must leave no factory under the class checked.
 */
#include "HostSession.h"

#include "TestFolder.h"

#include <gtest/gtest.h>

namespace {
constexpr unsigned kPathClass = 0x80000113; // the module's path object class

TEST(HostSession, RegistersTheFactoryAndUnregistersItAtTheEnd)
{
    {
        // The session lives only in this block, so the lookup after it sees what the destructor
        // left behind.
        HostSession session;
        std::string error;
        ASSERT_TRUE(session.LoadModule(QZ_MODULE_PATH, error)) << error;
        EXPECT_EQ(session.ModuleVersion(), "v3.0.0");
        EXPECT_EQ(session.FirstClass(), kPathClass);
        PreviewObject* object = session.CreateObject(error);
        ASSERT_NE(object, nullptr) << error;
        EXPECT_EQ(object->ClassName(), "QZ_Nurbs");
        EXPECT_EQ(session.Objects().size(), 1u);
        EXPECT_NE(globalCore.FindFactory(kPathClass), nullptr);
    }
    // The objects and the factory went before the module's code was unloaded.
    EXPECT_EQ(globalCore.FindFactory(kPathClass), nullptr);
}

TEST(HostSession, RefusesModulesItCannotUse)
{
    TestFolder folder;
    struct Case
    {
        std::string path;
        std::string message;
    };
    // Each message is only the start of the expected text, because the loader's own wording may
    // follow, as after "cannot load module: ".
    const Case cases[] = {
        {folder.Path("absent.so"), ": module not found"},
        {QZ_INCOMPLETE_MODULE_PATH, ": not a plug-in module: entry point Plugin missing"},
        {folder.Write("text.so", "not a shared object\n"), ": cannot load module: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        HostSession session;
        std::string error;
        EXPECT_FALSE(session.LoadModule(c.path, error));
        EXPECT_EQ(error.rfind(c.path + c.message, 0), 0u) << error;
        EXPECT_EQ(globalCore.FindFactory(kPathClass), nullptr);
    }
}

} // namespace
