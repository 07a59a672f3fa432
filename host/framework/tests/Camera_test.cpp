#include "VexaCore.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
constexpr double kRounding = 1e-9;        // scene units, for points about 10 units from the eye
constexpr double kScreenRounding = 1e-12; // fractions of the viewport

// Eye on +z at 10 looking at the origin, y up, 60 degrees vertical field, 800 x 600 pixels.
// tan(30 deg) = 1 / sqrt(3), so at depth 10 the view is 20 / sqrt(3) high and 4/3 of that wide.
class LookingDownZ : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_camera.Set(Vec3d(0.0, 0.0, 10.0), Vec3d(), Vec3d(0.0, 1.0, 0.0), 60.0, 800, 600);
    }

    static double HalfHeightAt(double depth) { return depth / std::sqrt(3.0); }

    Camera m_camera;
};

double DistanceFromRay(const Vec3d& p, const Vec3d& origin, const Vec3d& direction)
{
    const Vec3d d = p - origin;
    return (d - direction * d.Dot(direction)).Length();
}
} // namespace

TEST_F(LookingDownZ, TargetIsTheViewCentre)
{
    Vec2d screen;
    ASSERT_TRUE(m_camera.WorldToScreen(Vec3d(), screen));
    EXPECT_NEAR(screen.x, 0.5, kScreenRounding);
    EXPECT_NEAR(screen.y, 0.5, kScreenRounding);
}

// (0, 0) is the top-left corner and y runs down.
TEST_F(LookingDownZ, ViewEdgesMapToFractionsZeroAndOne)
{
    const double h = HalfHeightAt(10.0);
    const double w = h * 4.0 / 3.0;
    struct Case
    {
        Vec3d p;
        double x, y;
    } cases[] = {
        {Vec3d(-w, h, 0.0), 0.0, 0.0}, // top left
        {Vec3d(w, h, 0.0), 1.0, 0.0},  // top right
        {Vec3d(w, -h, 0.0), 1.0, 1.0}, // bottom right
        {Vec3d(0.0, -h, 0.0), 0.5, 1.0},
    };
    for (const Case& c : cases) {
        Vec2d screen;
        ASSERT_TRUE(m_camera.WorldToScreen(c.p, screen));
        EXPECT_NEAR(screen.x, c.x, kScreenRounding);
        EXPECT_NEAR(screen.y, c.y, kScreenRounding);
    }
}

TEST_F(LookingDownZ, RayThroughTheScreenPositionOfAPointPassesThroughIt)
{
    const Vec3d points[] = {Vec3d(1.0, 2.0, 3.0), Vec3d(-4.0, -1.0, -20.0), Vec3d(0.0, 0.0, 9.0),
                            Vec3d(30.0, 0.0, -5.0)}; // the last lies outside the view
    for (const Vec3d& p : points) {
        SCOPED_TRACE(::testing::Message() << p.x << " " << p.y << " " << p.z);
        Vec2d screen;
        ASSERT_TRUE(m_camera.WorldToScreen(p, screen));
        Vec3d origin;
        Vec3d direction;
        m_camera.ScreenToRay(screen.x, screen.y, origin, direction);
        EXPECT_EQ(origin, m_camera.Eye());
        EXPECT_NEAR(direction.Length(), 1.0, kScreenRounding);
        EXPECT_GT(direction.Dot(p - origin), 0.0); // towards the point, not away
        EXPECT_NEAR(DistanceFromRay(p, origin, direction), 0.0, kRounding);
    }
}

TEST_F(LookingDownZ, ScreenToWorldLiesAtTheDistanceOnTheRay)
{
    Vec3d p;
    m_camera.ScreenToWorld(p, 0.25, 0.8, 7.0);
    EXPECT_NEAR((p - m_camera.Eye()).Length(), 7.0, kRounding);
    Vec2d screen;
    ASSERT_TRUE(m_camera.WorldToScreen(p, screen));
    EXPECT_NEAR(screen.x, 0.25, kScreenRounding);
    EXPECT_NEAR(screen.y, 0.8, kScreenRounding);
}

TEST_F(LookingDownZ, PixelSizeScalesWithDepth)
{
    // 600 pixels cover 2 h at depth 10.
    const double atTen = 2.0 * HalfHeightAt(10.0) / 600.0;
    EXPECT_NEAR(m_camera.PixelSize(Vec3d()), atTen, kRounding);
    EXPECT_NEAR(m_camera.PixelSize(Vec3d(0.0, 0.0, -10.0)), 2.0 * atTen, kRounding);
    // Depth along the view axis, not distance: a point off-axis at depth 10 has the same size.
    EXPECT_NEAR(m_camera.PixelSize(Vec3d(5.0, -3.0, 0.0)), atTen, kRounding);
    // Behind the eye the distance stands in for the depth.
    EXPECT_NEAR(m_camera.PixelSize(Vec3d(0.0, 0.0, 20.0)), atTen, kRounding);
}

TEST_F(LookingDownZ, PointsAtOrBehindTheEyeHaveNoScreenPosition)
{
    Vec2d screen(0.3, 0.4);
    EXPECT_FALSE(m_camera.WorldToScreen(Vec3d(0.0, 0.0, 11.0), screen));
    EXPECT_FALSE(m_camera.WorldToScreen(Vec3d(1.0, 1.0, 10.0), screen)); // in the eye plane
    EXPECT_EQ(screen.x, 0.3);
    EXPECT_EQ(screen.y, 0.4);
}

TEST_F(LookingDownZ, ViewMatrixPutsTheEyeAtTheOriginLookingDownMinusZ)
{
    const Matrix view = m_camera.ViewMatrix();
    const Vec3d eye = m_camera.Eye() * view;
    EXPECT_NEAR(eye.Length(), 0.0, kRounding);
    const Vec3d target = Vec3d() * view;
    EXPECT_NEAR(target.z, -10.0, kRounding);
    const Vec3d above = Vec3d(0.0, 1.0, 0.0) * view;
    EXPECT_NEAR(above.y, 1.0, kRounding);
    const Vec3d right = Vec3d(1.0, 0.0, 0.0) * view;
    EXPECT_NEAR(right.x, 1.0, kRounding);
}

TEST(Camera, UpNeedNotBePerpendicularNorIndependent)
{
    Camera camera;
    // Up tilted towards the view direction: the frame is still orthonormal and upright.
    camera.Set(Vec3d(), Vec3d(0.0, 0.0, -5.0), Vec3d(0.0, 1.0, -1.0), 45.0, 100, 100);
    EXPECT_NEAR(camera.Up().Dot(camera.Forward()), 0.0, kScreenRounding);
    EXPECT_NEAR(camera.Up().y, 1.0, kScreenRounding);
    // Up along the view direction: some perpendicular frame, still usable.
    camera.Set(Vec3d(), Vec3d(0.0, 3.0, 0.0), Vec3d(0.0, 1.0, 0.0), 45.0, 100, 100);
    EXPECT_NEAR(camera.Right().Length(), 1.0, kScreenRounding);
    EXPECT_NEAR(camera.Right().Dot(camera.Forward()), 0.0, kScreenRounding);
    EXPECT_NEAR(camera.Up().Dot(camera.Forward()), 0.0, kScreenRounding);
}

TEST(Camera, ClipRangeTakesOnlyAnOrderedPositiveRange)
{
    Camera camera;
    double nearDistance = 0.0;
    double farDistance = 0.0;
    camera.ClipRange(nearDistance, farDistance);
    EXPECT_GT(nearDistance, 0.0);
    EXPECT_GT(farDistance, 2.0 * 6371000.0); // the whole planet fits behind its centre
    camera.SetClipRange(2.0, 500.0);
    camera.SetClipRange(0.0, 10.0);
    camera.SetClipRange(5.0, 5.0);
    camera.ClipRange(nearDistance, farDistance);
    EXPECT_EQ(nearDistance, 2.0);
    EXPECT_EQ(farDistance, 500.0);
}
