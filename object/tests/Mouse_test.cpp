#include "ObjectTestSupport.h"

#include <string>

using namespace objtest;

namespace {
constexpr int kPress = 0;
constexpr int kRelease = 1;
constexpr int kMove = 3;
constexpr double kScreenRounding = 1e-9; // viewport fractions; positions computed two ways
constexpr double kRelativeRounding = 1e-9;

// The mouse as a user moves it over the curve on the globe; expected positions come from the
// camera's own projection of the known points, and from the scene's geometry (see GlobeScene).
class MouseOnGlobe : public ::testing::Test
{
protected:
    GlobeScene scene;
    QZ_Nurbs& object = *scene.object;

    Vec2d PointOnScreen(int i) const
    {
        return scene.ScreenOf(scene.world[static_cast<std::size_t>(i)]);
    }
    // Moves over point i and presses there, as a user grabbing it.
    void Grab(int i, bool keyA = false)
    {
        ASSERT_TRUE(scene.Move(PointOnScreen(i), keyA));
        ASSERT_EQ(Peer::HitPoint(object), i);
        ASSERT_TRUE(scene.Press(PointOnScreen(i), keyA));
    }
};

::testing::AssertionResult SameScreen(const Vec2d& actual, const Vec2d& expected, double tolerance)
{
    const double dx = actual.x - expected.x;
    const double dy = actual.y - expected.y;
    if (std::fabs(dx) <= tolerance && std::fabs(dy) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ") vs ("
                                         << expected.x << ", " << expected.y << ")";
}
} // namespace

TEST_F(MouseOnGlobe, HoverOverPointHighlightsItAtItsScreenPosition)
{
    const Vec2d at = PointOnScreen(4);
    EXPECT_TRUE(scene.Move(at));
    EXPECT_TRUE(Peer::MouseOver(object));
    EXPECT_FALSE(Peer::Dragging(object));
    EXPECT_EQ(Peer::HitPoint(object), 4);
    EXPECT_TRUE(SameScreen(Peer::MarkerScreenPos(object), at, kScreenRounding));
    const double eyeDistance = (scene.world[4] - scene.Eye()).Length();
    const double radiusSq = GlobeScene::kGlobeRadius * GlobeScene::kGlobeRadius;
    EXPECT_NEAR(Peer::DragDistance(object), eyeDistance, kRelativeRounding * eyeDistance);
    EXPECT_NEAR(Peer::DragRadiusSq(object), radiusSq, kRelativeRounding * radiusSq);
}

// Halfway between points 2 and 3 the curve crosses the view's centre: no point is within 8
// pixels there (they are about 16 pixels to either side), the curve is.
TEST_F(MouseOnGlobe, HoverOverCurveBetweenPointsMarksTheNearestSample)
{
    const Vec2d centre(0.5, 0.5);
    EXPECT_TRUE(scene.Move(centre));
    EXPECT_TRUE(Peer::MouseOver(object));
    EXPECT_EQ(Peer::HitPoint(object), -1);
    EXPECT_EQ(Peer::HitSegment(object), 3);
    const double onePixel = 1.0 / GlobeScene::kViewWidth;
    EXPECT_TRUE(SameScreen(Peer::MarkerScreenPos(object), centre, onePixel));
    const Vec3d hit = Peer::HitPosition(object);
    EXPECT_NEAR(hit.x, 0.0, scene.Pixel(hit));
    EXPECT_NEAR(hit.y, 0.0, kRelativeRounding * GlobeScene::kGlobeRadius);
    EXPECT_NEAR(hit.z, GlobeScene::kGlobeRadius, 0.05 * GlobeScene::kGlobeRadius);
}

namespace {
struct ToleranceCase
{
    double pixels; // cursor above point 3, which is also this far from the curve
    bool hits;
};
void PrintTo(const ToleranceCase& c, std::ostream* out)
{
    *out << c.pixels << " pixels";
}

class PointTolerance : public MouseOnGlobe, public ::testing::WithParamInterface<ToleranceCase>
{
};
} // namespace

TEST_P(PointTolerance, HitsWithinEightPixels)
{
    const ToleranceCase c = GetParam();
    EXPECT_EQ(scene.Move(GlobeScene::Shifted(PointOnScreen(3), 0.0, -c.pixels)), c.hits);
    EXPECT_EQ(Peer::MouseOver(object), c.hits);
    EXPECT_EQ(Peer::HitPoint(object), c.hits ? 3 : -1);
}

INSTANTIATE_TEST_SUITE_P(MouseOnGlobe, PointTolerance,
                         ::testing::Values(ToleranceCase{7.0, true}, ToleranceCase{9.0, false},
                                           ToleranceCase{20.0, false}));

TEST_F(MouseOnGlobe, PlainDragKeepsTheEyeDistance)
{
    const double eyeDistance = (scene.world[4] - scene.Eye()).Length();
    const std::vector<Vec3d> before = UserPoints(object);
    const int low = IntParam(object, QZ_Nurbs::kSelectLowParam);
    const int high = IntParam(object, QZ_Nurbs::kSelectHighParam);
    Grab(4);
    EXPECT_TRUE(Peer::Dragging(object));

    const Vec2d targets[] = {GlobeScene::Shifted(PointOnScreen(4), 30.0, -20.0),
                             GlobeScene::Shifted(PointOnScreen(4), -12.0, 25.0)};
    for (const Vec2d& target : targets) {
        EXPECT_TRUE(scene.Move(target));
        const Vec3d moved = scene.WorldPoint(4);
        EXPECT_NEAR((moved - scene.Eye()).Length(), eyeDistance, kRelativeRounding * eyeDistance);
        EXPECT_TRUE(SameScreen(scene.ScreenOf(moved), target, kScreenRounding));
        EXPECT_TRUE(SameScreen(Peer::MarkerScreenPos(object), target, 0.0));
        // Rebuilt at once: the curve runs through the moved point at its parameter.
        const GlobalPointInfo info = Peer::GetGlobalPointInfo(object, 4);
        Vec3d onCurve, tangent, bend;
        ASSERT_TRUE(object.EvaluatePoint(info.parameter, onCurve, tangent, bend));
        EXPECT_TRUE(Near(onCurve * object.Transform(), moved, 1e-6 * eyeDistance));
    }
    EXPECT_TRUE(scene.Release(targets[1]));
    EXPECT_FALSE(Peer::Dragging(object));
    EXPECT_TRUE(Peer::MouseOver(object));

    const std::vector<Vec3d> after = UserPoints(object);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (i == 4)
            continue;
        EXPECT_EQ(after[i], before[i]) << "point " << i;
    }
    EXPECT_EQ(IntParam(object, QZ_Nurbs::kNumPointsParam), 6);
    EXPECT_EQ(IntParam(object, QZ_Nurbs::kSelectLowParam), low);
    EXPECT_EQ(IntParam(object, QZ_Nurbs::kSelectHighParam), high);
    EXPECT_TRUE(object.Notifications().empty()); // a drag tells the host nothing
}

TEST_F(MouseOnGlobe, SphereDragKeepsTheDistanceFromThePlanetCentre)
{
    Grab(1, true);
    const Vec2d target = GlobeScene::Shifted(PointOnScreen(1), 6.0, -20.0);
    EXPECT_TRUE(scene.Move(target, true));
    EXPECT_FALSE(Peer::DragFailed(object));
    const Vec3d moved = scene.WorldPoint(1);
    EXPECT_NEAR(moved.Length(), GlobeScene::kGlobeRadius,
                kRelativeRounding * GlobeScene::kGlobeRadius);
    EXPECT_TRUE(SameScreen(scene.ScreenOf(moved), target, kScreenRounding));
    EXPECT_GT(moved.z, 0.0); // the side of the globe facing the eye
    EXPECT_NEAR(Peer::DragDistance(object), (moved - scene.Eye()).Length(),
                kRelativeRounding * GlobeScene::kEyeHeight);
}

// The globe's rim lies about 116 pixels left of the view's centre; the view's left edge is 160.
TEST_F(MouseOnGlobe, SphereDragPastTheRimFailsAndLeavesThePoint)
{
    Grab(1, true);
    const Vec3d before = scene.WorldPoint(1);
    const Vec2d marker = Peer::MarkerScreenPos(object);
    EXPECT_TRUE(scene.Move(Vec2d(10.0 / GlobeScene::kViewWidth, 0.5), true));
    EXPECT_TRUE(Peer::DragFailed(object));
    EXPECT_EQ(scene.WorldPoint(1), before);
    EXPECT_TRUE(SameScreen(Peer::MarkerScreenPos(object), marker, 0.0));

    // The next handled event clears the flag; back over the globe the point follows again.
    const Vec2d back = GlobeScene::Shifted(PointOnScreen(1), 0.0, 10.0);
    EXPECT_TRUE(scene.Move(back, true));
    EXPECT_FALSE(Peer::DragFailed(object));
    EXPECT_TRUE(SameScreen(scene.ScreenOf(scene.WorldPoint(1)), back, kScreenRounding));
}

// A cursor position that is not a number (from a confused host) moves no point, in either drag.
TEST_F(MouseOnGlobe, DragToANonFiniteCursorLeavesThePoint)
{
    for (bool keyA : {false, true}) {
        SCOPED_TRACE(keyA ? "sphere drag" : "plain drag");
        Grab(4, keyA);
        const Vec3d before = scene.WorldPoint(4);
        scene.Move(Vec2d(std::nan(""), 0.5), keyA);
        EXPECT_EQ(scene.WorldPoint(4), before);
        EXPECT_TRUE(IsFinite(Peer::GetGlobalPointInfo(object, 4).tangent));
        EXPECT_TRUE(std::isfinite(Peer::MarkerScreenPos(object).x));
        scene.Release(PointOnScreen(4));
    }
}

// A drag kept at a distance where the curve's squares overflow (an eye distance or a sphere as
// a confused host might leave them) leaves the point, the curve and the marker as they were.
TEST_F(MouseOnGlobe, DragToWhereTheCurveWouldNotBeFiniteLeavesThePoint)
{
    for (bool keyA : {false, true}) {
        SCOPED_TRACE(keyA ? "sphere drag" : "plain drag");
        Grab(4, keyA);
        const Vec3d before = scene.WorldPoint(4);
        const double lengthBefore = object.CurveLength();
        const Vec2d marker = Peer::MarkerScreenPos(object);
        Peer::DragDistance(object) = 1e200;
        Peer::DragRadiusSq(object) = 1e306;
        EXPECT_TRUE(scene.Move(GlobeScene::Shifted(PointOnScreen(4), 5.0, 5.0), keyA));
        EXPECT_EQ(scene.WorldPoint(4), before);
        EXPECT_EQ(object.CurveLength(), lengthBefore);
        EXPECT_TRUE(SameScreen(Peer::MarkerScreenPos(object), marker, 0.0));
        scene.Release(PointOnScreen(4));
    }
}

// Three pixels below the centre the cursor is on the curve between points 2 and 3, and away
// from both.
TEST_F(MouseOnGlobe, KeyBOnCurveBetweenPointsTwoAndThreeInsertsAtThree)
{
    const std::vector<Vec3d> before = UserPoints(object);
    const Vec2d at = GlobeScene::Shifted(Vec2d(0.5, 0.5), 0.0, 3.0);
    ASSERT_TRUE(scene.Move(at, false, true));
    ASSERT_EQ(Peer::HitPoint(object), -1);
    const Vec3d hit = Peer::HitPosition(object);

    EXPECT_TRUE(scene.Press(at, false, true));
    ASSERT_EQ(Peer::NumPoints(object), 7u);
    EXPECT_EQ(IntParam(object, QZ_Nurbs::kNumPointsParam), 7);
    EXPECT_TRUE(Near(scene.WorldPoint(3), hit, kRelativeRounding * GlobeScene::kGlobeRadius));
    EXPECT_NEAR(scene.WorldPoint(3).x, 0.0, scene.Pixel(hit));
    const std::vector<Vec3d> after = UserPoints(object);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(after[static_cast<std::size_t>(i)], before[static_cast<std::size_t>(i)]);
    for (int i = 3; i < 6; ++i)
        EXPECT_EQ(after[static_cast<std::size_t>(i + 1)], before[static_cast<std::size_t>(i)]);
    EXPECT_EQ(IntParam(object, QZ_Nurbs::kSelectLowParam), 3);
    EXPECT_EQ(IntParam(object, QZ_Nurbs::kSelectHighParam), 3);

    // Still grabbed with no point held: moves change nothing until the release.
    EXPECT_TRUE(scene.Move(GlobeScene::Shifted(at, 25.0, 0.0)));
    EXPECT_EQ(UserPoints(object), after);
    EXPECT_TRUE(scene.Release(at));
    EXPECT_TRUE(scene.Move(PointOnScreen(0)));
    EXPECT_EQ(Peer::HitPoint(object), 0);
}

namespace {
struct DeletionCase
{
    int points;
    int target;
    std::uint32_t pointsAfter;
};
void PrintTo(const DeletionCase& c, std::ostream* out)
{
    *out << "point " << c.target << " of " << c.points;
}

class KeyBOnPoint : public ::testing::TestWithParam<DeletionCase>
{
};
} // namespace

// Never below four points; the press is reported as used either way.
TEST_P(KeyBOnPoint, DeletesItButNeverBelowFourPoints)
{
    const DeletionCase c = GetParam();
    GlobeScene scene(c.points);
    QZ_Nurbs& object = *scene.object;
    const Vec2d at = scene.ScreenOf(scene.world[static_cast<std::size_t>(c.target)]);
    ASSERT_TRUE(scene.Move(at, false, true));
    ASSERT_EQ(Peer::HitPoint(object), c.target);
    EXPECT_TRUE(scene.Press(at, false, true));
    EXPECT_EQ(Peer::NumPoints(object), c.pointsAfter);
    EXPECT_EQ(Peer::HitPoint(object), -1);
    std::vector<Vec3d> expected = scene.world;
    if (c.pointsAfter < static_cast<std::uint32_t>(c.points))
        expected.erase(expected.begin() + c.target);
    const std::vector<Vec3d> after = UserPoints(object);
    ASSERT_EQ(after.size(), expected.size());
    for (std::size_t i = 0; i < after.size(); ++i)
        EXPECT_TRUE(Near(after[i] * object.Transform(), expected[i],
                         kRelativeRounding * GlobeScene::kGlobeRadius))
            << "point " << i;
}

INSTANTIATE_TEST_SUITE_P(MouseOnGlobe, KeyBOnPoint,
                         ::testing::Values(DeletionCase{6, 2, 5}, DeletionCase{5, 0, 4},
                                           DeletionCase{4, 2, 4}));

TEST_F(MouseOnGlobe, PressAwayFromTheCurveStartsNoDrag)
{
    const Vec2d away(0.5, 0.2);
    EXPECT_FALSE(scene.Press(away));
    EXPECT_FALSE(Peer::Dragging(object));
    EXPECT_FALSE(Peer::MouseOver(object));
    EXPECT_FALSE(scene.Move(GlobeScene::Shifted(away, 5.0, 0.0)));
    EXPECT_TRUE(scene.Release(away)); // a release is always used
}

// While grabbed no hover test runs: pressed on the curve (no point held), the cursor may leave
// it and the object still reports it is over the curve until the release.
TEST_F(MouseOnGlobe, GrabbedStaysOverUntilTheRelease)
{
    const Vec2d centre(0.5, 0.5);
    ASSERT_TRUE(scene.Move(centre));
    ASSERT_EQ(Peer::HitPoint(object), -1);
    const std::vector<Vec3d> points = UserPoints(object);
    EXPECT_TRUE(scene.Press(centre));
    EXPECT_TRUE(Peer::Dragging(object));
    const Vec2d farAway(0.5, 0.1);
    EXPECT_TRUE(scene.Move(farAway));
    EXPECT_TRUE(Peer::MouseOver(object));
    EXPECT_EQ(UserPoints(object), points); // nothing is dragged along
    EXPECT_TRUE(scene.Release(farAway));
    EXPECT_FALSE(scene.Move(GlobeScene::Shifted(farAway, 1.0, 0.0)));
    EXPECT_FALSE(Peer::MouseOver(object));
}

// Below level 2 every event is refused and nothing changes, even a release or a keyB press.
TEST_F(MouseOnGlobe, LevelOneOrBelowRefusesEverything)
{
    Grab(2);
    const Vec2d at = PointOnScreen(2);
    const std::vector<Vec3d> points = UserPoints(object);
    const Vec2d marker = Peer::MarkerScreenPos(object);
    const struct
    {
        int kind;
        int level;
        bool keyA;
        bool keyB;
    } events[] = {{kRelease, 1, false, false}, {kPress, 1, false, true},
                  {kMove, 1, false, false},    {kMove, 1, true, false},
                  {kPress, 0, false, true},    {kRelease, -1, false, false}};
    for (const auto& e : events) {
        SCOPED_TRACE("kind " + std::to_string(e.kind) + ", level " + std::to_string(e.level));
        Peer::DragFailed(object) = true; // would be cleared by a handled event
        EXPECT_FALSE(
            scene.Send(e.kind, GlobeScene::Shifted(at, 40.0, 30.0), e.keyA, e.keyB, e.level));
        EXPECT_TRUE(Peer::Dragging(object));
        EXPECT_TRUE(Peer::MouseOver(object));
        EXPECT_EQ(Peer::HitPoint(object), 2);
        EXPECT_TRUE(Peer::DragFailed(object));
        EXPECT_TRUE(SameScreen(Peer::MarkerScreenPos(object), marker, 0.0));
        EXPECT_EQ(UserPoints(object), points);
    }
    EXPECT_TRUE(object.Notifications().empty());
}
