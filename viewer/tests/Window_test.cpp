// qzhost view driven by its scripted mode under a real X server: cursor moves, buttons and keys
// go through the window's GLFW callbacks; the tests read back the saved project and the
// screenshots and check them against the camera's own rays, computed here.

#include "HostSession.h"
#include "ObjectAccess.h"
#include "TestImage.h"
#include "WindowProcess.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

namespace {
using namespace windowtest;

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

Camera TestCamera()
{
    Camera camera;
    camera.Set(kEye, kTarget, kTarget / kTarget.Length(), kFov, kWidth, kHeight);
    return camera;
}

std::string CameraText()
{
    std::ostringstream line;
    line.precision(17);
    line << kEye.x << "," << kEye.y << "," << kEye.z << ":" << kTarget.x << "," << kTarget.y << ","
         << kTarget.z << ":" << kFov;
    return line.str();
}

std::string CameraLine()
{
    return "camera " + CameraText() + "\n";
}

struct Pixel
{
    double x = 0.0;
    double y = 0.0;
};

Pixel PixelOf(const Vec3d& world)
{
    Vec2d screen;
    EXPECT_TRUE(TestCamera().WorldToScreen(world, screen));
    return Pixel{screen.x * kWidth, screen.y * kHeight};
}

std::string MoveLine(const Pixel& p)
{
    std::ostringstream line;
    line.precision(17);
    line << "move " << p.x << " " << p.y << "\n";
    return line.str();
}

// The distance of p from the ray through pixel.
double OffRay(const Vec3d& p, const Pixel& pixel)
{
    Vec3d origin;
    Vec3d direction;
    TestCamera().ScreenToRay(pixel.x / kWidth, pixel.y / kHeight, origin, direction);
    const Vec3d d = p - origin;
    return (d - direction * d.Dot(direction)).Length();
}

// Pixels that differ between a and b inside the square of half-side half around (x, y).
int ChangedPixels(const Image& a, const Image& b, int x, int y, int half)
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

Saved ReadProject(const std::string& path)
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
Vec3d CurveBetween(const std::string& path, int i)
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

TEST_F(WindowScript, PlainDragKeepsTheEyeDistanceOnTheCursorRay)
{
    const int index = 1;
    const Vec3d before = m_before.paths[0][index];
    const Pixel to{PixelOf(before).x + 60.0, PixelOf(before).y - 35.5};
    const Saved after = Drag(index, to, false);
    ASSERT_TRUE(after.loaded) << after.error;
    const Vec3d p = after.paths.at(0).at(index);
    const double eyeDistance = (before - kEye).Length();
    EXPECT_LT(OffRay(p, to), kOnRay * eyeDistance);
    EXPECT_NEAR((p - kEye).Length(), eyeDistance, kOnRay * eyeDistance);
    for (int i : {0, 2, 3})
        EXPECT_EQ((after.paths[0][i] - m_before.paths[0][i]).Length(), 0.0) << "point " << i;
}

TEST_F(WindowScript, SphereDragKeepsTheDistanceFromThePlanetCentre)
{
    const int index = 2;
    const Vec3d before = m_before.paths[0][index];
    const Pixel to{PixelOf(before).x - 45.0, PixelOf(before).y + 50.0};
    const Saved after = Drag(index, to, true);
    ASSERT_TRUE(after.loaded) << after.error;
    const Vec3d p = after.paths.at(0).at(index);
    EXPECT_LT(OffRay(p, to), kOnRay * (before - kEye).Length());
    EXPECT_NEAR(p.Length(), before.Length(), kOnRay * before.Length());
    // Not the plain drag: that would keep the eye distance instead.
    EXPECT_GT(std::fabs((p - kEye).Length() - (before - kEye).Length()), 100.0);
}

TEST_F(WindowScript, CtrlClickOnTheCurveInsertsAndOnAPointDeletes)
{
    const Pixel onCurve = PixelOf(CurveBetween(Project(), 1));
    const std::string click = "key-down ctrl\npress left\nrelease left\nkey-up ctrl\n";
    ProcessResult run = ViewProject(MoveLine(onCurve) + "wait-frames 2\n" + click + "save-as " +
                                    m_folder.Path("inserted.qzp") + "\n");
    ASSERT_EQ(run.status, 0) << run.err;
    const Saved inserted = ReadProject(m_folder.Path("inserted.qzp"));
    ASSERT_TRUE(inserted.loaded) << inserted.error;
    ASSERT_EQ(inserted.paths.at(0).size(), 5u);
    // The new point sits between points 1 and 2, on the curve under the cursor.
    EXPECT_LT(OffRay(inserted.paths[0][2], onCurve), 1e-3 * (kTarget - kEye).Length());
    EXPECT_EQ((inserted.paths[0][3] - m_before.paths[0][2]).Length(), 0.0);

    // Ctrl-click on point 2 of the five: it goes, and the four left are the original ones.
    const Pixel onPoint = PixelOf(inserted.paths[0][2]);
    std::vector<std::string> extra{m_folder.Path("inserted.qzp")};
    run = View(MoveLine(onPoint) + "wait-frames 2\n" + click + "save-as " +
                   m_folder.Path("deleted.qzp") + "\n",
               extra);
    ASSERT_EQ(run.status, 0) << run.err;
    const Saved deleted = ReadProject(m_folder.Path("deleted.qzp"));
    ASSERT_TRUE(deleted.loaded) << deleted.error;
    ASSERT_EQ(deleted.paths.at(0).size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ((deleted.paths[0][i] - m_before.paths[0][i]).Length(), 0.0) << "point " << i;
}

TEST_F(WindowScript, PanelPointCountResamplesTheCurve)
{
    const ProcessResult run =
        ViewProject("param \"Num Points\" 9\nsave-as " + m_folder.Path("out.qzp") + "\n");
    ASSERT_EQ(run.status, 0) << run.err;
    const Saved after = ReadProject(m_folder.Path("out.qzp"));
    ASSERT_TRUE(after.loaded) << after.error;
    ASSERT_EQ(after.paths.at(0).size(), 9u);
    // The start stays, to the rounding of points stored in object space and read back in world
    // space, far from the world origin.
    EXPECT_LT((after.paths[0][0] - m_before.paths[0][0]).Length(), kTransformRounding * kRadius);
    // Equal arc-length spacing: the chords of a smooth curve at nine points are nearly equal.
    std::vector<double> chords;
    for (int i = 0; i + 1 < 9; ++i)
        chords.push_back((after.paths[0][i + 1] - after.paths[0][i]).Length());
    const auto [shortest, longest] = std::minmax_element(chords.begin(), chords.end());
    EXPECT_LT(*longest / *shortest, 1.1);
    // A value outside the parameter's range is refused with a message, as the panel would.
    const ProcessResult refused = ViewProject("param \"Num Points\" 65\n");
    EXPECT_EQ(refused.status, 0);
    EXPECT_NE(refused.err.find("\"Num Points\" takes values from 4"), std::string::npos)
        << refused.err;
}

TEST_F(WindowScript, UndoAndRedoRestoreTheRecordsByteForByte)
{
    const Vec3d p = m_before.paths[0][1];
    const Pixel from = PixelOf(p);
    const Pixel to{from.x + 80.0, from.y + 20.0};
    const std::string ctrl = "key-down ctrl\n";
    const std::string script =
        "save-as " + m_folder.Path("start.qzp") + "\n" + MoveLine(from) + "wait-frames 2\n" +
        "press left\n" + MoveLine(to) + "release left\n" + "save-as " +
        m_folder.Path("dragged.qzp") + "\n" + ctrl + "key s\nkey-up ctrl\n" + // Ctrl+S: same file
        "param \"Num Points\" 7\n" + "save-as " + m_folder.Path("resampled.qzp") + "\n" + ctrl +
        "key z\nkey z\nkey-up ctrl\nsave-as " + m_folder.Path("undone.qzp") + "\n" + ctrl +
        "key-down shift\nkey z\nkey-up shift\nkey-up ctrl\nsave-as " + m_folder.Path("redone.qzp") +
        "\n";
    const ProcessResult run = ViewProject(script);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string start = ReadWholeFile(m_folder.Path("start.qzp"));
    ASSERT_FALSE(start.empty());
    EXPECT_NE(ReadWholeFile(m_folder.Path("dragged.qzp")), start);
    EXPECT_EQ(ReadWholeFile(m_folder.Path("undone.qzp")), start);
    EXPECT_EQ(ReadWholeFile(m_folder.Path("redone.qzp")),
              ReadWholeFile(m_folder.Path("dragged.qzp")));
    EXPECT_NE(ReadWholeFile(m_folder.Path("resampled.qzp")),
              ReadWholeFile(m_folder.Path("dragged.qzp")));
}

TEST_F(WindowScript, NewPathToolMakesAPathByADragOnTheGlobe)
{
    // Two places on the globe in the view, and the surface points under them.
    const Pixel a{560.0, 420.0};
    const Pixel b{880.0, 250.0};
    const auto surface = [](const Pixel& pixel) {
        Vec3d origin, direction;
        TestCamera().ScreenToRay(pixel.x / kWidth, pixel.y / kHeight, origin, direction);
        const double t0 = -direction.Dot(origin);
        const double excess = kRadius * kRadius - (origin + direction * t0).LengthSquared();
        EXPECT_GT(excess, 0.0);
        return origin + direction * (t0 - std::sqrt(excess));
    };
    const ProcessResult run =
        View("key n\n" + MoveLine(a) + "press left\n" + MoveLine(Pixel{700.0, 330.0}) +
                 MoveLine(b) + "release left\nsave-as " + m_folder.Path("made.qzp") + "\n",
             {});
    ASSERT_EQ(run.status, 0) << run.err;
    const Saved made = ReadProject(m_folder.Path("made.qzp"));
    ASSERT_TRUE(made.loaded) << made.error;
    ASSERT_EQ(made.paths.size(), 1u);
    const std::vector<Vec3d>& points = made.paths[0];
    ASSERT_GE(points.size(), 2u);
    EXPECT_LT((points.front() - surface(a)).Length(), kOnSurface * kRadius);
    EXPECT_LT((points.back() - surface(b)).Length(), kOnSurface * kRadius);
}

TEST_F(WindowScript, HoverOverAPointChangesTheOverlay)
{
    const Pixel point = PixelOf(m_before.paths[0][2]);
    const ProcessResult run = ViewProject(MoveLine(Pixel{point.x + 150.0, point.y + 120.0}) +
                                          "wait-frames 2\nscreenshot " + m_folder.Path("away.png") +
                                          "\n" + MoveLine(point) + "wait-frames 2\nscreenshot " +
                                          m_folder.Path("over.png") + "\n");
    ASSERT_EQ(run.status, 0) << run.err;
    const Image away = ReadPng(m_folder.Path("away.png"));
    const Image over = ReadPng(m_folder.Path("over.png"));
    ASSERT_EQ(away.width, kWidth);
    ASSERT_EQ(away.height, kHeight);
    ASSERT_EQ(over.width, kWidth);
    const int x = static_cast<int>(point.x);
    const int y = static_cast<int>(point.y);
    EXPECT_GT(ChangedPixels(away, over, x, y, 12), 20); // the move cursor appears at the point
    // Away from the point and the panel's hover line, the frames agree.
    EXPECT_EQ(ChangedPixels(away, over, kWidth - 60, 60, 40), 0);
}

// Pixels of the default "Curve Color", pure red, right of the panel.
int CurvePixels(const Image& image)
{
    int count = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = static_cast<int>(kPanelRight); x < image.width; ++x) {
            const unsigned char* p = image.At(x, y);
            if (p[0] >= 250 && p[1] <= 5 && p[2] <= 5)
                ++count;
        }
    return count;
}

// The flight section's play button below the parameters: once pressed, the camera follows the
// path (the view changes while the path stays in it) and the button offers to pause.
TEST_F(WindowScript, PlayFliesTheCameraAlongTheSelectedPath)
{
    const std::string script = "wait-frames 2\nscreenshot " + m_folder.Path("still.png") +
                               "\nmove 33 561\nwait-frames 1\npress left\nwait-frames 1\n"
                               "release left\nwait-frames 30\nscreenshot " +
                               m_folder.Path("flying.png") + "\n";
    const ProcessResult run = ViewProject(script);
    ASSERT_EQ(run.status, 0) << run.err;
    const Image still = ReadPng(m_folder.Path("still.png"));
    const Image flying = ReadPng(m_folder.Path("flying.png"));
    ASSERT_EQ(flying.width, kWidth);
    EXPECT_GT(ChangedPixels(still, flying, (kWidth + static_cast<int>(kPanelRight)) / 2,
                            kHeight / 2, 200),
              1000);
    EXPECT_GT(CurvePixels(flying), 0);
}

// A path one metre long, a metre above the ground, framed with F: the planet behind it has
// clipping planes of its own, so the path's planes can hug the path.
TEST_F(WindowScript, FramedMetreLongPathShowsOverThePlanet)
{
    const ProcessResult made =
        RunOnDisplay({QZHOST_PATH, "new", "--points",
                      m_folder.Write("tiny.txt", "6371001 0 0\n6371001 0.3 0.05\n"
                                                 "6371001 0.6 -0.05\n6371001 1 0\n"),
                      "-o", m_folder.Path("tiny.qzp")},
                     m_server.Display(), m_folder);
    ASSERT_EQ(made.status, 0) << made.err;
    const ProcessResult run =
        View("key f\nwait-frames 2\nscreenshot " + m_folder.Path("tiny.png") +
                 "\nkey v\nscreenshot " + m_folder.Path("tiny-wire.png") + "\n",
             {m_folder.Path("tiny.qzp")});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* name : {"tiny.png", "tiny-wire.png"}) {
        SCOPED_TRACE(name);
        const Image image = ReadPng(m_folder.Path(name));
        ASSERT_EQ(image.width, kWidth);
        // Framed, the path spans a good part of the view's width.
        EXPECT_GT(CurvePixels(image), 200);
    }
}

TEST_F(WindowScript, UnreadableProjectOpensNothingAndFailedSaveKeepsTheFile)
{
    const std::string bad = m_folder.Write("bad.qzp", "not a project at all");
    const std::string target = m_folder.Write("kept.qzp", "old");
    std::filesystem::create_directories(m_folder.Path("locked"));
    const ProcessResult run =
        View("screenshot " + m_folder.Path("shown.png") + "\nsave-as " +
                 m_folder.Path("none/x.qzp") + "\nsave-as " + m_folder.Path("locked") + "\n",
             {bad});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find(bad), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("not saved"), std::string::npos) << run.err;
    EXPECT_EQ(ReadPng(m_folder.Path("shown.png")).width, kWidth);
    EXPECT_FALSE(std::filesystem::exists(m_folder.Path("none")));
    EXPECT_TRUE(std::filesystem::is_directory(m_folder.Path("locked")));
    EXPECT_EQ(ReadWholeFile(target), "old");
}

TEST_F(WindowScript, ScriptErrorsNameTheLine)
{
    const ProcessResult run = ViewProject("wait-frames 2\npress sideways\n");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("script.txt:3: 'sideways' is not a mouse button"), std::string::npos)
        << run.err;
}
// Whole pixels as xdotool moves the pointer to them.
std::vector<std::string> PointerAt(const Pixel& p)
{
    return {"mousemove", "--window", "%1", std::to_string(static_cast<int>(std::lround(p.x))),
            std::to_string(static_cast<int>(std::lround(p.y)))};
}

// Real X input: xdotool finds the interactive window by its title, moves the pointer, presses
// buttons and keys through the XTEST extension; the window saves on Ctrl+S and quits on Ctrl+Q.
TEST_F(WindowScript, RealXInputReachesTheObject)
{
    constexpr int kSaveWaitMillis = 60000; // bound on the wait for the saved file
    constexpr int kXdotoolMillis = 60000;  // bound on finding the window and sending the input
    const std::string original = ReadWholeFile(Project());
    const pid_t window = Spawn(
        {QZHOST_PATH, "view", Project(), "--size",
         std::to_string(kWidth) + "x" + std::to_string(kHeight), "--camera", CameraText()},
        EnvironmentWith(m_server.Display()), m_folder.Path("view.out"), m_folder.Path("view.err"));
    ASSERT_GT(window, 0);

    const Pixel onCurve = PixelOf(CurveBetween(Project(), 2));
    const Pixel from = PixelOf(m_before.paths[0][1]);
    const Pixel to{from.x + 70.0, from.y - 40.0};
    std::vector<std::string> input{"xdotool",           "search",      "--sync", "--name",
                                   "path.qzp - qzhost", "windowfocus", "--sync", "%1"};
    for (const auto& step : {PointerAt(onCurve),
                             {"keydown", "ctrl", "click", "1", "keyup", "ctrl"},
                             PointerAt(from),
                             {"mousedown", "1"},
                             PointerAt(Pixel{0.5 * (from.x + to.x), 0.5 * (from.y + to.y)}),
                             PointerAt(to),
                             {"mouseup", "1", "key", "ctrl+s"}})
        input.insert(input.end(), step.begin(), step.end());
    const ProcessResult sent = RunOnDisplay(input, m_server.Display(), m_folder, kXdotoolMillis);
    EXPECT_EQ(sent.status, 0) << sent.err;

    std::string saved = original;
    int status = 0;
    bool ended = false;
    for (int waited = 0; saved == original && !ended && waited < kSaveWaitMillis; waited += 50) {
        usleep(50000);
        saved = ReadWholeFile(Project());
        ended = waitpid(window, &status, WNOHANG) == window;
    }
    ASSERT_FALSE(ended) << "the window ended early: " << ReadWholeFile(m_folder.Path("view.err"));
    RunOnDisplay(
        {"xdotool", "search", "--name", "path.qzp - qzhost", "windowfocus", "%1", "key", "ctrl+q"},
        m_server.Display(), m_folder);
    EXPECT_EQ(WaitBounded(window, kProcessMillis), 0) << ReadWholeFile(m_folder.Path("view.err"));
    ASSERT_NE(saved, original) << "nothing was saved: " << ReadWholeFile(m_folder.Path("view.err"));

    const Saved after = ReadProject(Project());
    ASSERT_TRUE(after.loaded) << after.error;
    ASSERT_EQ(after.paths.at(0).size(), 5u); // the Ctrl-click inserted a point
    const Pixel landed{std::lround(to.x) * 1.0, std::lround(to.y) * 1.0};
    const Vec3d p = after.paths[0][1];
    const double eyeDistance = (m_before.paths[0][1] - kEye).Length();
    EXPECT_LT(OffRay(p, landed), kOnRay * eyeDistance);
    EXPECT_NEAR((p - kEye).Length(), eyeDistance, kOnRay * eyeDistance);
}
// Pixels of the below-ground mark's amber (255, 217, 0) right of the panel.
int BelowGroundPixels(const Image& image)
{
    int count = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = static_cast<int>(kPanelRight); x < image.width; ++x) {
            const unsigned char* p = image.At(x, y);
            if (p[0] >= 250 && p[1] >= 205 && p[1] <= 230 && p[2] <= 10)
                ++count;
        }
    return count;
}

// A 20 km path along the equator that dips 600 m under the sphere in its middle is marked there;
// the same path lifted 1 km, wholly above the ground, is not.
TEST_F(WindowScript, PartsOfAPathBelowTheGroundAreMarked)
{
    const double heights[] = {300.0, 150.0, -400.0, -600.0, -100.0, 200.0, 400.0, 300.0};
    for (const double lift : {0.0, 1000.0}) {
        SCOPED_TRACE(lift);
        std::string points;
        for (int i = 0; i < 8; ++i) {
            const double a = 0.18 * i / 7 * 3.14159265358979323846 / 180.0;
            const double r = 6371000.0 + heights[i] + lift;
            points +=
                std::to_string(r * std::cos(a)) + " " + std::to_string(r * std::sin(a)) + " 0\n";
        }
        const ProcessResult made =
            RunOnDisplay({QZHOST_PATH, "new", "--points", m_folder.Write("dip.txt", points), "-o",
                          m_folder.Path("dip.qzp")},
                         m_server.Display(), m_folder);
        ASSERT_EQ(made.status, 0) << made.err;
        const ProcessResult run =
            View("key f\nwait-frames 2\nscreenshot " + m_folder.Path("dip.png") + "\n",
                 {m_folder.Path("dip.qzp")});
        ASSERT_EQ(run.status, 0) << run.err;
        const Image image = ReadPng(m_folder.Path("dip.png"));
        if (lift == 0.0) {
            EXPECT_GT(BelowGroundPixels(image), 100);
        } else {
            EXPECT_EQ(BelowGroundPixels(image), 0);
        }
    }
}
} // namespace
