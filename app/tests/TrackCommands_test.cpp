// qzhost import and export run as processes, and the object the import makes held against the
// curve the fit measured.

#include "CapturedRun.h"
#include "CommandSupport.h"
#include "HostSession.h"
#include "NumberText.h"
#include "TestFolder.h"
#include "TrackCurve.h"
#include "TrackFile.h"
#include "TrackWrite.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <sstream>

namespace {
using Json = nlohmann::json;

constexpr double kPlanetRadius = 6371000.0;
constexpr double kPi = 3.14159265358979323846;
constexpr double kMillimetre = 1e-3;
// Positions read back from a project or through the program agree to rounding of planet-sized
// coordinates (a few ulps of 6.4e6).
constexpr double kRounding = 1e-6;

std::string Fixture(const char* name)
{
    return std::string(QZ_TRACK_FIXTURES) + "/" + name;
}

class TrackCommands : public ::testing::Test
{
protected:
    ProcessResult Q(const std::vector<std::string>& args)
    {
        return RunCaptured(QZHOST_PATH, args, m_files.Root().string());
    }

    // The world points of the first object of a project.
    std::vector<Vec3d> Points(const std::string& project)
    {
        const ProcessResult run = Q({"info", project, "--json"});
        EXPECT_EQ(run.status, 0) << run.err;
        const Json info = Json::parse(run.out);
        std::vector<Vec3d> points;
        for (const Json& p : info["objects"][0]["points"])
            points.push_back(Vec3d(p[0].get<double>(), p[1].get<double>(), p[2].get<double>()));
        return points;
    }

    // The number after "largest deviation " in an import's report.
    static double ReportedDeviation(const std::string& report)
    {
        const std::size_t at = report.find("largest deviation ");
        return at == std::string::npos ? -1.0 : std::stod(report.substr(at + 18));
    }

    TestFolder m_files;
};

Vec3d Sphere(double radius, double latitude, double longitude)
{
    const double phi = latitude * kPi / 180.0;
    const double lambda = longitude * kPi / 180.0;
    return Vec3d(std::cos(phi) * std::cos(lambda), std::cos(phi) * std::sin(lambda),
                 std::sin(phi)) *
           radius;
}

// A winding walk of 3,000 points over 60 km with heights, written as GPX.
std::vector<GeoSample> Walk()
{
    std::vector<GeoSample> walk;
    for (int i = 0; i < 3000; ++i) {
        const double u = i / 2999.0;
        walk.push_back(GeoSample{0.0, 45.5 + 0.3 * u + 0.03 * std::sin(17.0 * u),
                                 7.0 + 0.6 * u + 0.02 * std::cos(11.0 * u),
                                 1500.0 + 400.0 * std::sin(5.0 * u)});
    }
    return walk;
}

// Import, export at equal arc length, import the export: the second path runs within its own
// reported deviation (plus the export's rounding) of the first one, everywhere along it.
TEST_F(TrackCommands, ImportOfAnExportGivesTheSamePath)
{
    const std::string track =
        m_files.Write("walk.gpx", TrackFileText(ExportFormat::Gpx, Walk(), "w"));
    const std::string first = m_files.Path("first.qzp");
    const ProcessResult imported = Q({"import", track, "-o", first, "--max-points", "40"});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_NE(imported.out.find("wrote " + first + ": 40 points"), std::string::npos)
        << imported.out;

    for (const char* format : {"gpx", "kml", "geojson"}) {
        SCOPED_TRACE(format);
        const std::string exported = m_files.Path(std::string("out.") + format);
        const ProcessResult out =
            Q({"export", first, "--format", format, "--count", "2500", "-o", exported});
        ASSERT_EQ(out.status, 0) << out.err;
        const std::string second = m_files.Path("second.qzp");
        const ProcessResult again = Q({"import", exported, "-o", second, "--max-points", "40"});
        ASSERT_EQ(again.status, 0) << again.err;
        const double deviation = ReportedDeviation(again.out);
        ASSERT_GE(deviation, 0.0) << again.out;

        TrackCurve a;
        TrackCurve b;
        ASSERT_TRUE(a.Build(Points(first), false));
        ASSERT_TRUE(b.Build(Points(second), false));
        const CurveDistance toFirst(a);
        // The samples are 24 m apart; between them the second curve may leave the first by
        // the sag of a chord of that length on these bends (well under a metre).
        double largest = 0.0;
        for (int i = 0; i <= 400; ++i) {
            Vec3d tangent;
            Vec3d bend;
            Vec3d p;
            b.Curve().ParameterAtLength(b.Length() * i / 400.0, p, tangent, bend);
            largest = std::max(largest, toFirst.Distance(p));
        }
        EXPECT_LE(largest, deviation + 1.0);
        EXPECT_NEAR(b.Length(), a.Length(), 1e-3 * a.Length());
    }
}

// A project through points written as "x y z" lines, its path named name (ten bytes: the stored
// default name "QZ_Nurbs 1" is overwritten in place, so the record keeps its size).
std::string NamedProject(TestFolder& files, const std::vector<Vec3d>& points, bool closed,
                         const std::string& name)
{
    std::string text;
    for (const Vec3d& p : points)
        text += NumberText(p.x) + " " + NumberText(p.y) + " " + NumberText(p.z) + "\n";
    const std::string project = files.Path("named.qzp");
    std::vector<std::string> args{"new", "--points", files.Write("named.txt", text), "-o", project};
    if (closed)
        args.push_back("--closed");
    const ProcessResult made = RunCaptured(QZHOST_PATH, args, files.Root().string());
    EXPECT_EQ(made.status, 0) << made.err;
    std::string bytes = ReadWholeFile(project);
    const std::string stored = "QZ_Nurbs 1";
    EXPECT_EQ(name.size(), stored.size());
    const std::size_t at = bytes.find(stored);
    EXPECT_NE(at, std::string::npos);
    bytes.replace(at, stored.size(), name);
    files.Write("named.qzp", bytes);
    return project;
}

// Four points about 1 km apart on the planet, east of Greenwich.
std::vector<Vec3d> PlanetSquare()
{
    return {Sphere(kPlanetRadius, 45.0, 7.0), Sphere(kPlanetRadius, 45.0, 7.01),
            Sphere(kPlanetRadius, 45.01, 7.01), Sphere(kPlanetRadius, 45.01, 7.0)};
}

// A closed path exports as a closed line: after N samples over the lap, its first position
// again, byte for byte; CSV gives that row the lap's length as its distance.
TEST_F(TrackCommands, LoopsExportEndingOnTheirFirstPoint)
{
    const std::string project = NamedProject(m_files, PlanetSquare(), true, "the square");
    const Json info = Json::parse(Q({"info", project, "--json"}).out);
    const double lap = info["objects"][0]["length"].get<double>();
    for (const char* format : {"gpx", "kml", "geojson"}) {
        SCOPED_TRACE(format);
        const ProcessResult out = Q({"export", project, "--format", format, "--count", "4"});
        ASSERT_EQ(out.status, 0) << out.err;
        TrackDocument document;
        std::string error;
        ASSERT_TRUE(ParseTrackText(out.out, "exported", document, error)) << error;
        const std::vector<TrackPoint>& points = document.lines.at(0).points;
        ASSERT_EQ(points.size(), 5u);
        EXPECT_EQ(points.back().latitude, points.front().latitude);
        EXPECT_EQ(points.back().longitude, points.front().longitude);
        EXPECT_EQ(points.back().height, points.front().height);
        EXPECT_NE(points[3].latitude, points.front().latitude); // four distinct samples before
    }
    const ProcessResult csv = Q({"export", project, "--format", "csv", "--step", "1000"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    std::vector<std::string> rows;
    std::istringstream lines(csv.out);
    for (std::string row; std::getline(lines, row);)
        rows.push_back(row);
    ASSERT_GE(rows.size(), 4u);
    const std::string first = rows[1].substr(rows[1].find(','));
    EXPECT_EQ(rows.back(), NumberText(lap) + first);
    // An open path ends where it ends, without a repeat.
    const std::string open = NamedProject(m_files, PlanetSquare(), false, "open squar");
    const ProcessResult line = Q({"export", open, "--format", "geojson", "--count", "4"});
    EXPECT_EQ(Json::parse(line.out)["geometry"]["coordinates"].size(), 4u);
}

// Numbers of any size are written whole: a path 1e100 from the planet centre exports heights of
// 1e100, which a fixed-point form cut to a buffer's length would not.
TEST_F(TrackCommands, ExportWritesLargeNumbersWhole)
{
    const std::string project =
        NamedProject(m_files, {Vec3d(1e100, 0, 0), Vec3d(1e100, 1e99, 0), Vec3d(1e100, 2e99, 0)},
                     false, "far  away ");
    const ProcessResult csv = Q({"export", project, "--format", "csv", "--count", "2"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    std::istringstream lines(csv.out);
    std::string header;
    std::string row;
    std::getline(lines, header);
    std::getline(lines, row);
    const double height = std::stod(row.substr(row.rfind(',') + 1));
    EXPECT_NEAR(height / 1e100, 1.0, 1e-12) << row;
}

// A stored name that is no UTF-8 and holds terminal controls: every output is valid text of its
// format (JSON parsers refuse bytes that are no UTF-8), the terminal gets no control byte, and
// the stored name is kept.
TEST_F(TrackCommands, NamesThatAreNoUtf8GiveValidOutputs)
{
    const std::string name = "Z\xFCrich\x1b[1m"; // Latin-1 u-umlaut, then "bold" for a terminal
    const std::string project = NamedProject(m_files, PlanetSquare(), false, name);
    const std::string shown = "Z\xEF\xBF\xBDrich";

    const std::string bell = m_files.Path("bell\x07.qzp"); // the file's own name, too
    std::filesystem::copy_file(project, bell);
    const ProcessResult text = Q({"info", bell});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out.find('\x07'), std::string::npos);
    EXPECT_NE(text.out.find("bell\\x07.qzp: 1 object"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("\"" + shown + "\\x1b[1m\""), std::string::npos) << text.out;
    EXPECT_EQ(text.out.find('\x1b'), std::string::npos);
    EXPECT_NO_THROW(Json(text.out).dump()) << "not UTF-8"; // dump refuses ill-formed bytes

    const ProcessResult json = Q({"info", project, "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(Json::parse(json.out)["objects"][0]["name"], shown + "\x1b[1m");

    for (const char* format : {"gpx", "kml", "geojson", "csv"}) {
        SCOPED_TRACE(format);
        const ProcessResult out = Q({"export", project, "--format", format, "--count", "3"});
        ASSERT_EQ(out.status, 0) << out.err;
        EXPECT_NO_THROW(Json(out.out).dump()) << "not UTF-8";
        EXPECT_EQ(out.out.find('\x1b'), std::string::npos);
        TrackDocument document;
        std::string error;
        if (std::string(format) != "csv") {
            ASSERT_TRUE(ParseTrackText(out.out, "exported", document, error)) << error;
            EXPECT_EQ(document.lines.at(0).name.substr(0, shown.size()), shown);
        }
    }
    // The project itself still holds the name as it came.
    EXPECT_NE(ReadWholeFile(project).find(name), std::string::npos);
}

// Export writes latitude, longitude and height of the world points; read back, each sample is
// the path point at its distance to 1 mm.
TEST_F(TrackCommands, ExportGivesThePathSamplesInLatitudeLongitudeAndHeight)
{
    const std::string track = Fixture("meridian.geojson");
    const std::string project = m_files.Path("m.qzp");
    ASSERT_EQ(Q({"import", track, "-o", project}).status, 0);
    const ProcessResult csv = Q({"export", project, "--format", "csv", "--count", "11"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    const ProcessResult path = Q({"path", project, "--count", "11", "--world", "--format", "json"});
    ASSERT_EQ(path.status, 0) << path.err;
    const Json samples = Json::parse(path.out)["samples"];
    std::istringstream rows(csv.out);
    std::string row;
    std::getline(rows, row);
    EXPECT_EQ(row, "s,latitude,longitude,height");
    for (const Json& sample : samples) {
        ASSERT_TRUE(std::getline(rows, row));
        double s = 0, latitude = 0, longitude = 0, height = 0;
        ASSERT_EQ(std::sscanf(row.c_str(), "%lf,%lf,%lf,%lf", &s, &latitude, &longitude, &height),
                  4);
        EXPECT_LE(std::fabs(longitude), 180.0);
        const Vec3d p(sample["point"][0].get<double>(), sample["point"][1].get<double>(),
                      sample["point"][2].get<double>());
        EXPECT_NEAR((Sphere(kPlanetRadius + height, latitude, longitude) - p).Length(), 0.0,
                    kMillimetre);
        EXPECT_NEAR(s, sample["s"].get<double>(), kMillimetre);
    }
}

struct PlaceCase
{
    const char* file;
    std::vector<std::string> options;
    // Heights of the path's points above the sphere, in order (the fixture's track points all
    // stay: each has fewer points than the path may hold).
    std::vector<double> heights;
    double deviationBelow; // metres
};

// The track points are the path's points when there are few of them; heights come from the
// file, --height or 0; the meridian and the pole need nothing special in world coordinates.
TEST_F(TrackCommands, PlacesTheTrackPointsOnTheSphere)
{
    const PlaceCase cases[] = {
        // Points without a height take their neighbours' (the ends the nearest one); --height is
        // for lines without any.
        {"no_heights_1_0.gpx", {}, {15.0, 15.0, 15.0}, kRounding},
        {"no_heights_1_0.gpx", {"--height", "250"}, {15.0, 15.0, 15.0}, kRounding},
        {"meridian.geojson", {}, {0, 0, 0, 0, 0}, kRounding},
        {"placemarks_namespaces.kml", {"--track", "1", "--height", "250"}, {250, 250}, kRounding},
        {"pole.gpx", {}, {100, 100, 100, 100, 100, 100, 100}, kRounding},
        // Repeats while standing still are dropped: 7 points, 4 distinct.
        {"repeats.gpx", {}, {0, 0, 0, 0}, kRounding},
        // A loop's repeated start is not a point of its own.
        {"loop.kml", {"--closed"}, {30, 30, 30, 30}, kRounding},
        {"loop.kml", {}, {30, 30, 30, 30, 30}, kRounding},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string project = m_files.Path("p.qzp");
        std::vector<std::string> args{"import", Fixture(c.file), "-o", project};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const ProcessResult run = Q(args);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_LE(ReportedDeviation(run.out), c.deviationBelow) << run.out;
        const std::vector<Vec3d> points = Points(project);
        ASSERT_EQ(points.size(), c.heights.size());
        for (std::size_t i = 0; i < points.size(); ++i)
            EXPECT_NEAR(points[i].Length() - kPlanetRadius, c.heights[i], kRounding);
    }
}

TEST_F(TrackCommands, DropPutsEveryPointAtTheGroundOffset)
{
    const std::string project = m_files.Path("d.qzp");
    const ProcessResult run = Q({"import", Fixture("no_heights_1_0.gpx"), "-o", project, "--drop"});
    ASSERT_EQ(run.status, 0) << run.err;
    const Json info = Json::parse(Q({"info", project, "--json"}).out)["objects"][0];
    const double offset = info["parameters"]["Ground Offset"].get<double>();
    for (const Json& p : info["points"])
        EXPECT_NEAR(Vec3d(p[0].get<double>(), p[1].get<double>(), p[2].get<double>()).Length(),
                    kPlanetRadius + offset, kRounding);
}

TEST_F(TrackCommands, ListsTheLinesWithTheirPointsAndLengths)
{
    const ProcessResult run = Q({"import", "--list", Fixture("segments_extensions.gpx")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(": GPX, 2 lines\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("--track 0 (track \"Two segments\"): 3 points, 3 distinct, length "),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("--track 1 (route \"Route\"): 2 points, 2 distinct, length "),
              std::string::npos);

    const std::string project = m_files.Path("route.qzp");
    ASSERT_EQ(
        Q({"import", Fixture("segments_extensions.gpx"), "--track", "1", "-o", project}).status, 0);
    const std::vector<Vec3d> points = Points(project);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_NEAR((points[1] - Sphere(kPlanetRadius + 20.0, -34.0, 18.5)).Length(), 0.0, kRounding);
}

// A receiver's file: an empty "ACTIVE LOG" first, then the day's track (one height missing), then
// a route. Without --track the first line with two distinct points is taken and named on standard
// error; the path is named after it; --list marks it; asked for, the empty one is refused by its
// index.
TEST_F(TrackCommands, TakesTheFirstUsableLineAndSaysWhich)
{
    const std::string track = m_files.Write(
        "device.gpx",
        "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
        "<trk><name>ACTIVE LOG</name><trkseg></trkseg></trk>\n"
        "<trk><name>Ridge walk</name><trkseg><trkpt lat=\"46.5\" lon=\"7.25\"><ele>1200</ele>"
        "</trkpt><trkpt lat=\"46.5\" lon=\"7.26\"/><trkpt lat=\"46.5\" lon=\"7.27\"><ele>1300"
        "</ele></trkpt></trkseg></trk>\n"
        "<rte><rtept lat=\"1\" lon=\"2\"/><rtept lat=\"1.5\" lon=\"2\"/></rte></gpx>\n");
    const std::string project = m_files.Path("walk.qzp");
    const ProcessResult run = Q({"import", track, "-o", project});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "qzhost: " + track +
                           ": importing --track 1 (track \"Ridge walk\"), the first line with 2 "
                           "distinct points or more (the file holds 3; see --list)\n");
    EXPECT_NE(run.out.find("read " + track + ": --track 1 (track \"Ridge walk\"): 3 points"),
              std::string::npos)
        << run.out;
    const Json object = Json::parse(Q({"info", project, "--json"}).out)["objects"][0];
    EXPECT_EQ(object["name"], "Ridge walk");
    const std::vector<Vec3d> points = Points(project);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_NEAR(points[1].Length() - kPlanetRadius, 1250.0, 1e-3); // halfway between its neighbours

    const ProcessResult list = Q({"import", "--list", track});
    EXPECT_NE(list.out.find("--track 0 (track \"ACTIVE LOG\"): 0 points, 0 distinct, length 0\n"),
              std::string::npos)
        << list.out;
    EXPECT_NE(list.out.find("(imported without --track)"), list.out.find("--track 2"));
    EXPECT_LT(list.out.find("(imported without --track)"), list.out.find("--track 2"));
    EXPECT_GT(list.out.find("(imported without --track)"), list.out.find("--track 1"));

    const ProcessResult empty = Q({"import", track, "--track", "0", "-o", project});
    EXPECT_EQ(empty.status, 1);
    EXPECT_EQ(empty.err, "qzhost: " + track +
                             ": --track 0 (track \"ACTIVE LOG\") has 0 distinct points, fewer "
                             "than 2\n");
    for (const ProcessResult* r : {&run, &list, &empty})
        EXPECT_EQ(r->err.find("line 0"), std::string::npos) << r->err;

    // Asked for by its index, the route is taken without a note; an unnamed line names the path
    // after the file.
    const ProcessResult route = Q({"import", track, "--track", "2", "-o", project});
    ASSERT_EQ(route.status, 0) << route.err;
    EXPECT_EQ(route.err, "");
    EXPECT_EQ(Json::parse(Q({"info", project, "--json"}).out)["objects"][0]["name"], "device");
}

// Longitudes that run on past 180 degrees (a track across the antimeridian written without the
// jump) are the same places as their wrapped values: the path runs the short way, and its end is
// the track's last point.
TEST_F(TrackCommands, CrossesTheAntimeridianWithContinuousLongitudes)
{
    const std::string track = m_files.Write(
        "fiji.geojson", "{\"type\": \"LineString\", \"coordinates\": [[179.9, -17, "
                        "10], [180.0, -17.05, 10], [180.1, -17.1, 10], [180.2, -17.1, "
                        "10]]}");
    const std::string project = m_files.Path("fiji.qzp");
    ASSERT_EQ(Q({"import", track, "-o", project}).status, 0);
    const std::vector<Vec3d> points = Points(project);
    ASSERT_EQ(points.size(), 4u);
    EXPECT_NEAR((points[3] - Sphere(kPlanetRadius + 10.0, -17.1, -179.8)).Length(), 0.0, kRounding);
    double chords = 0.0;
    for (std::size_t i = 1; i < points.size(); ++i)
        chords += (points[i] - points[i - 1]).Length();
    EXPECT_LT(chords, 40000.0); // about 34 km, not around the planet

    // The path's end at t = 1 is the last point exactly as the project holds it.
    const ProcessResult end = Q({"at", project, "--t", "1", "--json"});
    ASSERT_EQ(end.status, 0) << end.err;
    const Json at = Json::parse(end.out);
    const Json& p = at.contains("point") ? at["point"] : at["samples"][0]["point"];
    EXPECT_NEAR(
        (Vec3d(p[0].get<double>(), p[1].get<double>(), p[2].get<double>()) - points[3]).Length(),
        0.0, kRounding);
    const ProcessResult csv = Q({"export", project, "--format", "csv", "--count", "3"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    EXPECT_NE(csv.out.find(",-179.80000000"), std::string::npos) << csv.out; // to 1e-8 degrees
}

// Deep nesting kills nothing, whether listed or imported.
TEST_F(TrackCommands, ListsAndImportsDeeplyNestedFilesWithoutCrashing)
{
    const std::string track =
        m_files.Write("deep.geojson", "{\"type\": \"LineString\", \"coordinates\": [[1, 2], " +
                                          std::string(60000, '[') + std::string(60000, ']') + "]}");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"import", "--list", track},
          std::vector<std::string>{"import", track, "-o", m_files.Path("d.qzp")}}) {
        const ProcessResult run = Q(args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "qzhost: " + track +
                               ":1:558: malformed JSON: containers nested deeper than 512\n");
    }
}

struct RefusalCase
{
    const char* label;
    std::string track; // file content
    std::vector<std::string> options;
    std::string message; // what follows "qzhost: <file>"
};

// Every refusal: exit 1, one line naming the file (with its place where the text has one), and
// the output file is left as it was.
TEST_F(TrackCommands, RefusesBadTracksAndWritesNothing)
{
    const std::string gpx = "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><trkseg>\n";
    const RefusalCase cases[] = {
        {"malformed",
         gpx + "<trkpt lat=\"1\" lon=\"2\">\n</trkseg>",
         {},
         ":3:3: malformed XML: Start-end tags mismatch"},
        {"one distinct point",
         gpx + "<trkpt lat=\"1\" lon=\"2\"/><trkpt lat=\"1\" lon=\"2\"/>"
               "</trkseg></trk></gpx>",
         {},
         ": --track 0 (track) has 1 distinct points, fewer than 2"},
        {"loop of two",
         gpx + "<trkpt lat=\"1\" lon=\"2\"/><trkpt lat=\"1.1\" lon=\"2\"/>"
               "</trkseg></trk></gpx>",
         {"--closed"},
         ": --track 0 (track) has 2 distinct points, fewer than 3"},
        {"no such line",
         gpx + "<trkpt lat=\"1\" lon=\"2\"/></trkseg></trk></gpx>",
         {"--track", "3"},
         ": --track 3: the file holds 1 line, --track 0"},
        {"beyond the pole",
         gpx + "<trkpt lat=\"-90.01\" lon=\"2\"/></trkseg></trk></gpx>",
         {},
         ":2:2: latitude -90.01 is beyond +-90 degrees"},
        {"below the centre",
         gpx + "<trkpt lat=\"1\" lon=\"2\"/><trkpt lat=\"1.1\" lon=\"2\"><ele>-6371000</ele>"
               "</trkpt></trkseg></trk></gpx>",
         {},
         ":2:55: height -6371000 m is outside -12000 to 1000000 m"},
        {"below the centre by --height",
         gpx + "<trkpt lat=\"1\" lon=\"2\"/><trkpt lat=\"1.1\" lon=\"2\"/></trkseg></trk></gpx>",
         {"--height", "-6371000"},
         ": --track 0 (track): point 0 has height -6371000, at or below the planet centre"},
        {"no usable line",
         gpx + "<trkpt lat=\"1\" lon=\"2\"/></trkseg></trk><trk><trkseg></trkseg></trk></gpx>",
         {},
         ": no line has 2 distinct points or more (2 lines, see --list)"},
        {"number overflow",
         "{\"type\": \"LineString\", \"coordinates\": [[1, 2], [1e400, 3]]}",
         {},
         ":1:49: malformed JSON: the number '1e400' is beyond the range of a double"},
        {"position nested without end",
         "{\"type\": \"LineString\", \"coordinates\": [[1, 2], " + std::string(60000, '[') +
             std::string(60000, ']') + "]}",
         {},
         ":1:558: malformed JSON: containers nested deeper than 512"},
        {"tolerance not met",
         TrackFileText(ExportFormat::Gpx, Walk(), "w"),
         {"--max-points", "5", "--tolerance", "0.5"},
         ": --track 0 (track \"w\"): 5 points reach"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string track = m_files.Write("bad.gpx", c.track);
        const std::string project = m_files.Write("kept.qzp", "old content");
        std::vector<std::string> args{"import", track, "-o", project};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const ProcessResult run = Q(args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err.rfind("qzhost: " + track + c.message, 0), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
        EXPECT_EQ(ReadWholeFile(project), "old content");
        const auto files = std::distance(std::filesystem::directory_iterator(m_files.Root()),
                                         std::filesystem::directory_iterator());
        EXPECT_EQ(files, 2) << m_files.Listing(); // no temporary file left behind
    }
}

// Options out of their ranges or missing are usage faults (exit 2) that write nothing.
TEST_F(TrackCommands, RefusesBadOptionsAsUsage)
{
    const std::string track = Fixture("pole.gpx");
    const std::string project = m_files.Path("p.qzp");
    const std::vector<std::vector<std::string>> cases = {
        {"import", track},
        {"import", track, "-o", project, "--max-points", "1"},
        {"import", track, "-o", project, "--max-points", "65"},
        {"import", track, "-o", project, "--tolerance", "0"},
        {"import", track, "-o", project, "--height", "5", "--drop"},
        {"export", project, "--format", "shp", "--count", "3"},
        {"export", project, "--format", "gpx"},
        {"export", project, "--format", "gpx", "--count", "3", "--step", "2"},
    };
    for (const std::vector<std::string>& args : cases) {
        SCOPED_TRACE(args.back());
        const ProcessResult run = Q(args);
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_FALSE(std::filesystem::exists(project));
    }
    // Bounds are named as the help names them, not as the largest double printed in full.
    const ProcessResult line = Q({"import", track, "-o", project, "--track", "-1"});
    EXPECT_NE(line.err.find("--track: must be 0 or more: -1"), std::string::npos) << line.err;
    const ProcessResult step = Q({"export", project, "--format", "csv", "--step", "-1"});
    EXPECT_NE(step.err.find("--step: must be above 0: -1"), std::string::npos) << step.err;
    // Numbers whose products with others would overflow, and whole numbers in other notations.
    const std::vector<std::pair<std::vector<std::string>, std::string>> named = {
        {{"import", track, "-o", project, "--height", "1e300"}, "--height: must be at most"},
        {{"import", track, "-o", project, "--tolerance", "1e300"}, "--tolerance: must be at most"},
        {{"export", project, "--format", "csv", "--step", "1e300"}, "--step: must be at most"},
        {{"import", track, "-o", project, "--max-points", "0x10"},
         "--max-points: not a decimal number: 0x10"},
        {{"import", track, "-o", project, "--track", " 1"}, "--track: not a number (it holds"},
        {{"export", project, "--format", "csv", "--count", "abc"}, "--count: not a number: abc"},
    };
    for (const auto& [args, message] : named) {
        SCOPED_TRACE(message);
        const ProcessResult run = Q(args);
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(project));
    }
}

// The curve the fit measures is the one the module's object builds through the same points:
// few points (doubled ends), many, open and closed.
TEST(TrackCurve, IsTheCurveOfThePathObject)
{
    HostSession session;
    std::string error;
    ASSERT_TRUE(session.LoadModule(QZ_MODULE_PATH, error)) << error;
    const std::vector<Vec3d> row = {Vec3d(0, 0, 0),     Vec3d(100, 20, 5),  Vec3d(180, 90, -3),
                                    Vec3d(200, 200, 0), Vec3d(120, 260, 8), Vec3d(30, 240, 2),
                                    Vec3d(-40, 150, 0)};
    for (std::size_t count : {std::size_t(2), std::size_t(3), std::size_t(4), std::size_t(7)})
        for (bool closed : {false, true}) {
            SCOPED_TRACE(std::to_string(count) + (closed ? " closed" : " open"));
            const std::vector<Vec3d> points(row.begin(), row.begin() + count);
            // A closed pair is stored that way but loads as the open path through it.
            const bool loop = closed && count >= 3;
            PreviewObject& object = MakePathObject(session, QZ_MODULE_PATH, points, loop, "row");
            TrackCurve curve;
            ASSERT_TRUE(curve.Build(points, closed));
            EXPECT_EQ(curve.Length(), object.CurveLength());
            for (int i = 0; i <= 20; ++i) {
                Vec3d p, q, tangent, bend;
                object.EvaluatePoint(i / 20.0, p, tangent, bend);
                q = curve.Curve().SampleAt(i / 20.0, tangent, bend);
                EXPECT_EQ(p, q);
            }
        }
}
} // namespace
