#pragma once

// The fixture of the window's scripted tests: a 300 km path seen from a fixed camera, the
// pixels of its points, and the projects and screenshots the runs leave, read back here.

#include "HostSession.h"
#include "ObjectAccess.h"
#include "TestImage.h"
#include "WindowProcess.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

namespace windowtest {

constexpr int kWidth = 1000; // the window, screen coordinates = pixels on Xvfb
constexpr int kHeight = 600;
constexpr double kPanelRight = 360.0; // the panel covers the window left of this
constexpr double kRadius = 6371000.0; // the core's planet radius

// A path 300 km long, 1 km above the globe near latitude 0, longitude 0, seen from 430 km.
const char kPathPoints[] = "6372000 -150000 0\n"
                           "6372000 -50000 40000\n"
                           "6372000 50000 -40000\n"
                           "6372000 150000 0\n";
const Vec3d kEye(6371000.0 + 350000.0, -100000.0, -250000.0);
const Vec3d kTarget(6371000.0, -100000.0, 0.0);
constexpr double kFov = 45.0;

// Positions come from the cursor ray through a whole or half pixel, read back from a saved
// double: agreement is to rounding of 1e-9 of the eye distance; a point the window put
// anywhere else misses by metres.
constexpr double kOnRay = 1e-7; // relative to the eye distance
// The creation drag's end points come from the planet sphere under the cursor, as here.
constexpr double kOnSurface = 1e-6;         // relative to the planet radius
constexpr double kTransformRounding = 1e-9; // relative to the planet radius

inline Camera TestCamera()
{
    Camera camera;
    camera.Set(kEye, kTarget, kTarget / kTarget.Length(), kFov, kWidth, kHeight);
    return camera;
}

inline std::string CameraText()
{
    std::ostringstream line;
    line.precision(17);
    line << kEye.x << "," << kEye.y << "," << kEye.z << ":" << kTarget.x << "," << kTarget.y << ","
         << kTarget.z << ":" << kFov;
    return line.str();
}

inline std::string CameraLine()
{
    return "camera " + CameraText() + "\n";
}

struct Pixel
{
    double x = 0.0;
    double y = 0.0;
};

inline Pixel PixelOf(const Vec3d& world)
{
    Vec2d screen;
    EXPECT_TRUE(TestCamera().WorldToScreen(world, screen));
    return Pixel{screen.x * kWidth, screen.y * kHeight};
}

inline std::string MoveLine(const Pixel& p)
{
    std::ostringstream line;
    line.precision(17);
    line << "move " << p.x << " " << p.y << "\n";
    return line.str();
}

// The distance of p from the ray through pixel.
inline double OffRay(const Vec3d& p, const Pixel& pixel)
{
    Vec3d origin;
    Vec3d direction;
    TestCamera().ScreenToRay(pixel.x / kWidth, pixel.y / kHeight, origin, direction);
    const Vec3d d = p - origin;
    return (d - direction * d.Dot(direction)).Length();
}

// Pixels that differ between a and b inside the square of half-side half around (x, y).
inline int ChangedPixels(const Image& a, const Image& b, int x, int y, int half)
{
    int changed = 0;
    for (int j = std::max(0, y - half); j <= std::min(a.height - 1, y + half); ++j)
        for (int i = std::max(0, x - half); i <= std::min(a.width - 1, x + half); ++i)
            if (std::memcmp(a.At(i, j), b.At(i, j), 3) != 0)
                ++changed;
    return changed;
}

// What a project holds, read by the host's own loader.
struct Saved
{
    bool loaded = false;
    std::string error;
    std::vector<std::vector<Vec3d>> paths; // world points of each object
    std::vector<std::string> names;
};

inline Saved ReadProject(const std::string& path)
{
    Saved saved;
    HostSession session;
    if (!session.LoadModule(QZ_MODULE_PATH, saved.error) || !session.LoadProject(path, saved.error))
        return saved;
    for (PreviewObject* object : session.Objects()) {
        saved.paths.push_back(WorldPoints(*object));
        saved.names.push_back(object->Name());
    }
    saved.loaded = true;
    return saved;
}

// The point on the curve of the project's first object halfway (in curve parameter) between
// user points i and i + 1, in world space.
inline Vec3d CurveBetween(const std::string& path, int i)
{
    HostSession session;
    std::string error;
    if (!session.LoadModule(QZ_MODULE_PATH, error) || !session.LoadProject(path, error)) {
        ADD_FAILURE() << error;
        return Vec3d();
    }
    PreviewObject& object = *session.Objects().front();
    GlobalPointInfo a{};
    GlobalPointInfo b{};
    object.GetGlobalPointInfo(i, a);
    object.GetGlobalPointInfo(i + 1, b);
    Vec3d p, tangent, bend;
    object.EvaluatePoint(0.5 * (a.parameter + b.parameter), p, tangent, bend);
    return ToWorld(object, p);
}

class WindowScript : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.Running()) << "Xvfb did not start: " << m_server.Log();
        const ProcessResult made =
            RunOnDisplay({QZHOST_PATH, "new", "--points", m_folder.Write("path.txt", kPathPoints),
                          "-o", Project()},
                         m_server.Display(), m_folder);
        ASSERT_EQ(made.status, 0) << made.err;
        m_before = ReadProject(Project());
        ASSERT_TRUE(m_before.loaded) << m_before.error;
        for (const Vec3d& p : m_before.paths.at(0))
            ASSERT_GT(PixelOf(p).x, kPanelRight + 20.0) << "a point lies under the panel";
    }

    std::string Project() const { return m_folder.Path("path.qzp"); }

    // Runs the window on the script (after the fixed camera); extra arguments come first.
    ProcessResult View(const std::string& script, const std::vector<std::string>& extra)
    {
        std::vector<std::string> args{QZHOST_PATH, "view"};
        args.insert(args.end(), extra.begin(), extra.end());
        args.insert(args.end(), {"--size", std::to_string(kWidth) + "x" + std::to_string(kHeight),
                                 "--script", m_folder.Write("script.txt", CameraLine() + script)});
        return RunOnDisplay(args, m_server.Display(), m_folder);
    }
    ProcessResult ViewProject(const std::string& script) { return View(script, {Project()}); }

    // A drag of point index to pixel to, in two steps, with keyA (Shift) held or not; saved.
    Saved Drag(int index, const Pixel& to, bool shift)
    {
        const Pixel from = PixelOf(m_before.paths[0][index]);
        const Pixel half{0.5 * (from.x + to.x), 0.5 * (from.y + to.y)};
        std::string script = MoveLine(from) + "wait-frames 2\n";
        if (shift)
            script += "key-down shift\n";
        script += "press left\n" + MoveLine(half) + MoveLine(to) + "release left\n";
        if (shift)
            script += "key-up shift\n";
        script += "save-as " + m_folder.Path("out.qzp") + "\n";
        const ProcessResult run = ViewProject(script);
        EXPECT_EQ(run.status, 0) << run.err;
        return ReadProject(m_folder.Path("out.qzp"));
    }

    TestFolder m_folder{"qzview_"};
    XServer m_server{m_folder};
    Saved m_before;
};
} // namespace windowtest
