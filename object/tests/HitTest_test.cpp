#include "ObjectTestSupport.h"

#include <string>

using namespace objtest;

namespace {
constexpr int kHit = 1;
constexpr int kMiss = 0;
constexpr double kRounding = 1e-9; // relative, for positions computed two ways

// The ray from the eye through a viewport position, in the object's space.
void ObjectRay(const GlobeScene& scene, const Vec2d& at, Vec3d& origin, Vec3d& direction)
{
    scene.camera.ScreenToRay(at.x, at.y, origin, direction);
    origin = origin * scene.object->InverseTransform();
    direction = direction.DirectionApply(scene.object->InverseTransform());
}

struct CurveRayCase
{
    int before;      // the ray passes the curve halfway (on screen) between points before and
    double offset;   // before + 1, this many pixels below it
    int insertIndex; // the first point beyond the hit
};
void PrintTo(const CurveRayCase& c, std::ostream* out)
{
    *out << c.offset << " pixels off between points " << c.before << " and " << c.before + 1;
}

class RayNearCurve : public ::testing::TestWithParam<CurveRayCase>
{
};
} // namespace

// On screen the curve is the view's horizontal centre line, so a cursor a few pixels below the
// midpoint of two neighbouring points is that far from the curve and about 16 pixels or more from
// every point.
TEST_P(RayNearCurve, HitsTheCurveWithTheIndexOfTheNextPoint)
{
    const CurveRayCase c = GetParam();
    GlobeScene scene;
    const Vec2d a = scene.ScreenOf(scene.world[static_cast<std::size_t>(c.before)]);
    const Vec2d b = scene.ScreenOf(scene.world[static_cast<std::size_t>(c.before + 1)]);
    const Vec2d at = GlobeScene::Shifted(Vec2d(0.5 * (a.x + b.x), 0.5), 0.0, c.offset);
    Vec3d origin, direction;
    ObjectRay(scene, at, origin, direction);
    Vec3d hit;
    int pointIndex = 7;
    int insertIndex = 7;
    EXPECT_EQ(Peer::FastHit(*scene.object, origin, direction, hit, pointIndex, insertIndex), kHit);
    EXPECT_EQ(pointIndex, -1);
    EXPECT_EQ(insertIndex, c.insertIndex);
    // hit is in world space: on the curve's plane, under the cursor within a pixel.
    EXPECT_NEAR(hit.y, 0.0, kRounding * GlobeScene::kGlobeRadius);
    EXPECT_NEAR(scene.ScreenOf(hit).x, at.x, 1.0 / GlobeScene::kViewWidth);
}

INSTANTIATE_TEST_SUITE_P(FastHit, RayNearCurve,
                         ::testing::Values(CurveRayCase{2, 3.0, 3}, CurveRayCase{2, -3.0, 3},
                                           CurveRayCase{0, 3.0, 1}, CurveRayCase{4, 3.5, 5}));

TEST(FastHit, MissReportsNothingButTheNearestCurveSample)
{
    GlobeScene scene;
    const Vec2d point = scene.ScreenOf(scene.world[3]);
    Vec3d origin, direction;
    ObjectRay(scene, GlobeScene::Shifted(point, 0.0, -9.0), origin, direction);
    Vec3d hit;
    int pointIndex = 7;
    int insertIndex = 7;
    EXPECT_EQ(Peer::FastHit(*scene.object, origin, direction, hit, pointIndex, insertIndex), kMiss);
    EXPECT_EQ(pointIndex, -1);
    EXPECT_EQ(insertIndex, 0);
    // The sample nearest to the ray lies on the curve just below the cursor, next to point 3.
    EXPECT_NEAR(hit.y, 0.0, kRounding * GlobeScene::kGlobeRadius);
    EXPECT_NEAR(scene.ScreenOf(hit).x, point.x, 1.0 / GlobeScene::kViewWidth);
}

TEST(FastHit, RayOnAPointReportsItInWorldSpace)
{
    GlobeScene scene;
    Vec3d origin, direction;
    ObjectRay(scene, scene.ScreenOf(scene.world[5]), origin, direction);
    Vec3d hit;
    int pointIndex = -1;
    int insertIndex = -1;
    EXPECT_EQ(Peer::FastHit(*scene.object, origin, direction, hit, pointIndex, insertIndex), kHit);
    EXPECT_EQ(pointIndex, 5);
    EXPECT_EQ(insertIndex, 5);
    EXPECT_TRUE(Near(hit, scene.world[5], kRounding * GlobeScene::kGlobeRadius));
}

namespace {
struct TieCase
{
    double rayY; // the ray runs parallel to z through (10, rayY)
    int pointIndex;
};
void PrintTo(const TieCase& c, std::ostream* out)
{
    *out << "ray at y = " << c.rayY;
}

class EqualDistances : public ::testing::TestWithParam<TieCase>
{
};
} // namespace

// Points 1 and 2 lie 2 units above and below the ray's line at y = 0, both well within 8 pixels
// of one unit: on a tie the lower index wins, otherwise the nearer point.
TEST_P(EqualDistances, LowerIndexWinsATie)
{
    const TieCase c = GetParam();
    CoreStateGuard guard;
    FixedPixelCamera camera(1.0);
    globalCore.currentCamera = &camera;
    auto object = MakePlacedObject({Vec3d(0.0, 0.0, 0.0), Vec3d(10.0, 2.0, 0.0),
                                    Vec3d(10.0, -2.0, 0.0), Vec3d(20.0, 0.0, 0.0)});
    Vec3d hit;
    int pointIndex = -1;
    int insertIndex = -1;
    EXPECT_EQ(Peer::FastHit(*object, Vec3d(10.0, c.rayY, 50.0), Vec3d(0.0, 0.0, -1.0), hit,
                            pointIndex, insertIndex),
              kHit);
    EXPECT_EQ(pointIndex, c.pointIndex);
}

INSTANTIATE_TEST_SUITE_P(FastHit, EqualDistances,
                         ::testing::Values(TieCase{0.0, 1}, TieCase{0.5, 1}, TieCase{-0.5, 2}));

// Nothing to hit and nothing to measure with: no curve, or no camera. hit keeps its value.
TEST(FastHit, WithoutCurveOrCameraMissesAndLeavesHit)
{
    GlobeScene scene;
    QZ_Nurbs fresh;
    const Vec3d sentinel(1.0, 2.0, 3.0);
    Vec3d origin, direction;
    ObjectRay(scene, scene.ScreenOf(scene.world[2]), origin, direction);
    struct
    {
        const char* name;
        QZ_Nurbs* object;
        Camera* camera;
    } cases[] = {{"no curve", &fresh, &scene.camera}, {"no camera", scene.object.get(), nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        globalCore.currentCamera = c.camera;
        Vec3d hit = sentinel;
        int pointIndex = 7;
        int insertIndex = 7;
        EXPECT_EQ(Peer::FastHit(*c.object, origin, direction, hit, pointIndex, insertIndex), kMiss);
        EXPECT_EQ(hit, sentinel);
        EXPECT_EQ(pointIndex, -1);
        EXPECT_EQ(insertIndex, 0);
    }
}

// The host's picking works in world space: moving the object by v (across the view, so depths
// and pixel sizes stay) and the ray by the same v gives the same answer, the hit moved by v.
TEST(QuickHit, FollowsTheObjectsTranslation)
{
    GlobeScene scene;
    const Vec3d v(40.0, -25.0, 0.0);
    const Vec2d targets[] = {scene.ScreenOf(scene.world[3]), Vec2d(0.5, 0.5),
                             GlobeScene::Shifted(Vec2d(0.5, 0.5), 0.0, -30.0)};
    const int expected[] = {kHit, kHit, kMiss};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE("target " + std::to_string(k));
        Vec3d origin, direction;
        scene.camera.ScreenToRay(targets[k].x, targets[k].y, origin, direction);
        Vec3d before;
        EXPECT_EQ(scene.object->QuickHit(origin, direction, before), expected[k]);
        Peer::MoveBy(*scene.object, v);
        Vec3d after;
        EXPECT_EQ(scene.object->QuickHit(origin + v, direction, after), expected[k]);
        EXPECT_TRUE(Near(after, before + v, kRounding * GlobeScene::kEyeHeight));
        Peer::MoveBy(*scene.object, -v);
    }
}
