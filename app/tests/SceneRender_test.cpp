// The scene as RenderScene draws it, checked pixel by pixel against the camera's own rays: which
// rays meet the planet sphere, and which path samples a straight segment from the eye reaches
// without passing through it, computed here by scanning, not by the drawing's closed forms.

#include "CapturedRun.h"
#include "HostSession.h"
#include "ObjectAccess.h"
#include "SceneRender.h"
#include "TestFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <sstream>

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kRadius = 6371000.0;              // the core's planet radius
constexpr unsigned char kSkyBytes[3] = {5, 8, 20}; // the clear colour, 0.02 0.03 0.08
// Pixels within this many pixels' angle of the planet's outline may go either way: the mesh's
// chords and the rasteriser's coverage rule decide them.
constexpr double kOutlinePixels = 2.0;
// A path sample is judged hidden when the segment from the eye dips this many pixels (at the
// sample's distance) into the sphere, a pixel more than the drawing allows, and in plain view when
// it stays this far above it; the ones between are the limb's and skipped.
constexpr double kHiddenPixels = 2.0;
constexpr double kShownPixels = 1.0;
constexpr double kMarkerPixels = 12.0; // the reach of a point's marker on the screen
constexpr double kOnGround = 10.0;     // metres from the sphere: a sample lying on the ground

Vec3d Unit(const Vec3d& v)
{
    return v / v.Length();
}

Vec3d SurfacePoint(double radius, double latitude, double longitude)
{
    const double phi = latitude * kPi / 180.0;
    const double lambda = longitude * kPi / 180.0;
    return Vec3d(std::cos(phi) * std::cos(lambda), std::cos(phi) * std::sin(lambda),
                 std::sin(phi)) *
           radius;
}

bool IsSky(const std::vector<std::uint8_t>& pixels, int width, int x, int y)
{
    const std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
    return p[0] == kSkyBytes[0] && p[1] == kSkyBytes[1] && p[2] == kSkyBytes[2];
}

// Pure red, the default "Curve Color"; nothing of the planet is.
bool IsCurve(const std::uint8_t* p)
{
    return p[0] >= 250 && p[1] <= 5 && p[2] <= 5;
}

// The smallest distance from the centre along the segment from a to b, by ternary search on
// the squared distance (a convex function of the segment's parameter).
double LowestRadius(const Vec3d& a, const Vec3d& b)
{
    double lo = 0.0;
    double hi = 1.0;
    const auto at = [&](double t) { return (a + (b - a) * t).LengthSquared(); };
    for (int i = 0; i < 200; ++i) {
        const double m1 = lo + (hi - lo) / 3.0;
        const double m2 = hi - (hi - lo) / 3.0;
        if (at(m1) < at(m2))
            hi = m2;
        else
            lo = m1;
    }
    return std::sqrt(at(0.5 * (lo + hi)));
}

class SceneRender : public ::testing::Test
{
protected:
    std::vector<std::uint8_t> Render(const std::vector<PreviewObject*>& objects, Camera& camera,
                                     bool overlay = false)
    {
        ViewSettings view;
        view.textured = true;
        view.overlay = overlay;
        view.uiState.level = 2;
        view.uiState.modifiers.keyA = overlay; // both keys: a ring at every point
        view.uiState.modifiers.keyB = overlay;
        return RenderScene(m_context, objects, camera, view);
    }

    // A project of the points (one per line, "x y z"), made by qzhost itself.
    void Load(const std::string& points)
    {
        const std::string project = m_files.Path("path.qzp");
        const ProcessResult made = RunCaptured(
            QZHOST_PATH, {"new", "--points", m_files.Write("path.txt", points), "-o", project},
            m_files.Path(""), {});
        ASSERT_EQ(made.status, 0) << made.err;
        LoadProject(project);
    }
    void LoadProject(const std::string& project)
    {
        std::string error;
        ASSERT_TRUE(m_session->LoadModule(QZ_MODULE_PATH, error)) << error;
        ASSERT_TRUE(m_session->LoadProject(project, error)) << error;
    }

    OffscreenContext m_context;
    TestFolder m_files;
    std::unique_ptr<HostSession> m_session = std::make_unique<HostSession>();
};

struct HorizonCase
{
    const char* name;
    double height;    // of the eye above the sphere, metres
    double elevation; // of the view axis above the level, degrees
    double fovY;      // degrees
};

// Every pixel whose ray meets the sphere shows the ground, every other one the sky, but for a
// band of kOutlinePixels along the outline: the horizon lies where the camera's geometry puts
// it at every height, and no patch is missing under the eye or towards the horizon.
TEST_F(SceneRender, GroundWhereTheRaysMeetThePlanetAndSkyElsewhere)
{
    const HorizonCase cases[] = {
        {"level at 2 m", 2.0, 0.0, 60.0},
        {"level at 50 m", 50.0, 0.0, 60.0},
        {"level at 500 m", 500.0, 0.0, 60.0},
        {"level at 5 km", 5000.0, 0.0, 60.0},
        {"level at 500 km", 500000.0, 0.0, 60.0},
        {"down at 2 m", 2.0, -90.0, 60.0},
        {"tilted at 3 km", 3000.0, -35.0, 45.0},
        {"the limb from 20,000 km", 2e7, -70.0, 45.0},
        {"the whole globe from 100,000 km", 1e8, -90.0, 10.0},
    };
    constexpr int kWidth = 240;
    constexpr int kHeight = 180;
    const Vec3d up = Unit(SurfacePoint(1.0, 37.4, -122.1));
    const Vec3d east = Unit(Vec3d(0.0, 0.0, 1.0).Cross(up));
    for (const HorizonCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Vec3d eye = up * (kRadius + c.height);
        const double e = c.elevation * kPi / 180.0;
        const Vec3d forward = east * std::cos(e) + up * std::sin(e);
        Camera camera;
        camera.Set(eye, eye + forward * 1000.0, std::fabs(c.elevation) < 90.0 ? up : east, c.fovY,
                   kWidth, kHeight);
        const std::vector<std::uint8_t> pixels = Render({}, camera);
        ASSERT_EQ(pixels.size(), static_cast<std::size_t>(kWidth) * kHeight * 4);

        // The sphere fills the cone of half-angle asin(R / E) around the direction to its
        // centre; a ray's angle from that cone, against one pixel's angle, says what it meets.
        const double cone = std::asin(kRadius / eye.Length());
        const double pixelAngle = 2.0 * std::tan(0.5 * c.fovY * kPi / 180.0) / kHeight;
        const Vec3d down = -up;
        int ground = 0;
        int wrong = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                Vec3d origin;
                Vec3d direction;
                camera.ScreenToRay((x + 0.5) / kWidth, (y + 0.5) / kHeight, origin, direction);
                const double off = std::acos(std::clamp(direction.Dot(down), -1.0, 1.0)) - cone;
                if (std::fabs(off) < kOutlinePixels * pixelAngle)
                    continue;
                const bool sky = IsSky(pixels, kWidth, x, y);
                ground += off < 0.0 ? 1 : 0;
                if (sky != (off > 0.0) && ++wrong <= 5)
                    ADD_FAILURE() << "pixel " << x << ", " << y << (sky ? " sky" : " ground");
            }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(ground, 0);
    }
}

// What a view shows of the first object's curve, sampled densely.
struct Seen
{
    int hidden = 0;  // samples judged hidden, away from every sample in view
    int shown = 0;   // samples judged in plain view
    int leaks = 0;   // hidden samples whose pixel shows the curve
    int missing = 0; // samples in plain view without the curve within a pixel
    int curve = 0;   // curve pixels in the whole image
};

class HiddenPaths : public SceneRender
{
protected:
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 300;
    static constexpr int kSamples = 2000;
    static constexpr int kGroundSamples = 10000;

    Seen Look(Camera& camera, bool overlay)
    {
        const std::vector<std::uint8_t> pixels = Render(m_session->Objects(), camera, overlay);
        const auto at = [&](int x, int y) {
            return &pixels[(static_cast<std::size_t>(y) * kWidth + x) * 4];
        };
        Seen seen;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                seen.curve += IsCurve(at(x, y)) ? 1 : 0;
        PreviewObject& object = *m_session->Objects().front();
        std::vector<Vec2d> shownAt;
        std::vector<Vec2d> hiddenAt;
        for (int i = 0; i <= kSamples; ++i) {
            Vec3d p, tangent, bend;
            if (!object.EvaluatePoint(static_cast<double>(i) / kSamples, p, tangent, bend))
                continue;
            const Vec3d w = ToWorld(object, p);
            Vec2d screen;
            if (!camera.WorldToScreen(w, screen))
                continue;
            const Vec2d pixel(screen.x * kWidth, screen.y * kHeight);
            if (pixel.x < 1.0 || pixel.y < 1.0 || pixel.x > kWidth - 2 || pixel.y > kHeight - 2)
                continue;
            const double pixelSize =
                camera.PixelSize(camera.Eye() + camera.Forward()) * (w - camera.Eye()).Length();
            const double lowest = LowestRadius(camera.Eye(), w);
            if (lowest < kRadius - kHiddenPixels * pixelSize)
                hiddenAt.push_back(pixel);
            else if (lowest > kRadius + kShownPixels * pixelSize)
                shownAt.push_back(pixel);
        }
        // The curve in front may cross a hidden sample's pixel on the screen.
        for (const Vec2d& h : hiddenAt) {
            bool nearShown = false;
            for (const Vec2d& s : shownAt)
                nearShown = nearShown || (std::fabs(h.x - s.x) < 4.0 && std::fabs(h.y - s.y) < 4.0);
            if (nearShown)
                continue;
            ++seen.hidden;
            seen.leaks += IsCurve(at(static_cast<int>(h.x), static_cast<int>(h.y))) ? 1 : 0;
        }
        // The markers at the user points are drawn over the curve.
        std::vector<Vec2d> markers;
        for (const Vec3d& w : WorldPoints(object)) {
            Vec2d screen;
            if (camera.WorldToScreen(w, screen))
                markers.emplace_back(screen.x * kWidth, screen.y * kHeight);
        }
        for (const Vec2d& s : shownAt) {
            bool nearMarker = false;
            for (const Vec2d& m : markers)
                nearMarker = nearMarker || std::hypot(s.x - m.x, s.y - m.y) < kMarkerPixels;
            if (nearMarker)
                continue;
            ++seen.shown;
            bool found = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    found = found ||
                            IsCurve(at(static_cast<int>(s.x) + dx, static_cast<int>(s.y) + dy));
            seen.missing += found ? 0 : 1;
        }
        return seen;
    }
};

// From longitude -20 to 180 along the equator, 100 km up, seen from above longitude 20: the far
// half lies behind the planet, the near half in front of it.
TEST_F(HiddenPaths, HalfwayRoundTheGlobeShowsOnlyItsNearHalf)
{
    std::ostringstream points;
    points.precision(17);
    for (int longitude = -20; longitude <= 180; longitude += 25) {
        const Vec3d p = SurfacePoint(kRadius + 100000.0, 0.0, longitude);
        points << p.x << " " << p.y << " " << p.z << "\n";
    }
    Load(points.str());
    Camera camera;
    const Vec3d eye = SurfacePoint(3.0 * kRadius, 25.0, 20.0);
    camera.Set(eye, Vec3d(), Vec3d(0.0, 0.0, 1.0), 45.0, kWidth, kHeight);
    const Seen seen = Look(camera, false);
    EXPECT_GT(seen.hidden, 300);
    EXPECT_EQ(seen.leaks, 0);
    EXPECT_GT(seen.shown, 300);
    EXPECT_EQ(seen.missing, 0);
}

// The demo from the far side of the globe: hidden whole, the rings of its overlay too.
TEST_F(HiddenPaths, DemoFromTheFarSideIsHiddenWhole)
{
    const ProcessResult demo =
        RunCaptured(QZHOST_PATH, {"demo", "--out", m_files.Path("demo")}, m_files.Path(""), {});
    ASSERT_EQ(demo.status, 0) << demo.err;
    LoadProject(m_files.Path("demo/demo.qzp"));
    BBox3d box;
    ASSERT_TRUE(PathBounds(m_session->Objects(), box));
    const Vec3d centre = (box.min + box.max) * 0.5;
    for (bool overlay : {false, true}) {
        SCOPED_TRACE(overlay ? "with the overlay's rings" : "without the overlay");
        Camera camera;
        camera.Set(Unit(centre) * (-2.5 * kRadius), centre, Vec3d(0.0, 0.0, 1.0), 45.0, kWidth,
                   kHeight);
        const Seen seen = Look(camera, overlay);
        EXPECT_GT(seen.hidden, 1000);
        EXPECT_EQ(seen.shown, 0);
        EXPECT_EQ(seen.curve, 0);
    }
}

// Paths lying on the ground: the planet's depth must not cover them (their curves lie within
// centimetres to metres of the sphere, between the mesh's chords and the depth buffer's rounding).
// Seen at a slant from 5 km up and 20 km away; and from 100 km straight above, with the path
// starting two metres in front of the eye, so the depth runs from centimetres to 100 km. Every
// sample on the ground, in view and off the markers shows the curve.
TEST_F(HiddenPaths, PathsOnTheGroundShowWhole)
{
    struct GroundCase
    {
        const char* name;
        std::vector<Vec3d> points;
        Vec3d eye;
        Vec3d target;
    };
    std::vector<Vec3d> slanted;
    for (int i = 0; i < 6; ++i)
        slanted.push_back(
            SurfacePoint(kRadius, 10.0 + 0.004 * i, 30.0 + 0.02 * i * (i % 2 ? 1 : 0.5)));
    const Vec3d above = SurfacePoint(kRadius + 100000.0, -30.0, 140.0);
    const Vec3d north = Unit(Vec3d(0.0, 0.0, 1.0) - Unit(above) * Unit(above).z);
    std::vector<Vec3d> fromTheEye{above - Unit(above) * 2.0 + north * 0.5};
    for (int i = 0; i < 8; ++i)
        fromTheEye.push_back(SurfacePoint(kRadius, -30.28 + 0.08 * i, 140.15 - 0.005 * i * i));
    const GroundCase cases[] = {
        {"at a slant", slanted, SurfacePoint(kRadius + 5000.0, 9.85, 30.05),
         SurfacePoint(kRadius, 10.01, 30.05)},
        {"from straight above", fromTheEye, above, Vec3d()},
    };
    for (const GroundCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_session = std::make_unique<HostSession>();
        std::ostringstream points;
        points.precision(17);
        for (const Vec3d& p : c.points)
            points << p.x << " " << p.y << " " << p.z << "\n";
        Load(points.str());
        PreviewObject& object = *m_session->Objects().front();
        Camera camera;
        camera.Set(c.eye, c.target,
                   std::fabs(Unit(c.target - c.eye).Dot(Unit(c.eye))) < 0.9 ? Unit(c.eye) : north,
                   45.0, kWidth, kHeight);
        const std::vector<std::uint8_t> pixels = Render(m_session->Objects(), camera);
        std::vector<Vec2d> markers;
        for (const Vec3d& w : WorldPoints(object)) {
            Vec2d screen;
            if (camera.WorldToScreen(w, screen))
                markers.emplace_back(screen.x * kWidth, screen.y * kHeight);
        }
        int judged = 0;
        int missing = 0;
        for (int i = 0; i <= kGroundSamples; ++i) {
            Vec3d p, tangent, bend;
            ASSERT_TRUE(
                object.EvaluatePoint(static_cast<double>(i) / kGroundSamples, p, tangent, bend));
            const Vec3d w = ToWorld(object, p);
            Vec2d screen;
            if (std::fabs(w.Length() - kRadius) > kOnGround || !camera.WorldToScreen(w, screen))
                continue;
            const Vec2d s(screen.x * kWidth, screen.y * kHeight);
            bool nearMarker = false;
            for (const Vec2d& m : markers)
                nearMarker = nearMarker || std::hypot(s.x - m.x, s.y - m.y) < kMarkerPixels;
            if (nearMarker || s.x < 1.0 || s.y < 1.0 || s.x > kWidth - 2 || s.y > kHeight - 2)
                continue;
            ++judged;
            bool found = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int x = static_cast<int>(s.x) + dx;
                    const int y = static_cast<int>(s.y) + dy;
                    found =
                        found || IsCurve(&pixels[(static_cast<std::size_t>(y) * kWidth + x) * 4]);
                }
            missing += found ? 0 : 1;
        }
        EXPECT_GT(judged, 300);
        EXPECT_EQ(missing, 0);
    }
}

// The closed form against the scan of the segment, on seeded random rows: eyes from a metre to
// a hundred thousand kilometres up looking anywhere, points below, on and above the ground,
// beside and behind; the planet is in front when the segment dips more than a pixel's size (at
// the point's distance) into the sphere.
TEST(PlanetHides, AgreesWithTheScannedSegment)
{
    std::mt19937_64 random(20270102);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    const auto direction = [&]() {
        for (;;) {
            const Vec3d v(unit(random), unit(random), unit(random));
            if (v.LengthSquared() > 1e-6 && v.LengthSquared() <= 1.0)
                return Unit(v);
        }
    };
    constexpr int kViewHeight = 600;
    constexpr double kFov = 45.0;
    const double pixelShare = 2.0 * std::tan(0.5 * kFov * kPi / 180.0) / kViewHeight;
    const double heights[] = {1.0, 50.0, 2000.0, 1e5, 1e7, 1e8};
    int hidden = 0;
    int rows = 0;
    for (double eyeHeight : heights) {
        for (int i = 0; i < 500; ++i) {
            const Vec3d eye = direction() * (kRadius + eyeHeight);
            Camera camera;
            camera.Set(eye, eye + direction(), direction(), kFov, 800, kViewHeight);
            // Points between 10 km under the ground and ten times the eye's height above it.
            const double r = kRadius + (unit(random) * 0.5 + 0.5) * (11.0 * eyeHeight + 1e4) - 1e4;
            Vec3d p = direction() * r;
            if (i % 3 == 0) // a point near the eye, where the segment is short
                p = eye + direction() * (eyeHeight * (unit(random) * 0.5 + 0.6));
            const double lowered = kRadius - pixelShare * (p - eye).Length();
            const double lowest = LowestRadius(eye, p);
            if (std::fabs(lowest - lowered) < 1e-9 * kRadius)
                continue; // on the boundary: rounding decides
            SCOPED_TRACE(std::to_string(eyeHeight) + " m, row " + std::to_string(i));
            const bool expected = lowest < lowered;
            EXPECT_EQ(PlanetHides(camera, p), expected);
            hidden += expected ? 1 : 0;
            ++rows;
        }
    }
    EXPECT_GT(hidden, rows / 10);
    EXPECT_LT(hidden, rows - rows / 10);

    // No planet, and an eye inside the sphere: nothing of the planet is drawn, nothing hidden.
    Camera outside;
    outside.Set(SurfacePoint(2.0 * kRadius, 0.0, 0.0), Vec3d(), Vec3d(0.0, 0.0, 1.0), kFov, 800,
                kViewHeight);
    Camera inside;
    inside.Set(SurfacePoint(kRadius - 1.0, 0.0, 0.0), Vec3d(), Vec3d(0.0, 0.0, 1.0), kFov, 800,
               kViewHeight);
    const Vec3d behind = SurfacePoint(2.0 * kRadius, 0.0, 180.0);
    EXPECT_TRUE(PlanetHides(outside, behind));
    EXPECT_FALSE(PlanetHides(inside, behind));
    globalCore.SetPlanetRadius(0.0);
    EXPECT_FALSE(PlanetHides(outside, behind));
    globalCore.SetPlanetRadius(kRadius);
}
} // namespace
