/*
 * Checks the orbit camera by projecting known world points through the view it produces and by
 * reading back its eye and distance. Two of the tests work at coordinates of millions of units,
 * where rounding matters most.
 */
#include "OrbitCamera.h"

#include <gtest/gtest.h>

namespace {
constexpr double kRounding = 1e-9; // relative to the distances involved

TEST(OrbitCamera, ZoomKeepsThePointUnderTheCursor)
{
    OrbitCamera orbit;
    orbit.Place(Vec3d(6371000.0 + 5000.0, 0.0, -3000.0), Vec3d(6371000.0, 0.0, 0.0),
                Vec3d(1.0, 0.0, 0.0), 45.0);
    // The factors act in turn on the same camera: about 5831 from the target becomes 4859, then
    // 5831 again, then 583.
    for (const double factor : {1.2, 1.0 / 1.2, 10.0}) {
        SCOPED_TRACE(factor);
        const Camera before = orbit.ViewCamera(800, 600);
        // Fractions of the view, off centre on both axes, so a zoom straight toward the target
        // would fail.
        const double x = 0.8;
        const double y = 0.3;
        // Dividing by the dot product with Forward turns a depth along the view axis into a length
        // along the slanted ray.
        Vec3d origin, direction;
        before.ScreenToRay(x, y, origin, direction);
        // The point of the cursor ray at the target's depth.
        const Vec3d under =
            origin + direction * (orbit.Distance() / direction.Dot(before.Forward()));
        const double distance = orbit.Distance();
        orbit.ZoomToward(x, y, factor, before);
        EXPECT_NEAR(orbit.Distance(), distance / factor, kRounding * distance);
        Vec2d screen;
        ASSERT_TRUE(orbit.ViewCamera(800, 600).WorldToScreen(under, screen));
        EXPECT_NEAR(screen.x, x, kRounding);
        EXPECT_NEAR(screen.y, y, kRounding);
    }
}

TEST(OrbitCamera, PlaceGivesBackTheEye)
{
    OrbitCamera orbit;
    const Vec3d eye(10.0, -20.0, 30.0);
    orbit.Place(eye, Vec3d(1.0, 2.0, 3.0), Vec3d(0.0, 0.0, 1.0), 40.0);
    EXPECT_LT((orbit.Eye() - eye).Length(), kRounding * eye.Length());
}

TEST(OrbitCamera, FrameFitsTheSphereInTheNarrowerSide)
{
    OrbitCamera orbit;
    const Vec3d centre(0.0, 0.0, 6371000.0);
    // The 2.0 matches the 800 by 400 view below, whose height is the tighter side.
    orbit.Frame(centre, 1000.0, 2.0);
    const Camera camera = orbit.ViewCamera(800, 400);
    // Every point of the sphere's silhouette across the view lies inside it.
    for (const Vec3d& offset : {camera.Right() * 1000.0, camera.Up() * 1000.0,
                                camera.Right() * -1000.0, camera.Up() * -1000.0}) {
        Vec2d screen;
        ASSERT_TRUE(camera.WorldToScreen(centre + offset, screen));
        EXPECT_GT(screen.x, 0.0);
        EXPECT_LT(screen.x, 1.0);
        EXPECT_GT(screen.y, 0.0);
        EXPECT_LT(screen.y, 1.0);
    }
}
} // namespace
