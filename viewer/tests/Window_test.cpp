// qzhost view driven by its scripted mode under a real X server: cursor moves, buttons and keys
// go through the window's GLFW callbacks; the tests read back the saved project and the
// screenshots and check them against the camera's own rays, computed here.

#include "OrbitCamera.h"
#include "WindowScript.h"

namespace {
using namespace windowtest;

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
    // A value outside the parameter's range is clamped to it and the status line says so; one
    // that is no number changes nothing and says why.
    const ProcessResult clamped =
        ViewProject("param \"Num Points\" 100\nsave-as " + m_folder.Path("clamped.qzp") +
                    "\nparam \"Num Points\" 9x\n");
    EXPECT_EQ(clamped.status, 0);
    EXPECT_NE(clamped.out.find("Num Points: 100 is above 64; set to 64"), std::string::npos)
        << clamped.out;
    EXPECT_NE(clamped.err.find("Num Points: \"9x\" is not a number"), std::string::npos)
        << clamped.err;
    EXPECT_EQ(ReadProject(m_folder.Path("clamped.qzp")).paths.at(0).size(), 64u);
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

// The flight section's play button below the parameters (the panel scrolled to its end, where
// the button's place is fixed): once pressed, the camera follows the path (the view changes
// while the path stays in it) and the button offers to pause.
TEST_F(WindowScript, PlayFliesTheCameraAlongTheSelectedPath)
{
    const std::string script = "wait-frames 2\nscreenshot " + m_folder.Path("still.png") +
                               "\nmove 150 300\nwait-frames 1\nscroll -30\nwait-frames 2\n"
                               "move 33 552\nwait-frames 1\npress left\nwait-frames 1\n"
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

// Real X input under a window manager: xdotool finds the interactive window by its title,
// moves the pointer, presses buttons and keys through the XTEST extension; openbox manages the
// window as on a desktop. A Ctrl-click inserts, a left drag moves point 1, a right drag orbits
// and a left drag then moves point 0 where the orbited view shows it; Ctrl+S saves, Ctrl+Q quits.
TEST_F(WindowScript, RealXInputUnderAWindowManager)
{
    constexpr int kSaveWaitMillis = 60000;   // bound on the wait for the saved file
    constexpr int kXdotoolMillis = 60000;    // bound on finding the window and sending the input
    constexpr double kOrbitPerPixel = 0.005; // radians per pixel of a right drag, as the window
    // Seconds after a press before the pointer moves on: the window manager holds the press
    // (to focus and raise the window) and replays it, and motion in that time reaches it, not
    // the window; a hand is never that fast.
    const char* const kPressSettle = "0.3";
    const WindowManager manager(m_folder, m_server.Display());
    ASSERT_TRUE(manager.Running()) << "openbox did not start: " << manager.Log();
    const std::string original = ReadWholeFile(Project());
    const pid_t window =
        Spawn({QZHOST_PATH, "view", Project(), "--size",
               std::to_string(kWidth) + "x" + std::to_string(kHeight), "--camera", CameraText()},
              EnvironmentWith(m_server.Display(), m_folder.Path("settings")),
              m_folder.Path("view.out"), m_folder.Path("view.err"));
    ASSERT_GT(window, 0);

    const Pixel onCurve = PixelOf(CurveBetween(Project(), 2));
    const Pixel from = PixelOf(m_before.paths[0][1]);
    const Pixel to{from.x + 70.0, from.y - 40.0};
    const Pixel orbitFrom{650.0, 520.0}; // the globe, away from the path
    const Pixel orbitTo{560.0, 490.0};
    // The view after the right drag, from the window's own orbit camera.
    OrbitCamera orbit;
    orbit.Place(kEye, kTarget, kTarget / kTarget.Length(), kFov);
    orbit.Orbit((orbitTo.x - orbitFrom.x) * kOrbitPerPixel,
                (orbitTo.y - orbitFrom.y) * kOrbitPerPixel);
    const Camera orbited = orbit.ViewCamera(kWidth, kHeight);
    Vec2d screen;
    ASSERT_TRUE(orbited.WorldToScreen(m_before.paths[0][0], screen));
    const Pixel second{std::round(screen.x * kWidth), std::round(screen.y * kHeight)};
    ASSERT_GT(std::hypot(second.x - PixelOf(m_before.paths[0][0]).x,
                         second.y - PixelOf(m_before.paths[0][0]).y),
              20.0)
        << "the orbit moves point 0 too little on the screen to tell the views apart";
    // Up the screen: the point rises from the ground at its eye distance (down the screen it
    // would sink below the ground, where the window keeps it from going).
    const Pixel secondTo{second.x - 50.0, second.y - 30.0};

    std::vector<std::string> input{"xdotool",           "search",         "--sync", "--name",
                                   "path.qzp - qzhost", "windowactivate", "--sync", "%1"};
    for (const auto& step : {PointerAt(onCurve),
                             {"keydown", "ctrl", "click", "1", "keyup", "ctrl"},
                             PointerAt(from),
                             {"mousedown", "1", "sleep", kPressSettle},
                             PointerAt(Pixel{0.5 * (from.x + to.x), 0.5 * (from.y + to.y)}),
                             PointerAt(to),
                             {"mouseup", "1"},
                             PointerAt(orbitFrom),
                             {"mousedown", "3", "sleep", kPressSettle},
                             PointerAt(Pixel{0.5 * (orbitFrom.x + orbitTo.x), orbitFrom.y}),
                             PointerAt(orbitTo),
                             {"mouseup", "3"},
                             PointerAt(second),
                             {"mousedown", "1", "sleep", kPressSettle},
                             PointerAt(secondTo),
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
    RunOnDisplay({"xdotool", "search", "--name", "path.qzp - qzhost", "windowactivate", "--sync",
                  "%1", "key", "ctrl+q"},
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
    // Point 0 moved on the orbited view's ray through the release, at its distance from the
    // orbited eye: the right drag orbited, and moved no point.
    const Vec3d q = after.paths[0][0];
    Vec3d origin;
    Vec3d direction;
    orbited.ScreenToRay(secondTo.x / kWidth, secondTo.y / kHeight, origin, direction);
    const double orbitedDistance = (m_before.paths[0][0] - origin).Length();
    const Vec3d d = q - origin;
    EXPECT_LT((d - direction * d.Dot(direction)).Length(), kOnRay * orbitedDistance)
        << "point 0 moved by " << (q - m_before.paths[0][0]).Length() << " m";
    EXPECT_NEAR(d.Length(), orbitedDistance, kOnRay * orbitedDistance);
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
