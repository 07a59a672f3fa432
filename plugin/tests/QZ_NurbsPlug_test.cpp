/*
 * Checks the factory the loaded module registers and the objects it makes: shared identity,
 * creation by class through the core, numbered base names and the null answer when memory is
 * short. The tests on a loaded module reach the factory through RegisteredFactory; the memory test
 * constructs QZ_NurbsPlug directly and refuses allocation around a single Create. Objects made
 * here belong to the test, which deletes them itself.
 */
#include "LoadedModule.h"

#include "QZ_NurbsPlug.h"

namespace {
constexpr unsigned kNurbsID = 0x80000113u;
constexpr OTYPE kNurbsType = 25;
constexpr unsigned kNurbsFamily = 16;
} // namespace

using FactoryLoaded = LoadedModule;

TEST_F(FactoryLoaded, FactoryAndObjectShareTheIdentity)
{
    Plugin* factory = RegisteredFactory();
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(factory->UniqueID(), kNurbsID);
    EXPECT_EQ(factory->Type(), kNurbsType);
    EXPECT_EQ(factory->ObjectTypeFamily(), kNurbsFamily);
    EXPECT_EQ(factory->Description(), "QZ_Nurbs");
    EXPECT_EQ(factory->Reserved(), 0);

    Plugged* object = factory->Create();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->UniqueID(), kNurbsID);
    EXPECT_EQ(object->ObjectType(), kNurbsType);
    EXPECT_EQ(object->ObjectTypeFamily(), kNurbsFamily);
    EXPECT_EQ(object->ClassName(), factory->Description());
    EXPECT_NE(dynamic_cast<PreviewObject*>(object), nullptr); // placed in the host's class tree
    delete object;
}

// The host creates objects by class through the registry; the factories go before the module.
TEST_F(FactoryLoaded, CoreCreatesByClassAndDropsTheFactoryBeforeUnloading)
{
    RegisteredFactory();
    Plugged* object = globalCore.CreateObject(kNurbsID);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->ClassName(), "QZ_Nurbs");
    delete object;
    globalCore.ClearFactories();
    EXPECT_EQ(globalCore.FindFactory(kNurbsID), nullptr);
    EXPECT_EQ(globalCore.CreateObject(kNurbsID), nullptr);
}

TEST_F(FactoryLoaded, EachObjectGetsTheNextBaseName)
{
    Plugin* factory = RegisteredFactory();
    Plugged* first = factory->Create();
    Plugged* second = factory->Create();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const std::string prefix = "QZ_Nurbs ";
    // ASSERT rather than EXPECT, because substr below throws when the name is shorter than the
    // prefix.
    ASSERT_EQ(first->Name().compare(0, prefix.size(), prefix), 0) << first->Name();
    ASSERT_EQ(second->Name().compare(0, prefix.size(), prefix), 0) << second->Name();
    // No starting number is assumed: if the first object is "QZ_Nurbs 3", the second must be
    // "QZ_Nurbs 4".
    const int n = std::stoi(first->Name().substr(prefix.size()));
    EXPECT_GE(n, 1);
    EXPECT_EQ(second->Name(), prefix + std::to_string(n + 1));
    delete first;
    delete second;
}

TEST_F(ShortOfMemory, CreateGivesNullWhenMemoryIsShort)
{
    QZ_NurbsPlug factory;
    RefuseEverything();
    Plugged* object = factory.Create();
    // Allocation must work again before the checks, since a failing expectation builds its message
    // on the heap.
    AllowEverything();
    EXPECT_EQ(object, nullptr);
    object = factory.Create(); // and works again once memory is back
    EXPECT_NE(object, nullptr);
    delete object;
}
