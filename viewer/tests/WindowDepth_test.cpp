// The window picks only what it shows: qzhost view in its scripted mode under Xvfb, pressing and
// dragging where a point lies behind the planet, and dragging a point in view across the limb.
// Whether the planet hides a point is computed here by scanning the segment from the eye.

#include "HostSession.h"
#include "ObjectAccess.h"
#include "TestImage.h"
#include "WindowProcess.h"

#include <cmath>
#include <cstring>
#include <sstream>

namespace {
using namespace windowtest;

constexpr int kWidth = 1000; // the window, screen coordinates = pixels on Xvfb
constexpr int kHeight = 600;
constexpr double kPanelRight = 360.0; // the panel covers the window left of this
constexpr double kRadius = 6371000.0; // the core's planet radius
constexpr double kPi = 3.14159265358979323846;
constexpr double kFov = 45.0;
// A press is tried where the hidden point lies at least this far (pixels) from every part of the
// curve in view, so nothing shown is under the cursor.
constexpr double kClearOfShown = 20.0;
constexpr double kSeenMargin = 1000.0; // metres above or below the sphere to judge a segment
constexpr double kAlongLimb = 15.0;    // pixels of the first drag step, along the limb
constexpr int kMarkReach = 20;         // pixels around a point that its hover mark may cover

Vec3d SurfacePoint(double radius, double latitude, double longitude)
{
    const double phi = latitude * kPi / 180.0;
    const double lambda = longitude * kPi / 180.0;
    return Vec3d(std::cos(phi) * std::cos(lambda), std::cos(phi) * std::sin(lambda),
                 std::sin(phi)) *
           radius;
}

// The smallest distance from the centre along the segment from a to b (ternary search on the
// squared distance, a convex function of the segment's parameter).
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

struct Pixel
{
    double x = 0.0;
    double y = 0.0;
};

std::string MoveLine(const Pixel& p)
{
    std::ostringstream line;
    line.precision(17);
    line << "move " << p.x << " " << p.y << "\n";
    return line.str();
}

// A project's first path: its world points and its length.
struct Path
{
    bool loaded = false;
    std::string error;
    std::vector<Vec3d> points;
    std::vector<Vec3d> samples; // world, at 400 equal parameter steps
    double length = 0.0;
};

Path ReadPath(const std::string& project)
{
    Path path;
    HostSession session;
    if (!session.LoadModule(QZ_MODULE_PATH, path.error) ||
        !session.LoadProject(project, path.error))
        return path;
    PreviewObject& object = *session.Objects().front();
    path.points = WorldPoints(object);
    for (int i = 0; i <= 400; ++i) {
        Vec3d p, tangent, bend;
        if (object.EvaluatePoint(i / 400.0, p, tangent, bend))
            path.samples.push_back(ToWorld(object, p));
    }
    path.length = object.CurveLength();
    path.loaded = true;
    return path;
}

class WindowDepth : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.Running()) << "Xvfb did not start: " << m_server.Log();
    }

    void Look(const Vec3d& eye, const Vec3d& target)
    {
        m_eye = eye;
        m_target = target;
        const Vec3d up = target.Length() > 0.0 ? target / target.Length() : Vec3d(0.0, 0.0, 1.0);
        m_camera.Set(eye, target, up, kFov, kWidth, kHeight);
    }
    Pixel PixelOf(const Vec3d& world) const
    {
        Vec2d screen;
        EXPECT_TRUE(m_camera.WorldToScreen(world, screen));
        return Pixel{screen.x * kWidth, screen.y * kHeight};
    }
    bool Hidden(const Vec3d& p) const { return LowestRadius(m_eye, p) < kRadius - kSeenMargin; }
    bool Shown(const Vec3d& p) const { return LowestRadius(m_eye, p) > kRadius + kSeenMargin; }

    // The index of a hidden point right of the panel and away from every part of the curve in
    // view; -1 when there is none.
    int HiddenPointClearOfTheView(const Path& path) const
    {
        for (std::size_t i = 0; i < path.points.size(); ++i) {
            if (!Hidden(path.points[i]))
                continue;
            const Pixel p = PixelOf(path.points[i]);
            bool clear = p.x > kPanelRight + kClearOfShown && p.x < kWidth - kClearOfShown &&
                         p.y > kClearOfShown && p.y < kHeight - kClearOfShown;
            for (const Vec3d& s : path.samples)
                if (!Hidden(s)) {
                    const Pixel q = PixelOf(s);
                    clear = clear && std::hypot(q.x - p.x, q.y - p.y) > kClearOfShown;
                }
            if (clear)
                return static_cast<int>(i);
        }
        return -1;
    }

    // Runs the window on the project with the camera set, then the script, then a save.
    Path Run(const std::string& project, const std::string& script)
    {
        std::ostringstream camera;
        camera.precision(17);
        camera << "camera " << m_eye.x << "," << m_eye.y << "," << m_eye.z << ":" << m_target.x
               << "," << m_target.y << "," << m_target.z << ":" << kFov << "\n";
        const std::string saved = m_folder.Path("out.qzp");
        const std::string lines =
            camera.str() + "wait-frames 2\n" + script + "save-as " + saved + "\n";
        const ProcessResult run =
            RunOnDisplay({QZHOST_PATH, "view", project, "--size",
                          std::to_string(kWidth) + "x" + std::to_string(kHeight), "--script",
                          m_folder.Write("script.txt", lines)},
                         m_server.Display(), m_folder);
        EXPECT_EQ(run.status, 0) << run.err;
        return ReadPath(saved);
    }

    std::string HalfwayRoundTheGlobe()
    {
        std::ostringstream points;
        points.precision(17);
        for (int longitude = -20; longitude <= 180; longitude += 25) {
            const Vec3d p = SurfacePoint(kRadius + 100000.0, 0.0, longitude);
            points << p.x << " " << p.y << " " << p.z << "\n";
        }
        const std::string project = m_folder.Path("half.qzp");
        const ProcessResult made =
            RunOnDisplay({QZHOST_PATH, "new", "--points", m_folder.Write("half.txt", points.str()),
                          "-o", project},
                         m_server.Display(), m_folder);
        EXPECT_EQ(made.status, 0) << made.err;
        return project;
    }

    TestFolder m_folder{"qzdepth_"};
    XServer m_server{m_folder};
    Vec3d m_eye;
    Vec3d m_target;
    Camera m_camera;
};

// A press where a point lies behind the planet grabs nothing: neither a plain nor a Shift drag
// from there changes any point or the length. A path halfway round the globe seen from one side,
// and the demo seen from the far side of the globe.
TEST_F(WindowDepth, PressOnAHiddenPointsPositionPicksNothing)
{
    const std::string half = HalfwayRoundTheGlobe();
    const ProcessResult demo = RunOnDisplay({QZHOST_PATH, "demo", "--out", m_folder.Path("demo")},
                                            m_server.Display(), m_folder);
    ASSERT_EQ(demo.status, 0) << demo.err;
    const std::string demoProject = m_folder.Path("demo/demo.qzp");
    const Path demoPath = ReadPath(demoProject);
    ASSERT_TRUE(demoPath.loaded) << demoPath.error;
    Vec3d demoCentre;
    for (const Vec3d& p : demoPath.points)
        demoCentre += p / static_cast<double>(demoPath.points.size());

    struct Case
    {
        const char* name;
        std::string project;
        Vec3d eye;
        Vec3d target;
    };
    const Case cases[] = {
        {"halfway round the globe", half, SurfacePoint(3.0 * kRadius, 25.0, 20.0), Vec3d()},
        {"the demo from the far side", demoProject,
         demoCentre * (-2.5 * kRadius / demoCentre.Length()), Vec3d()},
    };
    for (const Case& c : cases) {
        for (bool shift : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (shift ? ", Shift drag" : ", plain drag"));
            Look(c.eye, c.target);
            const Path before = ReadPath(c.project);
            ASSERT_TRUE(before.loaded) << before.error;
            const int index = HiddenPointClearOfTheView(before);
            ASSERT_GE(index, 0) << "no hidden point clear of the view";
            const Pixel from = PixelOf(before.points[static_cast<std::size_t>(index)]);
            std::string script = MoveLine(from) + "wait-frames 2\n";
            if (shift)
                script += "key-down shift\n";
            script += "press left\n" + MoveLine({from.x - 60.0, from.y + 30.0}) +
                      MoveLine({from.x - 120.0, from.y + 50.0}) + "release left\n";
            if (shift)
                script += "key-up shift\n";
            const Path after = Run(c.project, script);
            ASSERT_TRUE(after.loaded) << after.error;
            ASSERT_EQ(after.points.size(), before.points.size());
            for (std::size_t i = 0; i < before.points.size(); ++i)
                EXPECT_EQ((after.points[i] - before.points[i]).Length(), 0.0) << "point " << i;
            EXPECT_EQ(after.length, before.length);
        }
    }
}

// The cursor over a hidden point's position draws no hover mark there: the view around it is the
// same as with the cursor in the empty sky.
TEST_F(WindowDepth, HoverOverAHiddenPointShowsNothing)
{
    const std::string half = HalfwayRoundTheGlobe();
    Look(SurfacePoint(3.0 * kRadius, 25.0, 20.0), Vec3d());
    const Path path = ReadPath(half);
    ASSERT_TRUE(path.loaded) << path.error;
    const int index = HiddenPointClearOfTheView(path);
    ASSERT_GE(index, 0);
    const Pixel at = PixelOf(path.points[static_cast<std::size_t>(index)]);
    const std::string away = m_folder.Path("away.png");
    const std::string over = m_folder.Path("over.png");
    Run(half, MoveLine({kWidth - 30.0, 30.0}) + "wait-frames 2\nscreenshot " + away + "\n" +
                  MoveLine(at) + "wait-frames 2\nscreenshot " + over + "\n");
    const Image a = ReadPng(away);
    const Image b = ReadPng(over);
    ASSERT_EQ(a.width, kWidth);
    ASSERT_EQ(b.width, kWidth);
    int changed = 0;
    for (int y = static_cast<int>(at.y) - kMarkReach; y <= static_cast<int>(at.y) + kMarkReach; ++y)
        for (int x = static_cast<int>(at.x) - kMarkReach; x <= static_cast<int>(at.x) + kMarkReach;
             ++x)
            changed += std::memcmp(a.At(x, y), b.At(x, y), 3) != 0 ? 1 : 0;
    EXPECT_EQ(changed, 0);
}

// The eye on the path's chord beyond point 2, looking away from points 2 and 3: the ray through
// the view's centre runs on through both behind the eye. A press and drag there moves nothing.
TEST_F(WindowDepth, PressDoesNotReachBehindTheEye)
{
    const std::string half = HalfwayRoundTheGlobe();
    const Path before = ReadPath(half);
    ASSERT_TRUE(before.loaded) << before.error;
    const Vec3d p2 = before.points.at(2);
    const Vec3d p3 = before.points.at(3);
    const Vec3d eye = p2 + (p2 - p3) * 0.5;
    Look(eye, eye + (p2 - p3));
    const Pixel centre{0.5 * kWidth, 0.5 * kHeight};
    const Path after =
        Run(half, MoveLine(centre) + "wait-frames 2\npress left\n" +
                      MoveLine({centre.x + 40.0, centre.y + 30.0}) + "release left\n");
    ASSERT_TRUE(after.loaded) << after.error;
    ASSERT_EQ(after.points.size(), before.points.size());
    for (std::size_t i = 0; i < before.points.size(); ++i)
        EXPECT_EQ((after.points[i] - before.points[i]).Length(), 0.0) << "point " << i;
}

// A plain drag keeps the point's distance from the eye: dragged from beside the limb onto the
// middle of the globe, it would go behind the planet. The window keeps it where it was last seen.
TEST_F(WindowDepth, DragNeverTakesAPointBehindThePlanet)
{
    const std::string half = HalfwayRoundTheGlobe();
    Look(SurfacePoint(3.0 * kRadius, 25.0, 20.0), Vec3d());
    const Path before = ReadPath(half);
    ASSERT_TRUE(before.loaded) << before.error;
    // The point in view farthest from the eye: the one nearest the limb.
    int index = -1;
    for (std::size_t i = 0; i < before.points.size(); ++i)
        if (Shown(before.points[i]) && PixelOf(before.points[i]).x > kPanelRight + kClearOfShown &&
            (index < 0 || (before.points[i] - m_eye).Length() >
                              (before.points[static_cast<std::size_t>(index)] - m_eye).Length()))
            index = static_cast<int>(i);
    ASSERT_GE(index, 0);
    const Vec3d grabbed = before.points[static_cast<std::size_t>(index)];
    const Pixel from = PixelOf(grabbed);
    const Pixel centre = PixelOf(Vec3d());
    // First a step along the limb (the point stays in view), then on to the globe's middle.
    const double towards = std::hypot(centre.x - from.x, centre.y - from.y);
    const Pixel along{from.x + (centre.y - from.y) / towards * kAlongLimb,
                      from.y - (centre.x - from.x) / towards * kAlongLimb};
    std::string script = MoveLine(from) + "wait-frames 2\npress left\n" + MoveLine(along);
    for (int step = 1; step <= 4; ++step)
        script += MoveLine({along.x + (centre.x - along.x) * step / 4.0,
                            along.y + (centre.y - along.y) * step / 4.0});
    script += "release left\n";
    const Path after = Run(half, script);
    ASSERT_TRUE(after.loaded) << after.error;
    const Vec3d moved = after.points.at(static_cast<std::size_t>(index));
    EXPECT_GT((moved - grabbed).Length(), 1000.0) << "the step along the limb was not made";
    EXPECT_FALSE(Hidden(moved)) << "the point went behind the planet";
    // The globe's middle is in view behind the cursor there: the point on that ray at its old
    // eye distance would lie behind the planet's surface.
    const Vec3d centreRay = (Vec3d() - m_eye) / m_eye.Length();
    EXPECT_GT((grabbed - m_eye).Length(), m_eye.Length() - kRadius);
    EXPECT_TRUE(Hidden(m_eye + centreRay * (grabbed - m_eye).Length()));
}
} // namespace
