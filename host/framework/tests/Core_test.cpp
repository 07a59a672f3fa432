/*
 * Checks the process-wide globalCore: its defaults, the terrain height it gives directly and
 * through its surface object, and the registry that owns factories by identifier. The tests share
 * that one object, so the fixture puts terrain, radius and registry back after each of them.
 * Deleted factories are seen through a counter that is not reset, so a test compares it with the
 * value it read at its start.
 */
#include "VexaCore.h"

#include <gtest/gtest.h>

namespace {
int g_deletedFactories = 0;

class CountedFactory : public Plugin
{
public:
    explicit CountedFactory(unsigned id) : m_id(id) {}
    ~CountedFactory() override { ++g_deletedFactories; }
    unsigned UniqueID() override { return m_id; }
    Plugged* Create() override { return new PreviewObject(); }

private:
    unsigned m_id;
};

// Every test leaves the process-wide core as it found it.
class CoreState : public ::testing::Test
{
protected:
    void TearDown() override
    {
        globalCore.ClearFactories();
        globalCore.SetTerrain({});
        globalCore.SetPlanetRadius(6371000.0);
    }
};
} // namespace

TEST_F(CoreState, DefaultsAreTheEarthWithoutTerrain)
{
    EXPECT_EQ(globalCore.PlanetRadius(), 6371000.0);
    EXPECT_FALSE(globalCore.HasTerrain());
    FunContext context;
    context.evalPosition = Vec3d(0.0, 0.0, 6371000.0);
    EXPECT_EQ(globalCore.PlanetHeight(&context, 0), 0.0);
    EXPECT_EQ(globalCore.surfaceObject->GetParam(1)->Evaluate(&context), 0.0);
    EXPECT_EQ(globalCore.currentCamera, nullptr);
    EXPECT_EQ(globalCore.drawingSuppressed, 0);
}

TEST_F(CoreState, TerrainIsEvaluatedAtTheContextPosition)
{
    // At (10, 2, 0) this gives 0.5 * 10 - 2 = 3 and at (0, -4, 0) it gives 4, both exact in
    // binary, so the checks can use equality.
    globalCore.SetTerrain([](const Vec3d& p) { return 0.5 * p.x - p.y; });
    FunContext context;
    context.evalPosition = Vec3d(10.0, 2.0, 0.0);
    EXPECT_EQ(globalCore.PlanetHeight(&context, 0), 3.0);
    EXPECT_EQ(globalCore.PlanetHeight(nullptr, 0), 0.0);
    EXPECT_EQ(globalCore.PlanetHeight(&context, 1), 0.0); // only layer 0 exists
    // The surface object's parameter 1 reads the same terrain.
    Param* ground = globalCore.surfaceObject->GetParam(1);
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(ground->Evaluate(&context), 3.0);
    context.evalPosition = Vec3d(0.0, -4.0, 0.0);
    EXPECT_EQ(ground->Evaluate(&context), 4.0);
    // The ground pointer was taken while terrain was set, so the parameter has to consult the core
    // at each evaluation for this to drop to 0.
    globalCore.SetTerrain({});
    EXPECT_EQ(ground->Evaluate(&context), 0.0);
}

TEST_F(CoreState, RegistryFindsReplacesAndDeletesFactories)
{
    const int before = g_deletedFactories;
    auto* first = new CountedFactory(21);
    globalCore.RegisterFactory(first);
    globalCore.RegisterFactory(new CountedFactory(22));
    // A null factory is ignored and adds nothing to the deletion counts below.
    globalCore.RegisterFactory(nullptr);
    EXPECT_EQ(globalCore.FindFactory(21), first);
    EXPECT_EQ(globalCore.FindFactory(23), nullptr);
    EXPECT_EQ(globalCore.CreateObject(23), nullptr);
    Plugged* object = globalCore.CreateObject(22);
    EXPECT_NE(object, nullptr);
    delete object;

    auto* replacement = new CountedFactory(21);
    globalCore.RegisterFactory(replacement);
    // The registry owns what it holds: a second factory with identifier 21 deletes the first, so
    // the pointer in first dangles from here on.
    EXPECT_EQ(g_deletedFactories, before + 1);
    EXPECT_EQ(globalCore.FindFactory(21), replacement);
    globalCore.RegisterFactory(replacement); // again: kept, not deleted
    EXPECT_EQ(g_deletedFactories, before + 1);

    globalCore.ClearFactories();
    // Three deletions: the first factory when it was replaced, then the replacement and factory 22
    // here.
    EXPECT_EQ(g_deletedFactories, before + 3);
    EXPECT_EQ(globalCore.FindFactory(21), nullptr);
    EXPECT_EQ(globalCore.FindFactory(22), nullptr);
}
