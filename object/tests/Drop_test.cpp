#include "ObjectTestSupport.h"

#include <string>

using namespace objtest;

namespace {
constexpr double kRadius = 1000.0;         // planet radius of these tests, scene units
constexpr double kPositionRounding = 1e-9; // scene units, for positions around 1000
constexpr double kDirectionRounding = 1e-12;

// Ground Reference of these tests: depends only on where the base sphere is met, so that a
// second drop finds the same reference.
double Reference(const Vec3d& onSphere)
{
    return 20.0 + 0.01 * onSphere.z;
}

// Six points around the planet at distances between 1500 and 2500 in different directions, in
// an object moved by (0, 0, 200) so that object and world space differ.
class SixPointsAbovePlanet : public ::testing::Test
{
protected:
    void SetUp() override
    {
        globalCore.SetPlanetRadius(kRadius);
        std::vector<Vec3d> points;
        for (int i = 0; i < 6; ++i)
            points.push_back(Vec3d(1500.0 + 200.0 * i, 300.0 * i - 700.0, 100.0 * i));
        m_object = MakePlacedObject(points);
        Peer::MoveBy(*m_object, kMove);
        P(*m_object, QZ_Nurbs::kGroundReferenceParam)->AttachFunction([](FunContext* context) {
            return Reference(context->evalPosition);
        });
        m_before = UserPoints(*m_object);
    }

    Vec3d World(int i) { return m_object->Transform() * Peer::GetGlobalPoint(*m_object, i); }
    Vec3d WorldBefore(int i) { return m_object->Transform() * m_before[i]; }

    void Select(int low, int high)
    {
        SetIntParam(*m_object, QZ_Nurbs::kSelectLowParam, low);
        SetIntParam(*m_object, QZ_Nurbs::kSelectHighParam, high);
    }

    // Where point i must land: in its old direction from the world origin, at the radius plus
    // the reference on the base sphere plus the offset.
    Vec3d Dropped(int i, double offset)
    {
        const Vec3d w = WorldBefore(i);
        const Vec3d up = w / w.Length();
        return up * (kRadius + Reference(up * kRadius) + offset);
    }

    const Vec3d kMove{0.0, 0.0, 200.0};
    CoreStateGuard m_guard;
    std::unique_ptr<QZ_Nurbs> m_object;
    std::vector<Vec3d> m_before;
};

struct RangeCase
{
    const char* name;
    int low;
    int high;
    std::vector<bool> moves; // per point
};
void PrintTo(const RangeCase& c, std::ostream* os)
{
    *os << c.name;
}

class DropRange : public SixPointsAbovePlanet, public ::testing::WithParamInterface<RangeCase>
{
};

// Indices outside the points (before the update has clamped the range) move nothing.
TEST_P(DropRange, MovesSelectedPointsOnly)
{
    const RangeCase c = GetParam();
    Select(c.low, c.high);
    m_object->DropToGround();
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE("point " + std::to_string(i));
        if (c.moves[i])
            EXPECT_TRUE(Near(World(i), Dropped(i, 0.0), kPositionRounding));
        else
            EXPECT_EQ(Peer::GetGlobalPoint(*m_object, i), m_before[i]);
    }
    EXPECT_EQ(IntParam(*m_object, QZ_Nurbs::kDropParam), 0);
    EXPECT_FALSE(Peer::DropRequested(*m_object));
}

INSTANTIATE_TEST_SUITE_P(
    Object, DropRange,
    ::testing::Values(RangeCase{"Middle", 2, 4, {false, false, true, true, true, false}},
                      RangeCase{"Reversed", 4, 2, {false, false, false, false, false, false}},
                      RangeCase{"PastLastPoint", 4, 9, {false, false, false, false, true, true}},
                      RangeCase{"BelowFirstPoint", -3, 1, {true, true, false, false, false, false}},
                      RangeCase{"Single", 3, 3, {false, false, false, true, false, false}}),
    [](const ::testing::TestParamInfo<RangeCase>& info) { return info.param.name; });

TEST_F(SixPointsAbovePlanet, ReversedRangeStillUpdatesAndReturnsButton)
{
    Select(4, 2);
    SetIntParam(*m_object, QZ_Nurbs::kDropParam, 1);
    m_object->DropToGround();
    EXPECT_EQ(UserPoints(*m_object), m_before);
    EXPECT_EQ(CountUpdates(*m_object, -1), 1);
    const std::vector<ParamNotification::Kind> kinds = Kinds(*m_object);
    ASSERT_GE(kinds.size(), 2u);
    EXPECT_EQ(kinds[kinds.size() - 2], ParamNotification::Prepare);
    EXPECT_EQ(kinds.back(), ParamNotification::Changed);
    EXPECT_EQ(IntParam(*m_object, QZ_Nurbs::kDropParam), 0);
}

TEST_F(SixPointsAbovePlanet, OffsetLiftsDroppedPointsFurtherOut)
{
    Select(0, 5);
    P(*m_object, QZ_Nurbs::kGroundOffsetParam)->SetDouble(100.0, nullptr);
    m_object->DropToGround();
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(Near(World(i), Dropped(i, 100.0), kPositionRounding)) << "point " << i;
}

// An offset far beyond any scene would lift the points where the curve's squares overflow: the
// drop is refused as a whole, even for a selection of one point, and the button still returns.
TEST_F(SixPointsAbovePlanet, OffsetBeyondAnySceneMovesNoPoint)
{
    struct Case
    {
        double offset;
        int low;
        int high;
    };
    for (const Case& c : {Case{1e200, 0, 5}, Case{-1e200, 0, 5}, Case{1e160, 2, 2}}) {
        SCOPED_TRACE(c.offset);
        Select(c.low, c.high);
        SetIntParam(*m_object, QZ_Nurbs::kDropParam, 1);
        P(*m_object, QZ_Nurbs::kGroundOffsetParam)->SetDouble(c.offset, nullptr);
        m_object->DropToGround();
        EXPECT_EQ(UserPoints(*m_object), m_before);
        EXPECT_TRUE(std::isfinite(m_object->CurveLength()));
        EXPECT_EQ(IntParam(*m_object, QZ_Nurbs::kDropParam), 0);
    }
}

TEST_F(SixPointsAbovePlanet, SecondDropLeavesPointsWhereFirstPutThem)
{
    Select(0, 5);
    m_object->DropToGround();
    const std::vector<Vec3d> once = UserPoints(*m_object);
    m_object->DropToGround();
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(Near(Peer::GetGlobalPoint(*m_object, i), once[i], kPositionRounding));
}

// A point at the world origin has no direction to drop along: it stays, the others drop.
TEST_F(SixPointsAbovePlanet, PointAtWorldOriginStays)
{
    const Vec3d atOrigin = Vec3d() - kMove;
    Peer::SetGlobalPoint(*m_object, 3, atOrigin);
    Peer::Curve(*m_object)->Rebuild();
    m_before = UserPoints(*m_object);
    Select(2, 4);
    m_object->DropToGround();
    EXPECT_EQ(Peer::GetGlobalPoint(*m_object, 3), atOrigin);
    EXPECT_TRUE(Near(World(2), Dropped(2, 0.0), kPositionRounding));
    EXPECT_TRUE(Near(World(4), Dropped(4, 0.0), kPositionRounding));
}

// The reference is evaluated on the base sphere straight below the point, with the host's
// preset value 1; the terrain is consulted (twice: height and surface object) but its value is
// not what decides the height.
TEST_F(SixPointsAbovePlanet, ReferenceIsReadOnBaseSphereAndTerrainValueUnused)
{
    std::vector<Vec3d> terrainPositions;
    globalCore.SetTerrain([&terrainPositions](const Vec3d& p) {
        terrainPositions.push_back(p);
        return 5.0e5;
    });
    Vec3d evaluatedAt;
    double preset = 0.0;
    P(*m_object, QZ_Nurbs::kGroundReferenceParam)
        ->AttachFunction([&evaluatedAt, &preset](FunContext* context) {
            evaluatedAt = context->evalPosition;
            preset = context->presetValue;
            return 0.0;
        });
    Select(1, 1);
    m_object->DropToGround();

    const Vec3d w = WorldBefore(1);
    const Vec3d below = w * (kRadius / w.Length());
    EXPECT_TRUE(Near(evaluatedAt, below, kPositionRounding));
    EXPECT_EQ(preset, 1.0);
    ASSERT_EQ(terrainPositions.size(), 2u);
    EXPECT_TRUE(Near(terrainPositions[0], below, kPositionRounding));
    EXPECT_TRUE(Near(World(1), below, kPositionRounding));
    const Vec3d direction = World(1) / World(1).Length();
    EXPECT_TRUE(Near(direction, w / w.Length(), kDirectionRounding));
}

TEST_F(SixPointsAbovePlanet, ButtonUpdateDropsSelectionAndReturnsButton)
{
    Select(0, 1);
    SetIntParam(*m_object, QZ_Nurbs::kDropParam, 1);
    m_object->Update(QZ_Nurbs::kDropParam, &globalCore.currentContext);
    EXPECT_TRUE(Near(World(0), Dropped(0, 0.0), kPositionRounding));
    EXPECT_TRUE(Near(World(1), Dropped(1, 0.0), kPositionRounding));
    EXPECT_EQ(Peer::GetGlobalPoint(*m_object, 2), m_before[2]);
    EXPECT_EQ(IntParam(*m_object, QZ_Nurbs::kDropParam), 0);
    EXPECT_FALSE(Peer::DropRequested(*m_object));
}

} // namespace
