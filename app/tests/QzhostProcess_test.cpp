// The program run as a process, as a user runs it: exit status, standard output and error, and
// the files it leaves behind.

#include "CapturedRun.h"
#include "TestFolder.h"
#include "TestImage.h"
#include "VexaTypes.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {
using Json = nlohmann::json;

// The straight paths below run along y = 10 with points spaced evenly in x. A quadratic spline
// interpolating points that are linear in the chord-length parameter is that line itself, so
// the path is x = L t, y = 10, z = 0 with length L = the last x.
constexpr double kStraightLength = 30.0;     // StraightFour
constexpr double kLongStraightLength = 40.0; // StraightFive
// Arc lengths are integrated and positions interpolated from sample tables; 1e-7 of the length
// is far above their error and far below any fault in the spacing or the order of samples.
constexpr double kAlongPath = 1e-7;

// The closest-point searches find the nearest point to 1e-10 of the path's size; what is left is
// the rounding of the curve's evaluation.
constexpr double kClosestSearch = 1e-9;

const char kStraightFour[] = "0 10 0\n10 10 0\n20 10 0\n30 10 0\n";
const char kStraightFive[] = "0 10 0\n10 10 0\n20 10 0\n30 10 0\n40 10 0\n";

ProcessResult Qzhost(const std::vector<std::string>& args, const std::string& captureFolder)
{
    return RunCaptured(QZHOST_PATH, args, captureFolder, {});
}

// Pixels in the default "Curve Color", pure red.
int CurvePixels(const Image& image)
{
    int count = 0;
    for (std::size_t i = 0; i + 2 < image.rgb.size(); i += 3)
        if (image.rgb[i] >= 250 && image.rgb[i + 1] <= 5 && image.rgb[i + 2] <= 5)
            ++count;
    return count;
}

// A JSON number as the program's own number text (the shortest that reads back the same).
std::string NumberAsText(const Json& number)
{
    return number.dump();
}

Vec3d AsVec(const Json& v)
{
    return Vec3d(v.at(0).get<double>(), v.at(1).get<double>(), v.at(2).get<double>());
}

// A folder for the files of one test, with one capture subfolder kept out of listings.
class QzhostProcess : public ::testing::Test
{
protected:
    void SetUp() override { std::filesystem::create_directories(m_capture.Root()); }

    ProcessResult Q(const std::vector<std::string>& args)
    {
        return Qzhost(args, m_capture.Root().string());
    }
    // Runs, expects success and returns standard output as JSON.
    Json QJson(const std::vector<std::string>& args)
    {
        const ProcessResult run = Q(args);
        EXPECT_EQ(run.status, 0) << run.err;
        return Json::parse(run.out, nullptr, false);
    }
    std::string NewProject(const std::string& name, const char* points,
                           const std::vector<std::string>& extra = {})
    {
        const std::string project = m_files.Path(name + ".qzp");
        std::vector<std::string> args{"new", "--points", m_files.Write(name + ".txt", points), "-o",
                                      project};
        args.insert(args.end(), extra.begin(), extra.end());
        const ProcessResult run = Q(args);
        EXPECT_EQ(run.status, 0) << run.err;
        return project;
    }

    TestFolder m_files;
    TestFolder m_capture;
};

TEST_F(QzhostProcess, NewThenInfoGivesBackThePointsExactly)
{
    // Decimals without an exact binary form; the program must print each double in a form that
    // reads back to the same double.
    const char* const awkward[] = {"0.1 0.2 0.3", "1e-9 -2.5 6371000.123456789",
                                   "0.3333333333333333 12345.678 -7", "-0.7 1e+21 4.940656e-300"};
    struct Layout
    {
        int count;
        bool closed;
    };
    for (const Layout layout :
         {Layout{2, false}, Layout{4, true}, Layout{5, false}, Layout{64, false}}) {
        SCOPED_TRACE(layout.count);
        std::string text = "# points of the test\n";
        std::vector<Vec3d> expected;
        for (int i = 0; i < layout.count; ++i) {
            const char* line = awkward[i % 4];
            text += std::string(line) + "\n";
            char* end = nullptr;
            const double x = std::strtod(line, &end);
            const double y = std::strtod(end, &end);
            const double z = std::strtod(end, &end);
            expected.emplace_back(x, y, z);
        }
        const std::string project = NewProject("p" + std::to_string(layout.count), text.c_str(),
                                               layout.closed ? std::vector<std::string>{"--closed"}
                                                             : std::vector<std::string>{});
        const Json info = QJson({"info", project, "--json"});
        ASSERT_EQ(info["objects"].size(), 1u);
        const Json& o = info["objects"][0];
        EXPECT_EQ(o["class"], "QZ_Nurbs");
        EXPECT_EQ(o["closed"], layout.closed);
        EXPECT_EQ(o["num_points"], layout.count);
        EXPECT_EQ(o["parameters"]["Num Points"], layout.count);
        EXPECT_EQ(o["records"].size(), static_cast<std::size_t>(layout.count));
        const Json identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        EXPECT_EQ(o["transform"], identity);
        ASSERT_EQ(o["points"].size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(AsVec(o["points"][i]), expected[i]) << "point " << i;
    }
}

TEST_F(QzhostProcess, PathSamplesAreEquallySpacedAndAgreeWithAt)
{
    const std::string project = NewProject("straight", kStraightFour);
    const Json path = QJson({"path", project, "--count", "7", "--format", "json"});
    const double length = path["length"].get<double>();
    EXPECT_NEAR(length, kStraightLength, kAlongPath * kStraightLength);
    const Json& samples = path["samples"];
    ASSERT_EQ(samples.size(), 7u);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        SCOPED_TRACE(i);
        const double s = samples[i]["s"].get<double>();
        EXPECT_NEAR(s, length * i / 6.0, 1e-12 * length);
        const Vec3d p = AsVec(samples[i]["point"]);
        EXPECT_NEAR(p.x, s, kAlongPath * kStraightLength); // x = s on this line
        EXPECT_NEAR(p.y, 10.0, kAlongPath * kStraightLength);
        EXPECT_NEAR(p.z, 0.0, kAlongPath * kStraightLength);
        // The same query through `at` gives the same doubles.
        const Json at = QJson({"at", project, "--s", samples[i]["s"].dump(), "--json"});
        EXPECT_EQ(at["t"], samples[i]["t"]);
        EXPECT_EQ(at["point"], samples[i]["point"]);
        EXPECT_EQ(at["tangent"], samples[i]["tangent"]);
        EXPECT_EQ(at["bend"], samples[i]["bend"]);
    }
    EXPECT_EQ(samples.front()["s"], 0.0);
    EXPECT_EQ(samples.back()["s"].get<double>(), length);
}

TEST_F(QzhostProcess, PathByStepEndsAtTheEndAndWritesCsv)
{
    const std::string project = NewProject("straight", kStraightFour);
    const std::string csv = m_files.Path("path.csv");
    const ProcessResult run = Q({"path", project, "--step", "4", "-o", csv});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    std::istringstream lines(ReadWholeFile(csv));
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "s,t,x,y,z,tangent_x,tangent_y,tangent_z,bend_x,bend_y,bend_z");
    std::vector<double> distances;
    while (std::getline(lines, line)) {
        distances.push_back(std::stod(line.substr(0, line.find(','))));
        const std::size_t xAt = line.find(',', line.find(',') + 1) + 1;
        EXPECT_NEAR(std::stod(line.substr(xAt)), distances.back(), kAlongPath * kStraightLength);
    }
    // 0, 4, ..., 28, then the end at the length, about 30.
    ASSERT_EQ(distances.size(), 9u);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(distances[i], 4.0 * i);
    EXPECT_NEAR(distances[8], kStraightLength, kAlongPath * kStraightLength);
}

TEST_F(QzhostProcess, EditNumPointsResamplesAtEqualArcLength)
{
    const std::string project = NewProject("straight5", kStraightFive);
    const std::string edited = m_files.Path("edited.qzp");
    const ProcessResult run = Q({"edit", project, "--num-points", "9", "-o", edited});
    ASSERT_EQ(run.status, 0) << run.err;
    const Json o = QJson({"info", edited, "--json"})["objects"][0];
    EXPECT_EQ(o["num_points"], 9);
    EXPECT_EQ(o["parameters"]["Num Points"], 9);
    ASSERT_EQ(o["points"].size(), 9u);
    // Nine points at equal steps of 40 / 8 along the line from x = 0 to x = 40.
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        const Vec3d p = AsVec(o["points"][i]);
        EXPECT_NEAR(p.x, 5.0 * i, kAlongPath * kLongStraightLength);
        EXPECT_NEAR(p.y, 10.0, kAlongPath * kLongStraightLength);
        EXPECT_NEAR(p.z, 0.0, kAlongPath * kLongStraightLength);
    }
    // The source project is untouched.
    EXPECT_EQ(QJson({"info", project, "--json"})["objects"][0]["num_points"], 5);
}

TEST_F(QzhostProcess, EditFlipsAndDropsTheSelection)
{
    const std::string project = NewProject("straight5", kStraightFive);
    const std::string edited = m_files.Path("edited.qzp");
    const ProcessResult run = Q(
        {"edit", project, "--flip", "--select", "1:2", "--drop", "--offset", "100", "-o", edited});
    ASSERT_EQ(run.status, 0) << run.err;
    const Json o = QJson({"info", edited, "--json"})["objects"][0];
    EXPECT_EQ(o["parameters"]["Select Range Low"], 1);
    EXPECT_EQ(o["parameters"]["Select Range High"], 2);
    EXPECT_EQ(o["parameters"]["Ground Offset"], 100.0);
    EXPECT_EQ(o["parameters"]["Flip Direction !"], 0);
    EXPECT_EQ(o["parameters"]["Drop to ground !"], 0);
    // Reversed: point i is old point 4 - i. Points 1 and 2 (old 30 and 20) dropped along their
    // direction from the planet centre to the default planet radius plus the offset.
    const double radius = 6371000.0 + 100.0;
    const Vec3d expected[5] = {Vec3d(40, 10, 0), Vec3d(30, 10, 0) * (radius / std::hypot(30, 10)),
                               Vec3d(20, 10, 0) * (radius / std::hypot(20, 10)), Vec3d(10, 10, 0),
                               Vec3d(0, 10, 0)};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const Vec3d p = AsVec(o["points"][i]);
        EXPECT_NEAR((p - expected[i]).Length(), 0.0, 1e-9 * expected[i].Length());
    }
}

TEST_F(QzhostProcess, ClosestFindsAPointOfTheCurve)
{
    const std::string project = NewProject("straight", kStraightFour);
    const Json closest = QJson({"closest", project, "15", "10", "0", "--json"});
    EXPECT_EQ(closest["found"], true);
    const Vec3d p = AsVec(closest["point"]);
    EXPECT_NEAR(closest["t"].get<double>(), 0.5, kClosestSearch); // x = 30 t on this line
    EXPECT_NEAR((p - Vec3d(15.0, 10.0, 0.0)).Length(), 0.0, kClosestSearch * kStraightLength);
}

// The position (12, 14, 3) lies 4 above and 3 beside the point x = 12 of the line y = 10; the
// position (40, 10, 0) beyond its end is nearest to the end, 10 away.
TEST_F(QzhostProcess, ClosestNearestFindsThePointNearestToAPosition)
{
    const std::string project = NewProject("straight", kStraightFour);
    const Json inside = QJson({"closest", project, "--nearest", "12", "14", "3", "--json"});
    EXPECT_EQ(inside["found"], true);
    EXPECT_NEAR(inside["t"].get<double>(), 0.4, kClosestSearch);
    EXPECT_NEAR((AsVec(inside["point"]) - Vec3d(12, 10, 0)).Length(), 0.0,
                kClosestSearch * kStraightLength);
    EXPECT_NEAR(inside["distance"].get<double>(), 5.0, kClosestSearch * kStraightLength);
    const ProcessResult beyond = Q({"closest", project, "--nearest", "40", "10", "0"});
    EXPECT_EQ(beyond.status, 0) << beyond.err;
    EXPECT_EQ(beyond.out, "found yes\nt 1\npoint 30 10 0\ndistance 10\n");
}

// --nearest measures against a curve the program builds from the stored points; it must be the
// object's own, record layout of short and closed rows included: the object's point at the
// parameter found is the point found (to the tables' interpolation).
TEST_F(QzhostProcess, ClosestNearestMeasuresTheObjectsOwnCurve)
{
    struct Row
    {
        const char* name;
        const char* points;
        std::vector<std::string> extra;
    };
    const Row rows[] = {
        {"two", "1 -2 0\n20 5 2\n", {}},
        {"three", "1 -2 0\n10 5 0\n20 0 3\n", {}},
        {"closed", "0 0 0\n10 0 0\n10 10 0\n0 10 4\n", {"--closed"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string project = NewProject(row.name, row.points, row.extra);
        const Json nearest = QJson({"closest", project, "--nearest", "7", "3", "1", "--json"});
        const std::string t = nearest["t"].dump();
        const Json at = QJson({"at", project, "--t", t, "--json"});
        const double length = QJson({"info", project, "--json"})["objects"][0]["length"];
        EXPECT_NEAR((AsVec(at["point"]) - AsVec(nearest["point"])).Length(), 0.0,
                    kAlongPath * length);
    }
}

// The query's line runs through the position and the planet centre; the demo's path lies on the
// globe, with its own origin there, so a line through a position 1e6 units off that origin passes
// far from the path's box (which grows from the origin) and is rejected at once: no point then.
TEST_F(QzhostProcess, ClosestWithoutAnAnswerPrintsNoPoint)
{
    const std::string folder = m_files.Path("demo");
    ASSERT_EQ(Q({"demo", "--out", folder}).status, 0);
    const std::string project = folder + "/demo.qzp";
    const Json closest = QJson({"closest", project, "0", "0", "1e6", "--json"});
    EXPECT_EQ(closest, Json({{"found", false}}));
    const ProcessResult text = Q({"closest", project, "0", "0", "1e6"});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out, "found no\n");
}

TEST_F(QzhostProcess, RenderWritesAnImageOfTheAskedSizeShowingTheCurve)
{
    const std::string project = NewProject("straight", kStraightFour);
    struct Case
    {
        std::vector<std::string> options;
        int width;
        int height;
    };
    const Case cases[] = {
        {{"--view", "wire"}, 800, 600},
        {{"--view", "textured", "--overlay", "--size", "321x203"}, 321, 203},
        {{"--view", "wire", "--size", "64x48", "--camera", "15,-40,30:15,10,0:40"}, 64, 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options[1] + " " + std::to_string(c.width));
        const std::string png = m_files.Path("view.png");
        std::vector<std::string> args{"render", project, "-o", png};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const ProcessResult run = Q(args);
        ASSERT_EQ(run.status, 0) << run.err;
        const Image image = ReadPng(png);
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        EXPECT_GT(CurvePixels(image), 0);
    }
}

// The 10 x 10 square as a closed path: a loop of about 43.3 (between its sides' 40 and the
// circle through its corners, 44.43) whose records start at point 0 and, by the square's
// symmetry, lie a quarter of the lap apart.
const char kSquare[] = "0 0 0\n10 0 0\n10 10 0\n0 10 0\n";

TEST_F(QzhostProcess, ClosedPathIsOneLapThroughEveryPoint)
{
    const std::string project = NewProject("square", kSquare, {"--closed"});
    const Json o = QJson({"info", project, "--json"})["objects"][0];
    EXPECT_EQ(o["closed"], true);
    const double lap = o["length"].get<double>();
    EXPECT_GT(lap, 40.0);
    EXPECT_LT(lap, 44.43);
    ASSERT_EQ(o["records"].size(), 4u);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(o["records"][i]["parameter"].get<double>(), 0.25 * i, 1e-15);
        EXPECT_NEAR(o["records"][i]["length"].get<double>(), 0.25 * i * lap, kAlongPath * lap);
    }

    // One lap from point 0, point 0 not repeated; by step, below the lap's end.
    const Json byCount = QJson({"path", project, "--count", "4", "--format", "json"});
    ASSERT_EQ(byCount["samples"].size(), 4u);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(byCount["samples"][i]["s"].get<double>(), lap * i / 4);
        EXPECT_NEAR((AsVec(byCount["samples"][i]["point"]) - AsVec(o["points"][i])).Length(), 0.0,
                    kAlongPath * lap);
    }
    const Json byStep = QJson({"path", project, "--step", "11", "--format", "json"});
    ASSERT_EQ(byStep["samples"].size(), 4u);
    EXPECT_EQ(byStep["samples"][3]["s"].get<double>(), 33.0);

    // Distances beyond one lap, and before the start, run round the loop again.
    struct Lap
    {
        double s;
        double within; // the same place in the first lap
    };
    for (const Lap c : {Lap{2.5 * lap, 0.5 * lap}, Lap{-0.25 * lap, 0.75 * lap},
                        Lap{7.0 * lap + 3.0, 3.0}, Lap{lap, 0.0}}) {
        SCOPED_TRACE(c.s);
        const Json at = QJson({"at", project, "--s", Json(c.s).dump(), "--json"});
        const Json first = QJson({"at", project, "--s", Json(c.within).dump(), "--json"});
        EXPECT_NEAR((AsVec(at["point"]) - AsVec(first["point"])).Length(), 0.0, kAlongPath * lap);
    }
}

// Files written before closed paths were loops load as the loops through their points; a stored
// closed path of two points loads, and saves again, as an open one.
TEST_F(QzhostProcess, ClosedPathsSavedEarlierLoadAsLoops)
{
    // The stored files are copied beside the test's own: the program sees a path of its platform
    // (a path from the source tree could read as an option where options may start with '/').
    const auto stored = [this](const std::string& name) {
        return m_files.Write(name, ReadWholeFile(std::string(QZ_TEST_DATA) + "/" + name));
    };
    const Json made = QJson({"info", NewProject("square", kSquare, {"--closed"}), "--json"});
    const Json old = QJson({"info", stored("closed_square_before_loops.qzp"), "--json"});
    EXPECT_EQ(old["objects"][0]["closed"], true);
    EXPECT_EQ(old["objects"][0]["points"], made["objects"][0]["points"]);
    EXPECT_EQ(old["objects"][0]["records"], made["objects"][0]["records"]);
    EXPECT_EQ(old["objects"][0]["length"], made["objects"][0]["length"]);

    const Json three = QJson({"info", stored("closed_three_before_loops.qzp"), "--json"});
    EXPECT_EQ(three["objects"][0]["closed"], true);
    ASSERT_EQ(three["objects"][0]["records"].size(), 3u);
    EXPECT_EQ(three["objects"][0]["records"][0]["parameter"], 0.0);
    EXPECT_EQ(three["objects"][0]["records"][0]["length"], 0.0);

    const std::string pair = stored("closed_two_before_loops.qzp");
    const Json two = QJson({"info", pair, "--json"});
    EXPECT_EQ(two["objects"][0]["closed"], false);
    EXPECT_NEAR(two["objects"][0]["length"].get<double>(), 10.0, kAlongPath * 10.0);
    const std::string resaved = m_files.Path("pair.qzp");
    ASSERT_EQ(Q({"edit", pair, "--flip", "-o", resaved}).status, 0);
    EXPECT_EQ(QJson({"info", resaved, "--json"})["objects"][0]["closed"], false);
}

// Edits keep a closed path a loop: a resample spreads the points around the whole lap from
// point 0 (on the square every other one of 8 lands on a corner), a flip reverses the points,
// and the loop renders.
TEST_F(QzhostProcess, EditAndRenderAClosedPath)
{
    const std::string project = NewProject("square", kSquare, {"--closed"});
    const std::string edited = m_files.Path("edited.qzp");
    ASSERT_EQ(Q({"edit", project, "--num-points", "8", "-o", edited}).status, 0);
    const Json o = QJson({"info", edited, "--json"})["objects"][0];
    EXPECT_EQ(o["closed"], true);
    ASSERT_EQ(o["points"].size(), 8u);
    const Vec3d corners[4] = {Vec3d(0, 0, 0), Vec3d(10, 0, 0), Vec3d(10, 10, 0), Vec3d(0, 10, 0)};
    // New points come from the sample tables: chords of about 43 / 4096 sag by up to a few
    // 1e-6 at the rounded corners (curvature about 0.2).
    constexpr double kTableSag = 1e-5;
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR((AsVec(o["points"][2 * k]) - corners[k]).Length(), 0.0, kTableSag) << k;

    // The length the edit prints is the saved file's, and a second flip gives the file back.
    const std::string flipped = m_files.Path("flipped.qzp");
    const ProcessResult flip = Q({"edit", project, "--flip", "-o", flipped});
    ASSERT_EQ(flip.status, 0) << flip.err;
    const Json f = QJson({"info", flipped, "--json"})["objects"][0];
    EXPECT_EQ(f["closed"], true);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(AsVec(f["points"][k]), corners[3 - k]) << k;
    EXPECT_NE(flip.out.find("length " + f["length"].dump()), std::string::npos) << flip.out;
    const std::string back = m_files.Path("back.qzp");
    ASSERT_EQ(Q({"edit", flipped, "--flip", "-o", back}).status, 0);
    EXPECT_EQ(ReadWholeFile(back), ReadWholeFile(project));

    const std::string png = m_files.Path("loop.png");
    const ProcessResult run = Q({"render", project, "--view", "wire", "-o", png});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_GT(CurvePixels(ReadPng(png)), 0);
}

// "-" is standard output, in binary mode: the same bytes as the file, 0x0A and 0x0D bytes of the
// project and of the PNG included (a text-mode stream would turn every 0x0A into two bytes).
TEST_F(QzhostProcess, DashWritesTheFilesBytesToStandardOutput)
{
    const std::string project = NewProject("straight", kStraightFour);
    const std::string png = m_files.Path("view.png");
    const std::vector<std::string> render{"render", project, "--view", "wire", "--size", "40x30"};
    std::vector<std::string> toFile = render;
    toFile.insert(toFile.end(), {"-o", png});
    ASSERT_EQ(Q(toFile).status, 0);
    std::vector<std::string> toDash = render;
    toDash.insert(toDash.end(), {"-o", "-"});
    const ProcessResult image = Q(toDash);
    EXPECT_EQ(image.status, 0) << image.err;
    EXPECT_EQ(image.out, ReadWholeFile(png));
    EXPECT_NE(image.out.find('\n'), std::string::npos); // the PNG signature holds one

    const ProcessResult made = Q({"new", "--points", m_files.Path("straight.txt"), "-o", "-"});
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.out, ReadWholeFile(project));
}

TEST_F(QzhostProcess, DemoWritesItsThreeFilesTheSameOnEveryRun)
{
    const std::string first = m_files.Path("first");
    const std::string second = m_files.Path("second");
    const ProcessResult run = Q({"demo", "--out", first});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("length"), std::string::npos) << run.out;
    ASSERT_EQ(Q({"demo", "--out", second}).status, 0);

    const Json o = QJson({"info", first + "/demo.qzp", "--json"})["objects"][0];
    EXPECT_EQ(o["num_points"], 8);
    // The demo's object sits at the middle of its creation drag: --world applies the transform
    // (row vectors, translation in the last row) to the path's own coordinates.
    const Json path =
        QJson({"path", first + "/demo.qzp", "--count", "2", "--world", "--format", "json"});
    const Vec3d start = AsVec(o["points"][0]);
    const Json& m = o["transform"];
    Vec3d world;
    double* out[3] = {&world.x, &world.y, &world.z};
    for (int c = 0; c < 3; ++c)
        *out[c] = start.x * m[c].get<double>() + start.y * m[4 + c].get<double>() +
                  start.z * m[8 + c].get<double>() + m[12 + c].get<double>();
    const double length = path["length"].get<double>();
    EXPECT_NEAR((AsVec(path["samples"][0]["point"]) - world).Length(), 0.0, kAlongPath * length);
    EXPECT_GT(world.Length(), 6e6); // on the globe, far from the object's own origin
    for (const char* name : {"wire.png", "textured.png"}) {
        SCOPED_TRACE(name);
        const Image image = ReadPng(first + "/" + name);
        EXPECT_EQ(image.width, 800);
        EXPECT_EQ(image.height, 600);
        EXPECT_GT(CurvePixels(image), 0);
    }
    for (const char* name : {"demo.qzp", "wire.png", "textured.png"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ReadWholeFile(first + "/" + name), ReadWholeFile(second + "/" + name));
    }
}

// Bad input of every kind: one line on standard error naming the fault, the exit status, and an
// existing output file left byte for byte as it was, with no temporary file beside it.
struct BadRun
{
    std::vector<std::string> args; // {good} {dir} are replaced by a valid project and the folder
    int status;
    const char* message; // part of the one line on standard error
};

void PrintTo(const BadRun& run, std::ostream* out)
{
    for (const std::string& a : run.args)
        *out << a << " ";
    *out << "-> " << run.status;
}

class QzhostBadInput : public QzhostProcess, public ::testing::WithParamInterface<BadRun>
{
};

TEST_P(QzhostBadInput, RefusesWithOneLineAndKeepsTheOutputFile)
{
    const std::string good = NewProject("good", kStraightFour);
    const std::string goodBytes = ReadWholeFile(good);
    m_files.Write("notnumber.txt", "1 2 3\n4 5 abc\n");
    m_files.Write("nonfinite.txt", "1 2 3\n4 nan 6\n");
    m_files.Write("one.txt", "# one point\n1 2 3\n");
    m_files.Write("two.txt", "0 0 0\n10 0 0\n");
    std::string many;
    for (int i = 0; i < 65; ++i)
        many += std::to_string(i) + " 0 0\n";
    m_files.Write("many.txt", many);
    m_files.Write("empty.qzp", "");
    m_files.Write("truncated.qzp", goodBytes.substr(0, goodBytes.size() / 2));
    std::string damaged = goodBytes;
    damaged[1] = 'Z'; // the signature
    m_files.Write("damaged.qzp", damaged);
    std::string wrongCount = goodBytes;
    wrongCount[12] = 2; // the object count: a second record is missing
    m_files.Write("wrongcount.qzp", wrongCount);
    // The project with its last point moved to 3e300: finite, but too large for a curve.
    std::string huge = goodBytes;
    const double lastX = 30.0;
    const double farX = 3e300;
    const std::string lastBytes(reinterpret_cast<const char*>(&lastX), sizeof lastX);
    for (std::size_t at = huge.find(lastBytes); at != std::string::npos;
         at = huge.find(lastBytes, at + 1))
        huge.replace(at, sizeof farX, reinterpret_cast<const char*>(&farX), sizeof farX);
    m_files.Write("huge.qzp", huge);
    m_files.Write("huge.txt", "0 0 0\n1e300 0 0\n2e300 1e300 0\n3e300 0 0\n");
    m_files.Write("text.so", "not a module\n");
    m_files.Write("plain", "a regular file\n");
    const char* const outputs[] = {"out.qzp", "out.png", "out.csv", "out.mp4"};
    for (const char* name : outputs)
        m_files.Write(name, std::string("previous ") + name);
    const std::string listing = m_files.Listing();

    std::vector<std::string> args;
    for (std::string a : GetParam().args) {
        for (const auto& [key, value] : {std::pair<std::string, std::string>{"{good}", good},
                                         {"{dir}", m_files.Root().string()},
                                         {"{incomplete}", QZ_INCOMPLETE_MODULE_PATH}}) {
            const std::size_t at = a.find(key);
            if (at != std::string::npos)
                a.replace(at, key.size(), value);
        }
        args.push_back(a);
    }
    const ProcessResult run = Q(args);
    EXPECT_EQ(run.status, GetParam().status) << run.err;
    EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
    ASSERT_FALSE(run.err.empty());
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "not one line: " << run.err;
    EXPECT_EQ(run.out, "");
    for (const char* name : outputs)
        EXPECT_EQ(ReadWholeFile(m_files.Path(name)), std::string("previous ") + name);
    EXPECT_EQ(ReadWholeFile(good), goodBytes);
    EXPECT_EQ(m_files.Listing(), listing);
}

INSTANTIATE_TEST_SUITE_P(
    Qzhost, QzhostBadInput,
    ::testing::Values(
        // Points files.
        BadRun{{"new", "--points", "{dir}/notnumber.txt", "-o", "{dir}/out.qzp"},
               1,
               "notnumber.txt:2: 'abc' is not a number"},
        BadRun{{"new", "--points", "{dir}/nonfinite.txt", "-o", "{dir}/out.qzp"},
               1,
               "nonfinite.txt:2: 'nan' is not a finite number"},
        BadRun{{"new", "--points", "{dir}/one.txt", "-o", "{dir}/out.qzp"},
               1,
               "one.txt: holds 1 point, a path needs 2 to 64"},
        BadRun{{"new", "--points", "{dir}/many.txt", "-o", "{dir}/out.qzp"},
               1,
               "many.txt:65: more than 64 points"},
        BadRun{{"new", "--points", "{dir}/absent.txt", "-o", "{dir}/out.qzp"},
               1,
               "absent.txt: cannot open"},
        BadRun{{"new", "--points", "{dir}/two.txt", "--closed", "-o", "{dir}/out.qzp"},
               1,
               "two.txt: a closed path needs at least 3 points"},
        // Project files.
        BadRun{{"info", "{dir}/absent.qzp"}, 1, "absent.qzp"},
        BadRun{{"info", "{dir}/empty.qzp"}, 1, "empty.qzp"},
        // File names are quoted with their control characters written out for the terminal.
        BadRun{{"info", "{dir}/a\x1b[2J\x7f.qzp"}, 1, "a\\x1b[2J\\x7f.qzp"},
        BadRun{{"at", "{dir}/truncated.qzp", "--t", "0.5"}, 1, "truncated.qzp"},
        BadRun{{"info", "{dir}/damaged.qzp", "--json"}, 1, "damaged.qzp"},
        BadRun{{"info", "{dir}/wrongcount.qzp"}, 1, "wrongcount.qzp"},
        BadRun{{"edit", "{dir}/damaged.qzp", "--flip", "-o", "{dir}/out.qzp"}, 1, "damaged.qzp"},
        BadRun{{"render", "{dir}/truncated.qzp", "--view", "wire", "-o", "{dir}/out.png"},
               1,
               "truncated.qzp"},
        BadRun{{"path", "{dir}/truncated.qzp", "--count", "3", "-o", "{dir}/out.csv"},
               1,
               "truncated.qzp"},
        // Finite input too large for a curve: no command answers NaN.
        BadRun{{"new", "--points", "{dir}/huge.txt", "-o", "{dir}/out.qzp"}, 1, "huge.txt: "},
        BadRun{{"info", "{dir}/huge.qzp", "--json"}, 1, "huge.qzp: "},
        BadRun{{"path", "{dir}/huge.qzp", "--count", "3", "-o", "{dir}/out.csv"}, 1, "huge.qzp: "},
        BadRun{{"at", "{dir}/huge.qzp", "--t", "0.5"}, 1, "huge.qzp: "},
        BadRun{{"closest", "{dir}/huge.qzp", "1", "2", "3"}, 1, "huge.qzp: "},
        BadRun{
            {"render", "{dir}/huge.qzp", "--view", "wire", "-o", "{dir}/out.png"}, 1, "huge.qzp: "},
        BadRun{{"edit", "{good}", "--select", "0:3", "--offset", "1e150", "--drop", "-o",
                "{dir}/out.qzp"},
               1,
               "too large"},
        // Modules.
        BadRun{{"--module", "{dir}/absent.so", "info", "{good}"}, 1, "absent.so: module not found"},
        BadRun{{"info", "{good}", "--module", "{incomplete}"}, 1, "entry point Plugin missing"},
        BadRun{{"--module", "{dir}/text.so", "edit", "{good}", "--flip", "-o", "{dir}/out.qzp"},
               1,
               "text.so: cannot load module"},
        // Unknown options and subcommands, values out of range.
        BadRun{{"info", "{good}", "--bogus"}, 2, "--bogus"},
        BadRun{{"frobnicate", "{good}"}, 2, "unknown subcommand 'frobnicate'"},
        BadRun{{"edit", "{good}", "--num-points", "3", "-o", "{dir}/out.qzp"}, 2, "--num-points"},
        BadRun{{"edit", "{good}", "--num-points", "65", "-o", "{dir}/out.qzp"}, 2, "--num-points"},
        BadRun{{"edit", "{good}", "--select", "3:1", "-o", "{dir}/out.qzp"},
               2,
               "0 <= LOW <= HIGH <= 63"},
        BadRun{{"edit", "{good}", "--offset", "inf", "-o", "{dir}/out.qzp"}, 2, "--offset"},
        BadRun{{"edit", "{good}", "--flip"}, 2, "--output"},
        BadRun{{"at", "{good}", "--t", "1.5"}, 2, "--t"}, BadRun{{"at", "{good}"}, 2, "--t or --s"},
        BadRun{
            {"at", "{good}", "--object", "-1", "--t", "0"}, 2, "--object: must be 0 or more: -1"},
        BadRun{{"path", "{good}", "--count", "1", "-o", "{dir}/out.csv"}, 2, "--count"},
        BadRun{{"path", "{good}", "--step", "0", "-o", "{dir}/out.csv"},
               2,
               "--step: must be above 0: 0"},
        BadRun{{"path", "{good}", "--step", "0x10", "-o", "{dir}/out.csv"},
               2,
               "--step: not a decimal number: 0x10"},
        BadRun{{"path", "{good}", "--count", "3", "--format", "xml", "-o", "{dir}/out.csv"},
               2,
               "--format"},
        BadRun{{"closest", "{good}", "1", "nan", "3"}, 2, "not a finite number"},
        BadRun{{"closest", "{good}", "1", "2", "-inf"}, 2, "X Y Z: not a finite number: -inf"},
        BadRun{{"closest", "{good}", "1", "2"}, 2, "X Y Z (or --nearest X Y Z) is required"},
        BadRun{{"closest", "{good}", "--nearest", "1", "2"}, 2, "--nearest"},
        BadRun{{"closest", "{good}", "--nearest", "1", "inf", "3"},
               2,
               "--nearest: not a finite number: inf"},
        BadRun{{"closest", "{good}", "--nearest", "1", "-nan", "3"},
               2,
               "--nearest: not a finite number: -nan"},
        BadRun{{"closest", "{good}", "1", "2", "3", "--nearest", "1", "2", "3"},
               2,
               "takes the place of X Y Z"},
        BadRun{{"render", "{good}", "--view", "solid", "-o", "{dir}/out.png"}, 2, "--view"},
        BadRun{{"render", "{good}", "--view", "wire", "--size", "0x5", "-o", "{dir}/out.png"},
               2,
               "1 to 8192 pixels"},
        BadRun{{"render", "{good}", "--view", "wire", "--camera", "1,2:3", "-o", "{dir}/out.png"},
               2,
               "EYE:TARGET:FOV"},
        // Whole numbers are plain decimal digits, and every message names its option.
        BadRun{{"edit", "{good}", "--num-points", "0x10", "-o", "{dir}/out.qzp"},
               2,
               "--num-points: not a decimal number: 0x10"},
        BadRun{{"edit", "{good}", "--num-points", "abc", "-o", "{dir}/out.qzp"},
               2,
               "--num-points: not a number: abc"},
        BadRun{{"path", "{good}", "--count", " 5", "-o", "{dir}/out.csv"},
               2,
               "--count: not a number (it holds spaces): ' 5'"},
        BadRun{{"path", "{good}", "--count", "5 ", "-o", "{dir}/out.csv"}, 2, "--count: not a"},
        BadRun{{"path", "{good}", "--count", "1e1", "-o", "{dir}/out.csv"},
               2,
               "--count: not a whole number: 1e1"},
        BadRun{{"path", "{good}", "--count", "99999999999999999999", "-o", "{dir}/out.csv"},
               2,
               "--count: must be 2 to 100000: 99999999999999999999"},
        BadRun{{"at", "{good}", "--object", "0x0", "--t", "0"},
               2,
               "--object: not a decimal number: 0x0"},
        BadRun{{"at", "{good}", "--object", "1.5", "--t", "0"},
               2,
               "--object: not a whole number: 1.5"},
        BadRun{
            {"animate", "{good}", "--duration", "-inf", "--fps", "10", "--keys", "{dir}/out.csv"},
            2,
            "--duration: not a finite number: -inf"},
        BadRun{{"animate", "{good}", "--duration", "1", "--fps", "+10", "--keys", "{dir}/out.csv"},
               2,
               "--fps: not a whole number: +10"},
        // Numbers so large that their products with others overflow.
        BadRun{{"animate", "{good}", "--speed", "1e308", "--duration", "10", "--fps", "10",
                "--keys", "{dir}/out.csv"},
               2,
               "--speed: must be at most 1e+150 in size: 1e308"},
        BadRun{{"animate", "{good}", "--duration", "1", "--fps", "10", "--look-ahead", "2e150",
                "--keys", "{dir}/out.csv"},
               2,
               "--look-ahead: must be at most"},
        BadRun{{"at", "{good}", "--s", "-1e300"}, 2, "--s: must be at most"},
        BadRun{{"path", "{good}", "--step", "1e300", "-o", "{dir}/out.csv"},
               2,
               "--step: must be at most"},
        BadRun{{"closest", "{good}", "1", "1e300", "3"}, 2, "Y: must be at most"},
        BadRun{{"closest", "{good}", "--nearest", "1", "2", "-1e300"}, 2, "--nearest: must be at"},
        BadRun{{"edit", "{good}", "--offset", "1e200", "-o", "{dir}/out.qzp"},
               2,
               "--offset: must be at most"},
        BadRun{{"render", "{good}", "--view", "wire", "--camera", "1e300,0,0:0,0,0:45", "-o",
                "{dir}/out.png"},
               2,
               "--camera"},
        BadRun{{"animate", "{good}", "--duration", "1", "--fps", "10", "--chase", "1e300,1",
                "--keys", "{dir}/out.csv"},
               2,
               "--chase: 1e300,1: expected BACK,UP"},
        BadRun{{"animate", "{good}", "--duration", "1", "--fps", "10", "--look-at", "0,0,1e300",
                "--keys", "{dir}/out.csv"},
               2,
               "--look-at: 0,0,1e300: expected LAT,LON,HEIGHT"},
        BadRun{{"animate", "{good}", "--duration", "1", "--fps", "10", "--clearance", "1e300",
                "--keys", "{dir}/out.csv"},
               2,
               "--clearance: must be at most"},
        BadRun{{"animate", "{good}", "--duration", "1", "--fps", "10", "--smooth", "1e300",
                "--keys", "{dir}/out.csv"},
               2,
               "--smooth: must be at most"},
        // Values that only the project shows to be out of range.
        BadRun{{"edit", "{good}", "--select", "2:4", "-o", "{dir}/out.qzp"},
               1,
               "goes beyond the last point, 3"},
        BadRun{{"at", "{good}", "--s", "31"}, 1, "beyond the end of the path"},
        BadRun{{"at", "{good}", "--s", "-1"}, 1, "distance -1 is before the start of the path"},
        BadRun{{"closest", "{good}", "1", "2", "3", "--object", "1"}, 1, "no object 1"},
        // Places that cannot be written.
        BadRun{{"edit", "{good}", "--flip", "-o", "{dir}/missing/out.qzp"}, 1, "missing/out.qzp"},
        BadRun{{"render", "{good}", "--view", "wire", "-o", "{dir}/plain/out.png"},
               1,
               "plain/out.png"},
        BadRun{{"path", "{good}", "--count", "3", "-o", "{dir}"}, 1, "is a folder"},
        BadRun{{"new", "--points", "{dir}/one.txt", "-o", "{dir}/missing/out.qzp"}, 1, "one.txt"},
        BadRun{{"demo", "--out", "{dir}/plain"}, 1, "plain: cannot make the output folder"},
        // Flights.
        BadRun{{"animate", "{good}", "--duration", "0", "--fps", "10", "--keys", "{dir}/out.csv"},
               2,
               "--duration: must be above 0"},
        BadRun{{"animate", "{good}", "--duration", "nan", "--fps", "10", "--keys", "{dir}/out.csv"},
               2,
               "not a finite number"},
        BadRun{{"animate", "{good}", "--duration", "1", "--fps", "0", "--keys", "{dir}/out.csv"},
               2,
               "--fps"},
        BadRun{{"animate", "{good}", "--duration", "1", "--fps", "241", "--keys", "{dir}/out.csv"},
               2,
               "--fps"},
        BadRun{{"animate", "{good}", "--duration", "1", "--fps", "2.5", "--keys", "{dir}/out.csv"},
               2,
               "--fps"},
        BadRun{{"animate", "{good}", "--duration", "1", "--fps", "10", "--object", "-1", "--keys",
                "{dir}/out.csv"},
               2,
               "--object: must be 0 or more: -1"},
        BadRun{
            {"animate", "{good}", "--duration", "1e6", "--fps", "240", "--keys", "{dir}/out.csv"},
            2,
            "more than 1000000 frames"},
        BadRun{{"animate", "{good}", "--duration", "1", "--fps", "10", "--keys", "{dir}/out.txt"},
               2,
               ".csv or .json"},
        BadRun{{"animate", "{good}", "--duration", "1", "--fps", "10"},
               2,
               "--keys, --frames, --video, --kml-tour or --czml is required"},
        BadRun{
            {"animate", "{good}", "--duration", "0.01", "--fps", "10", "--keys", "{dir}/out.csv"},
            2,
            "shorter than half a frame"},
        BadRun{{"animate", "{good}", "--duration", "1", "--fps", "10", "--look-at", "10,20,0",
                "--chase", "5,1", "--keys", "{dir}/out.csv"},
               2,
               "cannot be combined with --chase"},
        BadRun{{"animate", "{good}", "--duration", "1", "--fps", "10", "--look-at", "91,0,0",
                "--keys", "{dir}/out.csv"},
               2,
               "latitude must be -90 to 90"},
        BadRun{{"animate", "{good}", "--duration", "1", "--fps", "10", "--look-at", "10,20",
                "--keys", "{dir}/out.csv"},
               2,
               "LAT,LON,HEIGHT"},
        BadRun{{"animate", "{good}", "--duration", "1", "--fps", "10", "--chase", "0,0", "--keys",
                "{dir}/out.csv"},
               2,
               "cannot both be 0"},
        BadRun{{"animate", "{good}", "--duration", "1", "--fps", "10", "--smooth", "-1", "--keys",
                "{dir}/out.csv"},
               2,
               "--smooth"},
        BadRun{{"animate", "{good}", "--duration", "1", "--fps", "10", "--clearance", "nan",
                "--keys", "{dir}/out.csv"},
               2,
               "--clearance"},
        BadRun{{"animate", "{good}", "--duration", "1", "--fps", "10", "--video", "{dir}/out.mp4",
                "--size", "99x60"},
               2,
               "even width and height"},
        BadRun{
            {"animate", "{good}", "--duration", "1", "--fps", "10", "--keys", "-", "--video", "-"},
            2,
            "--video: - and --keys - both write to standard output"},
        BadRun{{"animate", "{good}", "--duration", "1", "--fps", "10", "--up", "sideways", "--keys",
                "{dir}/out.csv"},
               2,
               "--up"},
        BadRun{{"animate", "{good}", "--duration", "1", "--fps", "10", "--look-ahead", "-1",
                "--keys", "{dir}/out.csv"},
               2,
               "--look-ahead"},
        BadRun{{"animate", "{good}", "--duration", "1", "--fps", "10", "--object", "1", "--keys",
                "{dir}/out.csv"},
               1,
               "no object 1"},
        BadRun{{"animate", "{good}", "--duration", "1", "--fps", "10", "--keys",
                "{dir}/missing/out.csv"},
               1,
               "missing/out.csv"},
        BadRun{{"animate", "{good}", "--duration", "1", "--fps", "10", "--frames", "{dir}/plain"},
               1,
               "plain: not a folder"}));

// Whole numbers are decimal: a leading zero is no octal prefix ("010" is ten points, not eight).
TEST_F(QzhostProcess, WholeNumbersWithLeadingZerosAreDecimal)
{
    const std::string project = NewProject("straight", kStraightFour);
    const std::string edited = m_files.Path("edited.qzp");
    const ProcessResult run = Q({"edit", project, "--num-points", "010", "-o", edited});
    ASSERT_EQ(run.status, 0) << run.err;
    const Json info = QJson({"info", edited, "--json"});
    EXPECT_EQ(info["objects"][0]["num_points"], 10);
}

// A curved open path: its keys must lie at s = v k / fps and at the points `at --s` gives; without
// smoothing the view looks along the tangent.
const char kBentFive[] = "0 10 0\n10 14 2\n20 8 -3\n30 12 1\n40 10 6\n";

TEST_F(QzhostProcess, AnimateKeysFlyAtConstantSpeedAndAgreeWithAt)
{
    const std::string project = NewProject("bent", kBentFive);
    const double length = QJson({"info", project, "--json"})["objects"][0]["length"].get<double>();
    const std::string keysPath = m_files.Path("keys.json");
    ASSERT_EQ(Q({"animate", project, "--duration", "2", "--fps", "10", "--smooth", "0", "--keys",
                 keysPath})
                  .status,
              0);
    const Json frames = Json::parse(ReadWholeFile(keysPath))["frames"];
    ASSERT_EQ(frames.size(), 20u); // 2 s of frames 1/10 s long: times 0 to 1.9
    for (std::size_t k = 0; k < frames.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(frames[k]["time"].get<double>(), k / 10.0, 1e-15);
        EXPECT_NEAR(frames[k]["s"].get<double>(), length * k / 20.0, 1e-9 * length);
        if (k % 5 != 0)
            continue;
        const Json at = QJson({"at", project, "--s", NumberAsText(frames[k]["s"]), "--json"});
        EXPECT_LT((AsVec(frames[k]["position"]) - AsVec(at["point"])).Length(), 1e-12 * length);
        const Vec3d tangent = AsVec(at["tangent"]);
        EXPECT_LT((AsVec(frames[k]["forward"]) - tangent / tangent.Length()).Length(), 1e-12);
    }

    // The same keys as CSV: a header and one row per frame.
    const std::string csvPath = m_files.Path("keys.csv");
    ASSERT_EQ(Q({"animate", project, "--duration", "2", "--fps", "10", "--keys", csvPath}).status,
              0);
    const std::string csv = ReadWholeFile(csvPath);
    EXPECT_EQ(csv.substr(0, csv.find('\n')),
              "time,s,position_x,position_y,position_z,forward_x,forward_y,forward_z,up_x,up_y,"
              "up_z,right_x,right_y,right_z,quaternion_w,quaternion_x,quaternion_y,quaternion_z,"
              "latitude,longitude,height,heading,tilt,roll,lift,angular_speed");
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 21);
}

TEST_F(QzhostProcess, AnimateEasingStartsAndEndsAtRest)
{
    const std::string project = NewProject("bent", kBentFive);
    const std::string keysPath = m_files.Path("keys.json");
    ASSERT_EQ(Q({"animate", project, "--duration", "4", "--fps", "25", "--ease-in", "--ease-out",
                 "--keys", keysPath})
                  .status,
              0);
    const Json frames = Json::parse(ReadWholeFile(keysPath))["frames"];
    ASSERT_EQ(frames.size(), 100u);
    const double length = QJson({"info", project, "--json"})["objects"][0]["length"].get<double>();
    const double even = length / 100.0; // the step without easing
    EXPECT_EQ(frames[0]["s"].get<double>(), 0.0);
    EXPECT_LT(frames[1]["s"].get<double>(), 0.01 * even);
    EXPECT_LT(length - frames[99]["s"].get<double>(), 0.01 * even);
    for (std::size_t k = 1; k < frames.size(); ++k)
        EXPECT_GT(frames[k]["s"].get<double>(), frames[k - 1]["s"].get<double>()) << k;
}

// 500 km along a great circle at the planet's radius, heights within +-50: the radial up keeps
// the right vector level (orthogonal to the radial direction) through the whole flight, and the
// quaternions are unit and never jump to their negatives.
TEST_F(QzhostProcess, AnimatePlanetScaleFlightDoesNotRoll)
{
    const double radius = 6371000.0;
    const double heights[] = {0.0, 50.0, -50.0, 20.0, -35.0, 50.0, -10.0, 0.0};
    std::string points;
    for (int i = 0; i < 8; ++i) {
        const double a = 500000.0 / radius * i / 7;
        const double r = radius + heights[i];
        points += NumberAsText(r * std::cos(a) * 0.6) + " " + NumberAsText(r * std::sin(a)) + " " +
                  NumberAsText(r * std::cos(a) * 0.8) + "\n";
    }
    const std::string project = NewProject("planet", points.c_str());
    const std::string keysPath = m_files.Path("keys.json");
    ASSERT_EQ(Q({"animate", project, "--duration", "5", "--fps", "20", "--keys", keysPath}).status,
              0);
    const Json frames = Json::parse(ReadWholeFile(keysPath))["frames"];
    ASSERT_EQ(frames.size(), 100u);
    double previous[4] = {1.0, 0.0, 0.0, 0.0};
    for (std::size_t k = 0; k < frames.size(); ++k) {
        SCOPED_TRACE(k);
        const Vec3d position = AsVec(frames[k]["position"]);
        const Vec3d right = AsVec(frames[k]["right"]);
        EXPECT_LT(std::fabs(std::asin(right.Dot(position / position.Length()))), 1e-9);
        const Json& q = frames[k]["quaternion"];
        double norm = 0.0;
        double dot = 0.0;
        for (int i = 0; i < 4; ++i) {
            norm += q[i].get<double>() * q[i].get<double>();
            dot += q[i].get<double>() * previous[i];
            previous[i] = q[i].get<double>();
        }
        EXPECT_NEAR(norm, 1.0, 1e-12);
        if (k > 0) {
            EXPECT_GT(dot, 0.0);
        }
    }
}

// Two and a half laps of a closed path: the distance wraps by the path's length, and every key
// lies where `at --s` puts it; the last frame is the one before the end, not a repeat.
TEST_F(QzhostProcess, AnimateClosedPathGoesRoundLapAfterLap)
{
    const std::string project =
        NewProject("loop", "0 0 0\n40 0 5\n40 30 0\n0 30 -5\n", {"--closed"});
    const double length = QJson({"info", project, "--json"})["objects"][0]["length"].get<double>();
    const std::string keysPath = m_files.Path("keys.json");
    const std::string speed = NumberAsText(Json(length / 2.0));
    ASSERT_EQ(Q({"animate", project, "--duration", "5", "--fps", "2", "--speed", speed, "--keys",
                 keysPath})
                  .status,
              0);
    const Json frames = Json::parse(ReadWholeFile(keysPath))["frames"];
    ASSERT_EQ(frames.size(), 10u);
    for (std::size_t k = 0; k < frames.size(); ++k) {
        SCOPED_TRACE(k);
        double expected = std::fmod(length / 4.0 * k, length);
        if (k > 0 && expected < 1e-9 * length)
            expected = length; // a lap ends at the length
        const double s = frames[k]["s"].get<double>();
        EXPECT_NEAR(s, expected, 1e-9 * length);
        const Json at = QJson({"at", project, "--s", NumberAsText(frames[k]["s"]), "--json"});
        EXPECT_LT((AsVec(frames[k]["position"]) - AsVec(at["point"])).Length(), 1e-12 * length);
    }
}

TEST_F(QzhostProcess, AnimateRefusesAPathWithoutLength)
{
    const std::string project = NewProject("still", "1 2 3\n1 2 3\n1 2 3\n1 2 3\n");
    const ProcessResult run = Q(
        {"animate", project, "--duration", "1", "--fps", "10", "--keys", m_files.Path("keys.csv")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("without length"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(m_files.Path("keys.csv")));
}

// Small frames from a camera flying along a bending path: the path ahead shows in the view.
// Frames of an earlier, longer run are removed; other files of the folder are kept.
// An output that is an input's file under another spelling, or through a link, is refused before
// anything is written: exit 2 naming it, the input byte for byte as it was.
TEST_F(QzhostProcess, OutputOntoAnInputIsRefused)
{
    const std::string project = NewProject("victim", kStraightFour);
    const std::string points = m_files.Path("victim.txt");
    const std::string track = m_files.Write("victim.gpx", "<gpx><trk><trkseg>"
                                                          "<trkpt lat=\"1\" lon=\"2\"/>"
                                                          "<trkpt lat=\"1.1\" lon=\"2\"/>"
                                                          "</trkseg></trk></gpx>");
    std::filesystem::create_directories(m_files.Path("sub"));
    std::vector<std::string> spellings = {m_files.Path("./victim"), m_files.Path("sub/../victim")};
    std::error_code code;
    std::filesystem::create_hard_link(project, m_files.Path("hard.qzp"), code);
    std::filesystem::create_hard_link(points, m_files.Path("hard.txt"), code);
    std::filesystem::create_hard_link(track, m_files.Path("hard.gpx"), code);
    if (!code)
        spellings.push_back(m_files.Path("hard"));
    std::filesystem::create_symlink("victim.qzp", m_files.Path("link.qzp"), code);
    std::filesystem::create_symlink("victim.txt", m_files.Path("link.txt"), code);
    std::filesystem::create_symlink("victim.gpx", m_files.Path("link.gpx"), code);
    if (!code)
        spellings.push_back(m_files.Path("link"));
    const std::string projectBytes = ReadWholeFile(project);
    const std::string pointsBytes = ReadWholeFile(points);
    const std::string trackBytes = ReadWholeFile(track);
    for (const std::string& spelling : spellings) {
        const std::string onProject = spelling + ".qzp";
        std::vector<std::vector<std::string>> commands = {
            {"new", "--points", points, "-o", spelling + ".txt"},
            {"new", "--points", spelling + ".txt", "-o", points},
            {"edit", project, "--flip", "-o", onProject},
            {"render", project, "--view", "wire", "--size", "8x8", "-o", onProject},
            {"path", project, "--count", "3", "-o", onProject},
            {"render", project, "--view", "wire", "--terrain", points, "-o", spelling + ".txt"},
        };
#ifdef QZ_TRACK_FIXTURES
        commands.push_back({"export", project, "--format", "gpx", "--count", "3", "-o", onProject});
        commands.push_back({"import", track, "-o", spelling + ".gpx"});
#endif
        for (const std::vector<std::string>& args : commands) {
            SCOPED_TRACE(args.front() + " onto " + args.back());
            const ProcessResult run = Q(args);
            EXPECT_EQ(run.status, 2) << run.err;
            EXPECT_EQ(run.err.rfind("qzhost: " + args.back() + ": is the input file", 0), 0u)
                << run.err;
            EXPECT_EQ(ReadWholeFile(project), projectBytes);
            EXPECT_EQ(ReadWholeFile(points), pointsBytes);
            EXPECT_EQ(ReadWholeFile(track), trackBytes);
        }
    }
}

TEST_F(QzhostProcess, AnimateFramesWritesEveryFrameOfTheAskedSize)
{
    const std::string project = NewProject("bent", kBentFive);
    const std::string folder = m_files.Path("frames");
    std::filesystem::create_directories(folder);
    m_files.Write("frames/frame_0009.png", "from a longer run");
    m_files.Write("frames/notes.txt", "kept");
    const ProcessResult run = Q({"animate", project, "--duration", "1", "--fps", "6", "--size",
                                 "96x64", "--look-ahead", "8", "--frames", folder});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    const std::vector<std::string> expected = {"frame_0001.png", "frame_0002.png", "frame_0003.png",
                                               "frame_0004.png", "frame_0005.png", "frame_0006.png",
                                               "notes.txt"};
    EXPECT_EQ(names, expected);
    for (int i = 1; i <= 6; ++i) {
        const Image image = ReadPng(folder + "/frame_000" + std::to_string(i) + ".png");
        EXPECT_EQ(image.width, 96);
        EXPECT_EQ(image.height, 64);
        EXPECT_GT(CurvePixels(image), 0) << "frame " << i;
    }
}

// Only names a run writes are replaced or removed: "frame_" with 4 to 9 digits. Other names
// that look alike are a user's and keep their content. (No name differs from a frame's in case
// alone: Windows folders take such a name as the frame's own.)
TEST_F(QzhostProcess, AnimateFramesTouchOnlyTheNamesItWrites)
{
    const std::string project = NewProject("bent", kBentFive);
    const std::string folder = m_files.Path("frames");
    std::filesystem::create_directories(folder);
    const char* kept[] = {"frame_01.png",   "frame_123.png",  "frame_0001.png.orig",
                          "frame_0002.jpg", "frame_0x10.png", "frame_0000000001.png",
                          "frame_+001.png", "frame_0000.png"};
    const char* removed[] = {"frame_0099.png", "frame_00002.png", "frame_000000003.png"};
    for (const char* name : kept)
        m_files.Write(std::string("frames/") + name, name);
    for (const char* name : removed)
        m_files.Write(std::string("frames/") + name, "from an earlier run");
    const ProcessResult run = Q({"animate", project, "--duration", "1", "--fps", "2", "--size",
                                 "32x32", "--frames", folder});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* name : kept)
        EXPECT_EQ(ReadWholeFile(folder + "/" + name), name);
    for (const char* name : removed)
        EXPECT_FALSE(std::filesystem::exists(folder + "/" + name)) << name;
    EXPECT_TRUE(std::filesystem::exists(folder + "/frame_0001.png"));
}

TEST_F(QzhostProcess, AnimateVideoHasTheAskedFramesAndRate)
{
    if (!QZ_VIDEO_BUILT)
        GTEST_SKIP() << "this build writes no videos";
    const std::string project = NewProject("bent", kBentFive);
    const std::string video = m_files.Path("flight.mp4");
    const ProcessResult run = Q({"animate", project, "--duration", "1.5", "--fps", "12", "--size",
                                 "64x48", "--video", video});
    ASSERT_EQ(run.status, 0) << run.err;
    const ProcessResult probe = RunCaptured(
        "ffprobe",
        {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
         "stream=nb_read_frames,r_frame_rate,width,height,pix_fmt,duration", "-of", "json", video},
        m_capture.Root().string(), {});
    ASSERT_EQ(probe.status, 0) << probe.err;
    const Json stream = Json::parse(probe.out)["streams"][0];
    EXPECT_EQ(stream["nb_read_frames"], "18"); // 1.5 s of 1/12 s frames
    EXPECT_EQ(stream["duration"], "1.500000");
    EXPECT_EQ(stream["r_frame_rate"], "12/1");
    EXPECT_EQ(stream["width"], 64);
    EXPECT_EQ(stream["height"], 48);
    EXPECT_EQ(stream["pix_fmt"], "yuv420p");
}

// Encoders that fail, or exit with success having written no video (what ffmpeg does when its
// own writes fail): each is a failure naming the video, and the old video stays as it was with
// no temporary file beside it.
TEST_F(QzhostProcess, AnimateVideoFromAFailingEncoderKeepsTheOldVideo)
{
    if (!QZ_VIDEO_BUILT)
        GTEST_SKIP() << "this build writes no videos";
    const std::string project = NewProject("bent", kBentFive);
    const std::string bin = m_files.Path("fake-bin");
    std::filesystem::create_directories(bin);
    const std::string video = m_files.Write("flight.mp4", "previous video");
    struct Case
    {
        const char* name;
        const char* script; // the encoder's body, run by /bin/sh with the frames on its input
        const char* said;   // in the message
    };
    const Case cases[] = {
        {"fails", "exec 0</dev/null; echo 'Conversion failed!' >&2; exit 1", "Conversion failed!"},
        {"writes nothing", "exec /bin/cat >/dev/null", "no playable video"},
        {"writes a cut-off box", "printf '\\000\\000\\000\\034ftypiso5'; exec /bin/cat >/dev/null",
         "no playable video"},
        {"writes no movie header",
         "printf '\\000\\000\\000\\010ftyp\\000\\000\\000\\010mdat'; exec /bin/cat "
         ">/dev/null",
         "no playable video"},
    };
    const std::string listing = m_files.Listing();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string encoder = bin + "/ffmpeg";
        std::ofstream(encoder) << "#!/bin/sh\n" << c.script << "\n";
        std::filesystem::permissions(encoder, std::filesystem::perms::owner_all);
        const ProcessResult run = RunCaptured(QZHOST_PATH,
                                              {"animate", project, "--duration", "1", "--fps", "4",
                                               "--size", "32x32", "--video", video},
                                              m_capture.Root().string(), {"PATH=" + bin});
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(run.err.rfind("qzhost: " + video + ": ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "not one line: " << run.err;
        EXPECT_EQ(ReadWholeFile(video), "previous video");
        EXPECT_EQ(m_files.Listing(), listing);
    }
}

TEST_F(QzhostProcess, AnimateVideoWithoutFfmpegIsAClearFailure)
{
    if (!QZ_VIDEO_BUILT)
        GTEST_SKIP() << "this build writes no videos";
    const std::string project = NewProject("bent", kBentFive);
    std::filesystem::create_directories(m_files.Path("empty-bin"));
    const std::string video = m_files.Path("flight.mp4");
    const ProcessResult run = RunCaptured(
        QZHOST_PATH,
        {"animate", project, "--duration", "1", "--fps", "4", "--size", "32x32", "--video", video},
        m_capture.Root().string(), {"PATH=" + m_files.Path("empty-bin")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("ffmpeg"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "not one line: " << run.err;
    EXPECT_EQ(m_files.Listing().find("flight"), std::string::npos) << m_files.Listing();
}
} // namespace
