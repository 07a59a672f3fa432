// The panel and keys of qzhost view, driven by scripts as a user drives them: clicks on the
// panel's fields, typed text, Tab, Enter and Escape, clicks in the view. The places of the
// fields are those of the panel at its default width in the fixture's window, the panel scrolled
// to its top or (where said) to its end; the saved projects show what each edit did.

#include "WindowScript.h"

namespace {
using namespace windowtest;

// Panel places, screen coordinates, with the panel at its top.
const Pixel kNumPointsField{235.0, 364.0};
const Pixel kGroundOffsetField{235.0, 479.0};
// With the panel scrolled to its end: the header of the point editor, and once it is open
// (scrolled to the end again) its fields.
const Pixel kPointHeader{100.0, 507.0};
const Pixel kPointIndexField{235.0, 347.0};
const Pixel kLatitudeField{235.0, 370.0};
const Pixel kHeightField{235.0, 427.0};
const Pixel kYField{235.0, 483.0};
const std::string kScrollPanelToEnd = "move 150 300\nwait-frames 1\nscroll -30\nwait-frames 2\n";
const Pixel kAway{700.0, 520.0}; // in the view, away from the path

constexpr double kMoveRounding = 1e-6;  // metres: a typed position reached by the moving drag
constexpr double kAngleRounding = 1e-9; // degrees

std::string Click(const Pixel& p)
{
    return MoveLine(p) + "wait-frames 1\npress left\nwait-frames 1\nrelease left\nwait-frames 1\n";
}

std::string SaveLine(const TestFolder& folder, const std::string& name)
{
    return "save-as " + folder.Path(name) + "\n";
}

// The value of a number parameter of an object of a project (the first by default).
double ParameterOf(const std::string& path, const std::string& name, std::size_t object = 0)
{
    HostSession session;
    std::string error;
    if (!session.LoadModule(QZ_MODULE_PATH, error) || !session.LoadProject(path, error) ||
        session.Objects().size() <= object) {
        ADD_FAILURE() << path << ": " << error;
        return 0.0;
    }
    const Param& param = RequireParam(*session.Objects()[object], name);
    return param.Type() == ParamType::Int ? param.GetInt() : param.GetDouble();
}

double Latitude(const Vec3d& p)
{
    return std::asin(p.z / p.Length()) * 180.0 / M_PI;
}
double Longitude(const Vec3d& p)
{
    return std::atan2(p.y, p.x) * 180.0 / M_PI;
}

// Leaving a field by Tab or by a press in the view keeps what was typed, one history step each,
// the field's before the press's own (a drag that the press starts is a step of its own);
// Escape gives the field its value back; a count out of range is clamped and said.
TEST_F(WindowScript, TypedValuesAreKeptWhenTheFieldIsLeft)
{
    const Pixel from = PixelOf(m_before.paths[0][1]);
    const std::string undo = "key-down ctrl\nkey z\nkey-up ctrl\n";
    const std::string script =
        Click(kGroundOffsetField) + "type 777\nkey tab\nwait-frames 1\n" +
        SaveLine(m_folder, "tab.qzp") + Click(kGroundOffsetField) + "type 555\nwait-frames 1\n" +
        MoveLine(from) + "wait-frames 1\npress left\n" + MoveLine(Pixel{from.x + 50, from.y}) +
        "release left\n" + SaveLine(m_folder, "drag.qzp") + Click(kGroundOffsetField) +
        "type 999\nkey escape\nwait-frames 1\n" + SaveLine(m_folder, "escape.qzp") + undo +
        SaveLine(m_folder, "undo1.qzp") + undo + SaveLine(m_folder, "undo2.qzp") +
        Click(kGroundOffsetField) + "type 321\n" + Click(kNumPointsField) +
        SaveLine(m_folder, "above.qzp") + "type 100\nkey enter\nwait-frames 1\n" +
        SaveLine(m_folder, "count.qzp");
    const ProcessResult run = ViewProject(script);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ParameterOf(m_folder.Path("tab.qzp"), "Ground Offset"), 777.0);
    EXPECT_EQ(ParameterOf(m_folder.Path("drag.qzp"), "Ground Offset"), 555.0);
    EXPECT_NE(ReadProject(m_folder.Path("drag.qzp")).paths.at(0), m_before.paths[0]);
    EXPECT_EQ(ParameterOf(m_folder.Path("escape.qzp"), "Ground Offset"), 555.0);
    EXPECT_EQ(ParameterOf(m_folder.Path("undo1.qzp"), "Ground Offset"), 555.0);
    EXPECT_EQ(ReadProject(m_folder.Path("undo1.qzp")).paths.at(0), m_before.paths[0]);
    EXPECT_EQ(ParameterOf(m_folder.Path("undo2.qzp"), "Ground Offset"), 777.0);
    // Leaving a field for one above it (which the panel meets first) keeps the typed value too.
    EXPECT_EQ(ParameterOf(m_folder.Path("above.qzp"), "Ground Offset"), 321.0);
    EXPECT_EQ(ReadProject(m_folder.Path("count.qzp")).paths.at(0).size(), 64u);
    EXPECT_NE(run.out.find("Num Points: 100 is above 64; set to 64"), std::string::npos) << run.out;
}

// A click on another path in the list leaves the field as well: the value goes to the path it
// was typed for.
TEST_F(WindowScript, ValueTypedForOnePathStaysWithIt)
{
    const Pixel duplicate{50.0, 334.0};
    const Pixel firstInList{60.0, 185.0};
    const ProcessResult run =
        ViewProject(Click(duplicate) + Click(kGroundOffsetField) + "type 42\n" +
                    Click(firstInList) + SaveLine(m_folder, "two.qzp"));
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(ReadProject(m_folder.Path("two.qzp")).paths.size(), 2u);
    EXPECT_EQ(ParameterOf(m_folder.Path("two.qzp"), "Ground Offset", 0), 0.0);
    EXPECT_EQ(ParameterOf(m_folder.Path("two.qzp"), "Ground Offset", 1), 42.0);
}

// A typed height moves the point straight up; a typed latitude moves it along its meridian at
// its height; each is one step, undone byte for byte, and no other point moves.
TEST_F(WindowScript, TypedPositionMovesThePointAsOneEdit)
{
    const int index = 2;
    const std::string script =
        kScrollPanelToEnd + Click(kPointHeader) + kScrollPanelToEnd + Click(kPointIndexField) +
        "type 2\nkey enter\nwait-frames 1\n" + Click(kLatitudeField) +
        "type 5\nkey escape\nwait-frames 1\n" + SaveLine(m_folder, "escaped.qzp") +
        Click(kHeightField) + "type 5000\nkey enter\nwait-frames 1\n" +
        SaveLine(m_folder, "height.qzp") + Click(kLatitudeField) +
        "type 0.5\nkey tab\nwait-frames 1\nkey escape\n" + SaveLine(m_folder, "latitude.qzp") +
        Click(kHeightField) + "type 77\nkey escape\nwait-frames 1\n" +
        "key-down ctrl\nkey z\nkey-up ctrl\n" + SaveLine(m_folder, "undone.qzp");
    const ProcessResult run = ViewProject(script);
    ASSERT_EQ(run.status, 0) << run.err;
    const Vec3d before = m_before.paths[0][index];
    // Escape in a field that shows its value rounded (this latitude) moves nothing.
    EXPECT_EQ(ReadProject(m_folder.Path("escaped.qzp")).paths.at(0), m_before.paths[0]);
    const Saved height = ReadProject(m_folder.Path("height.qzp"));
    ASSERT_TRUE(height.loaded) << height.error;
    const Vec3d raised = height.paths.at(0).at(index);
    EXPECT_NEAR(raised.Length(), kRadius + 5000.0, kMoveRounding * 10.0);
    EXPECT_NEAR(Latitude(raised), Latitude(before), kAngleRounding);
    EXPECT_NEAR(Longitude(raised), Longitude(before), kAngleRounding);
    const Saved latitude = ReadProject(m_folder.Path("latitude.qzp"));
    ASSERT_TRUE(latitude.loaded) << latitude.error;
    const Vec3d moved = latitude.paths.at(0).at(index);
    EXPECT_NEAR(Latitude(moved), 0.5, kAngleRounding);
    EXPECT_NEAR(Longitude(moved), Longitude(before), kAngleRounding);
    EXPECT_NEAR(moved.Length(), kRadius + 5000.0, kMoveRounding * 10.0);
    for (int i : {0, 1, 3})
        EXPECT_EQ(latitude.paths[0][i], m_before.paths[0][i]) << "point " << i;
    // Escape in the height field moved nothing: the undo takes back the latitude.
    // Escape in the height field moved nothing either: the undo takes back the latitude.
    EXPECT_EQ(ReadWholeFile(m_folder.Path("undone.qzp")),
              ReadWholeFile(m_folder.Path("height.qzp")));
}

// A point that another one hides where the typed move's first view shows it: the module's drag
// would take the other point, so the move is made from another side. Point 1 lies halfway between
// point 0 and that first view's eye (beside the move's middle, away from the planet, at twice the
// move's length), found by hand for the move of point 0 by 40 km along y.
TEST_F(WindowScript, TypedPositionReachesAPointHiddenBehindAnother)
{
    const ProcessResult made =
        RunOnDisplay({QZHOST_PATH, "new", "--points",
                      m_folder.Write("hidden.txt", "6372000 -150000 0\n6412000 -140000 0\n"
                                                   "6372000 50000 -40000\n6372000 150000 0\n"),
                      "-o", m_folder.Path("hidden.qzp")},
                     m_server.Display(), m_folder);
    ASSERT_EQ(made.status, 0) << made.err;
    const Saved before = ReadProject(m_folder.Path("hidden.qzp"));
    ASSERT_TRUE(before.loaded) << before.error;
    const ProcessResult run =
        View(kScrollPanelToEnd + Click(kPointHeader) + kScrollPanelToEnd + Click(kYField) +
                 "type -110000\nkey enter\nwait-frames 1\n" + SaveLine(m_folder, "moved.qzp"),
             {m_folder.Path("hidden.qzp")});
    ASSERT_EQ(run.status, 0) << run.err;
    const Saved moved = ReadProject(m_folder.Path("moved.qzp"));
    ASSERT_TRUE(moved.loaded) << moved.error;
    const Vec3d p = moved.paths.at(0).at(0);
    EXPECT_LT((p - Vec3d(6372000.0, -110000.0, 0.0)).Length(), kMoveRounding) << run.err;
    for (int i : {1, 2, 3})
        EXPECT_EQ(moved.paths[0][i], before.paths[0][i]) << "point " << i;
}

// Escape during a drag puts the point back with no history step; during a creation drag (which
// shows the line it will make) it makes no path.
TEST_F(WindowScript, EscapeCancelsTheDragAndTheNewPath)
{
    const Pixel from = PixelOf(m_before.paths[0][1]);
    const Pixel a{450.0, 480.0};
    const Pixel b{850.0, 500.0};
    const std::string script =
        SaveLine(m_folder, "start.qzp") + MoveLine(from) + "wait-frames 2\npress left\n" +
        MoveLine(Pixel{from.x + 60.0, from.y + 30.0}) + "key escape\nrelease left\n" +
        SaveLine(m_folder, "dragged.qzp") + "key-down ctrl\nkey z\nkey-up ctrl\n" + "key n\n" +
        MoveLine(a) + "screenshot " + m_folder.Path("before.png") + "\npress left\n" + MoveLine(b) +
        "wait-frames 1\nscreenshot " + m_folder.Path("creating.png") +
        "\nkey escape\nrelease left\n" + SaveLine(m_folder, "created.qzp");
    const ProcessResult run = ViewProject(script);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadWholeFile(m_folder.Path("dragged.qzp")),
              ReadWholeFile(m_folder.Path("start.qzp")));
    EXPECT_NE(run.out.find("nothing to undo"), std::string::npos) << run.out;
    EXPECT_EQ(ReadProject(m_folder.Path("created.qzp")).paths.size(), 1u);
    // The line from the press to the cursor, in the curve's red, halfway between them.
    const Image before = ReadPng(m_folder.Path("before.png"));
    const Image creating = ReadPng(m_folder.Path("creating.png"));
    const int x = static_cast<int>(0.5 * (a.x + b.x));
    const int y = static_cast<int>(0.5 * (a.y + b.y));
    EXPECT_GT(ChangedPixels(before, creating, x, y, 3), 0);
    const unsigned char* p = creating.At(x, static_cast<int>(std::lround(0.5 * (a.y + b.y))));
    EXPECT_GT(p[0], 200) << "no red line where the new path will run";
}

// The right and the middle button orbit, and so does Alt with the left one; none of them moves
// the point they start on.
TEST_F(WindowScript, RightMiddleAndAltLeftOrbit)
{
    const Pixel on = PixelOf(m_before.paths[0][1]);
    struct Case
    {
        const char* name;
        std::string press;
        std::string release;
    };
    const Case cases[] = {
        {"right", "press right\n", "release right\n"},
        {"middle", "press middle\n", "release middle\n"},
        {"alt-left", "key-down alt\npress left\n", "release left\nkey-up alt\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string shot = m_folder.Path(std::string(c.name) + ".png");
        const std::string still = m_folder.Path("still.png");
        const ProcessResult run = ViewProject(
            MoveLine(on) + "wait-frames 2\nscreenshot " + still + "\n" + c.press +
            MoveLine(Pixel{on.x + 80.0, on.y + 20.0}) + c.release + "wait-frames 1\nscreenshot " +
            shot + "\n" + SaveLine(m_folder, "orbited.qzp"));
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(ReadProject(m_folder.Path("orbited.qzp")).paths.at(0), m_before.paths[0]);
        EXPECT_GT(ChangedPixels(ReadPng(still), ReadPng(shot), 700, 300, 250), 1000);
    }
}

// Ctrl+click on a point of a four-point path removes nothing and says why; on six points the
// selected range closes over the point removed; Delete of the path says how to get it back.
TEST_F(WindowScript, RefusedDeletionSaysWhyAndTheRangeFollowsADeletion)
{
    const std::string ctrlClick = "key-down ctrl\npress left\nrelease left\nkey-up ctrl\n";
    ProcessResult run = ViewProject(MoveLine(PixelOf(m_before.paths[0][1])) + "wait-frames 2\n" +
                                    ctrlClick + SaveLine(m_folder, "four.qzp") +
                                    "param \"Num Points\" 6\nparam \"Select Range High\" 4\n"
                                    "param \"Select Range Low\" 2\n" +
                                    SaveLine(m_folder, "six.qzp"));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("a path keeps at least 4 points"), std::string::npos) << run.out;
    EXPECT_EQ(ReadProject(m_folder.Path("four.qzp")).paths.at(0).size(), 4u);

    const Saved six = ReadProject(m_folder.Path("six.qzp"));
    ASSERT_EQ(six.paths.at(0).size(), 6u);
    run =
        View(MoveLine(PixelOf(six.paths[0][1])) + "wait-frames 2\n" + ctrlClick +
                 SaveLine(m_folder, "five.qzp") + "key delete\n" + SaveLine(m_folder, "none.qzp") +
                 "key-down ctrl\nkey z\nkey-up ctrl\n" + SaveLine(m_folder, "back.qzp"),
             {m_folder.Path("six.qzp")});
    ASSERT_EQ(run.status, 0) << run.err;
    const Saved five = ReadProject(m_folder.Path("five.qzp"));
    ASSERT_EQ(five.paths.at(0).size(), 5u);
    EXPECT_EQ(five.paths[0][1], six.paths[0][2]); // point 1 went
    EXPECT_EQ(ParameterOf(m_folder.Path("five.qzp"), "Select Range Low"), 1.0);
    EXPECT_EQ(ParameterOf(m_folder.Path("five.qzp"), "Select Range High"), 3.0);
    EXPECT_NE(run.out.find("Ctrl+Z brings it back"), std::string::npos) << run.out;
    EXPECT_TRUE(ReadProject(m_folder.Path("none.qzp")).paths.empty());
    EXPECT_EQ(ReadWholeFile(m_folder.Path("back.qzp")), ReadWholeFile(m_folder.Path("five.qzp")));
}

// Yellow-ish marks of the selected range (points 1 and 2) in the wire view, none at point 0.
int MarkPixels(const Image& image, const Pixel& at)
{
    int count = 0;
    for (int y = static_cast<int>(at.y) - 6; y <= static_cast<int>(at.y) + 6; ++y)
        for (int x = static_cast<int>(at.x) - 6; x <= static_cast<int>(at.x) + 6; ++x) {
            const unsigned char* p = image.At(x, y);
            if (p[0] > 200 && p[1] > 170 && p[2] < 80)
                ++count;
        }
    return count;
}

TEST_F(WindowScript, WireViewMarksTheSelectedRange)
{
    const std::string shot = m_folder.Path("wire.png");
    const ProcessResult run =
        ViewProject("param \"Select Range Low\" 1\nparam \"Select Range High\" 2\nkey v\n"
                    "move 700 560\nwait-frames 2\nscreenshot " +
                    shot + "\n");
    ASSERT_EQ(run.status, 0) << run.err;
    const Image image = ReadPng(shot);
    EXPECT_GT(MarkPixels(image, PixelOf(m_before.paths[0][1])), 20);
    EXPECT_GT(MarkPixels(image, PixelOf(m_before.paths[0][2])), 20);
    EXPECT_EQ(MarkPixels(image, PixelOf(m_before.paths[0][0])), 0);
    EXPECT_EQ(MarkPixels(image, PixelOf(m_before.paths[0][3])), 0);
}

// A message stays in the status bar until the next action: a press in the view where nothing
// is clears it.
TEST_F(WindowScript, StatusLineIsClearedByTheNextAction)
{
    const auto shot = [&](const char* name) {
        return "wait-frames 1\nscreenshot " + m_folder.Path(name) + "\n";
    };
    const ProcessResult run =
        ViewProject("move 700 80\n" + shot("plain.png") + "key-down ctrl\nkey z\nkey-up ctrl\n" +
                    shot("message.png") + "press left\nrelease left\n" + shot("cleared.png"));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("nothing to undo"), std::string::npos) << run.out;
    const Image plain = ReadPng(m_folder.Path("plain.png"));
    const int x = (kWidth + static_cast<int>(kPanelRight)) / 2;
    const int y = kHeight - 30; // the bar along the bottom of the view
    EXPECT_GT(ChangedPixels(plain, ReadPng(m_folder.Path("message.png")), x, y, 25), 50);
    EXPECT_EQ(ChangedPixels(plain, ReadPng(m_folder.Path("cleared.png")), x, y, 25), 0);
}

// Drop lines from points 50 km up to the ground below them in the textured view; G hides them.
TEST_F(WindowScript, DropLinesReachTheGround)
{
    const ProcessResult made =
        RunOnDisplay({QZHOST_PATH, "new", "--points",
                      m_folder.Write("high.txt", "6421000 -150000 0\n6421000 -50000 40000\n"
                                                 "6421000 50000 -40000\n6421000 150000 0\n"),
                      "-o", m_folder.Path("high.qzp")},
                     m_server.Display(), m_folder);
    ASSERT_EQ(made.status, 0) << made.err;
    const ProcessResult run =
        View("move 700 80\nwait-frames 1\nscreenshot " + m_folder.Path("lines.png") +
                 "\nkey g\nwait-frames 1\nscreenshot " + m_folder.Path("none.png") + "\n",
             {m_folder.Path("high.qzp")});
    ASSERT_EQ(run.status, 0) << run.err;
    const Image lines = ReadPng(m_folder.Path("lines.png"));
    const Image none = ReadPng(m_folder.Path("none.png"));
    // Halfway down each line, between the point and the ground straight below it.
    const Saved high = ReadProject(m_folder.Path("high.qzp"));
    ASSERT_TRUE(high.loaded) << high.error;
    for (const Vec3d& p : high.paths.at(0)) {
        const Pixel middle = PixelOf(p * ((kRadius + 25000.0) / p.Length()));
        SCOPED_TRACE(middle.x);
        EXPECT_GT(
            ChangedPixels(lines, none, static_cast<int>(middle.x), static_cast<int>(middle.y), 2),
            0);
    }
}

// F1 and ? show the list of actions over the view; Escape closes it again.
TEST_F(WindowScript, HelpOverlayOpensAndCloses)
{
    const auto shot = [&](const char* name) {
        return "wait-frames 1\nscreenshot " + m_folder.Path(name) + "\n";
    };
    const ProcessResult run = ViewProject("move 700 560\n" + shot("plain.png") + "key f1\n" +
                                          shot("f1.png") + "key escape\n" + shot("closed.png") +
                                          "key-down shift\nkey slash\n"
                                          "key-up shift\n" +
                                          shot("question.png"));
    ASSERT_EQ(run.status, 0) << run.err;
    const Image plain = ReadPng(m_folder.Path("plain.png"));
    const int x = kWidth / 2;
    const int y = kHeight / 2;
    EXPECT_GT(ChangedPixels(plain, ReadPng(m_folder.Path("f1.png")), x, y, 150), 5000);
    EXPECT_EQ(ChangedPixels(plain, ReadPng(m_folder.Path("closed.png")), x, y, 150), 0);
    EXPECT_GT(ChangedPixels(plain, ReadPng(m_folder.Path("question.png")), x, y, 150), 5000);
}

// Save as through the dialog: a typed name is taken in the project's folder (.qzp added); an
// existing file is replaced only when the save is confirmed again; Escape closes the dialog.
TEST_F(WindowScript, SaveAsDialogTakesATypedNameAndAsksBeforeReplacing)
{
    const std::string saveAs = "key-down ctrl\nkey-down shift\nkey s\nkey-up shift\nkey-up ctrl\n"
                               "wait-frames 2\n";
    ProcessResult run = ViewProject(saveAs + "type typed\nkey enter\nwait-frames 1\n" +
                                    "param \"Num Points\" 6\n" + saveAs +
                                    "type typed\nkey enter\nwait-frames 3\nkey escape\n"
                                    "wait-frames 1\nkey delete\n" +
                                    SaveLine(m_folder, "none.qzp"));
    ASSERT_EQ(run.status, 0) << run.err;
    const Saved typed = ReadProject(m_folder.Path("typed.qzp"));
    ASSERT_TRUE(typed.loaded) << typed.error;
    EXPECT_EQ(typed.paths.at(0).size(), 4u); // the second save waited for its confirmation
    // Escape closed the dialog although its name field had the keys: Delete reached the scene.
    EXPECT_TRUE(ReadProject(m_folder.Path("none.qzp")).paths.empty());

    run = View("param \"Num Points\" 8\n" + saveAs +
                   "type typed\nkey enter\nwait-frames 1\n"
                   "key enter\nwait-frames 1\n",
               {m_folder.Path("typed.qzp")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadProject(m_folder.Path("typed.qzp")).paths.at(0).size(), 8u);
}

// The panel's width as the user drags its edge, kept for the next run.
TEST_F(WindowScript, PanelWidthIsRemembered)
{
    const ProcessResult plain = ViewProject("wait-frames 2\n");
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_FALSE(std::filesystem::exists(m_folder.Path("settings/qzhost/view.conf")))
        << "a run that left the width as it was wrote the settings";
    const ProcessResult run =
        ViewProject("move 338 300\nwait-frames 1\npress left\nwait-frames 1\nmove 398 300\n"
                    "wait-frames 1\nmove 438 300\nwait-frames 1\nrelease left\nwait-frames 1\n");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string settings = ReadWholeFile(m_folder.Path("settings/qzhost/view.conf"));
    EXPECT_EQ(settings, "panel-width 430\n");
    const std::string shot = m_folder.Path("wide.png");
    const ProcessResult again = ViewProject("wait-frames 2\nscreenshot " + shot + "\n");
    ASSERT_EQ(again.status, 0) << again.err;
    // The panel's dark grey, not the globe's blue, where the default panel would end.
    const Image wide = ReadPng(shot);
    ASSERT_EQ(wide.width, kWidth);
    const unsigned char* p = wide.At(400, 300);
    EXPECT_LT(p[2], 60) << "the panel is not as wide as it was left";
}
} // namespace
