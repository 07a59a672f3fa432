// Writes the seed corpora of the fuzz targets into a folder (the first argument), made from real
// objects rather than stored as opaque files:
//   project/  project files saved by the host from curve objects: open and closed rows of 2, 3,
//             4, 5 and 64 points, an object without a curve, one placed by a creation drag, a
//             moved one with every parameter set, two objects in one file, and that object in
//             every older parameter layout 1 to 6;
//   object/   the same objects as the object-block target reads them: parameter version, the
//             parameter values in its layout, then what the object's Save writes;
//   points/   points files of several shapes, with comments, blank lines, CRLF ends, tabs and
//             exponents, and a few that the reader refuses;
//   track_xml/, track_geojson/ (with the track formats) the readers' own test files and tracks
//             as devices and map tools write them: an empty first track, heights split by
//             comments or missing, KML extension tracks, nested collections, a walk exported in
//             each format; track_import/ the same files behind a byte of fit options.

#include "NurbsProject.h"

#ifdef QZ_TRACKS
#include "TrackWrite.h"
#endif

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;
using namespace fuzzsupport;

constexpr int kOldestLayout = 1;
constexpr int kNewestOldLayout = 6;
constexpr int kDiscardedValue = 3; // what an old file held in its integers without successor
constexpr int kUnknownVersions[] = {0, -1, 8, 99};
constexpr double kRowSpacing = 10.0; // scene units between neighbouring points of a row
constexpr double kPlanetRadius = 6371000.0;
constexpr double kFullTurn = 6.283185307179586; // radians

// A bent row of n points in object space: x grows, y and z wave, so no three are collinear.
std::vector<Vec3d> Row(int n)
{
    std::vector<Vec3d> points;
    for (int i = 0; i < n; ++i)
        points.emplace_back(kRowSpacing * i, 5.0 * std::sin(i), 2.0 * std::cos(0.5 * i));
    return points;
}

// n points around a circle, for closed curves.
std::vector<Vec3d> Ring(int n)
{
    std::vector<Vec3d> points;
    const double step = kFullTurn / n;
    for (int i = 0; i < n; ++i)
        points.emplace_back(20.0 * std::cos(step * i), 20.0 * std::sin(step * i), 1.0 * i);
    return points;
}

struct Seed
{
    std::string name;
    std::unique_ptr<QZ_Nurbs> object;
};

std::vector<Seed> Objects()
{
    std::vector<Seed> seeds;
    for (const int n : {2, 3, 4, 5, 64})
        seeds.push_back({"open_" + std::to_string(n), ObjectThrough(Row(n))});
    for (const int n : {3, 4, 5, 64})
        seeds.push_back({"closed_" + std::to_string(n), ObjectThrough(Ring(n), true)});

    seeds.push_back({"no_curve", std::make_unique<QZ_Nurbs>()});

    auto dragged = std::make_unique<QZ_Nurbs>();
    const Vec3d start(kPlanetRadius, 0.0, 0.0);
    const Vec3d end(kPlanetRadius, 3000.0, 500.0);
    dragged->MouseDown(start, &globalCore.currentContext, Matrix());
    dragged->MouseDrag(end, &globalCore.currentContext);
    dragged->MouseUp(end, &globalCore.currentContext);
    seeds.push_back({"creation_drag", std::move(dragged)});

    NurbsParams params;
    params.numPoints = 6;
    params.curveColor = Color(0.2, 0.4, 0.6);
    params.pointsColor = Color(0.9, 0.8, 0.7);
    params.groundOffset = 12.5;
    params.selectLow = 1;
    params.selectHigh = 4;
    params.groundReference = -3.25;
    NurbsData data = NurbsData::WithPoints(Row(6));
    data.name = "moved path";
    data.storedVector = Vec3d(1.0, 2.0, 3.0);
    std::unique_ptr<QZ_Nurbs> moved = LoadedObject(params, data.Bytes());
    if (moved)
        moved->Translate(Vec3d(100.0, -50.0, 25.0), nullptr, nullptr);
    seeds.push_back({"moved_all_params", std::move(moved)});
    return seeds;
}

QZ_Nurbs* Find(std::vector<Seed>& seeds, const std::string& name)
{
    for (Seed& seed : seeds)
        if (seed.name == name)
            return seed.object.get();
    return nullptr;
}

bool WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

bool WriteText(const fs::path& path, const std::string& text)
{
    return WriteFile(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// The object-block input: version, parameter values in its layout, the object's data.
std::vector<std::uint8_t> BlockInput(QZ_Nurbs& object, int version)
{
    VexaMemoryOutputStream s;
    s << version;
    ParamsOf(object).Write(s, version, kDiscardedValue);
    const std::vector<std::uint8_t> data = SavedObjectData(object);
    s.WriteBytes(data.data(), data.size());
    return s.Bytes();
}

NurbsRecord OldLayoutRecord(QZ_Nurbs& object, int version)
{
    NurbsRecord record;
    record.version = version;
    record.params = ParamsOf(object);
    record.discarded = kDiscardedValue;
    record.objectData = SavedObjectData(object);
    return record;
}

std::string PointsText(const std::vector<Vec3d>& points, const char* lineEnd)
{
    std::string text;
    char line[128];
    for (const Vec3d& p : points) {
        std::snprintf(line, sizeof line, "%.17g %.17g %.17g%s", p.x, p.y, p.z, lineEnd);
        text += line;
    }
    return text;
}

bool WriteProjects(const fs::path& folder, std::vector<Seed>& seeds)
{
    bool ok = true;
    for (Seed& seed : seeds) {
        const std::vector<std::uint8_t> bytes = SavedProject({seed.object.get()});
        ok = ok && !bytes.empty() && WriteFile(folder / (seed.name + ".vxp"), bytes);
    }
    ok = ok && WriteFile(folder / "two_objects.vxp",
                         SavedProject({Find(seeds, "open_4"), Find(seeds, "closed_5")}));
    QZ_Nurbs& moved = *seeds.back().object;
    for (int version = kOldestLayout; version <= kNewestOldLayout; ++version)
        ok = ok && WriteFile(folder / ("layout_" + std::to_string(version) + ".vxp"),
                             ProjectBytes({OldLayoutRecord(moved, version)}));
    return ok;
}

bool WriteBlocks(const fs::path& folder, std::vector<Seed>& seeds)
{
    bool ok = true;
    for (Seed& seed : seeds)
        ok = ok &&
             WriteFile(folder / (seed.name + ".bin"), BlockInput(*seed.object, kCurrentLayout));
    QZ_Nurbs& moved = *seeds.back().object;
    for (int version = kOldestLayout; version <= kNewestOldLayout; ++version)
        ok = ok && WriteFile(folder / ("layout_" + std::to_string(version) + ".bin"),
                             BlockInput(moved, version));
    for (const int version : kUnknownVersions)
        ok = ok && WriteFile(folder / ("version_" + std::to_string(version) + ".bin"),
                             BlockInput(moved, version));
    return ok;
}

bool WritePoints(const fs::path& folder)
{
    std::vector<Vec3d> planet;
    for (int i = 0; i < 8; ++i)
        planet.emplace_back(kPlanetRadius * std::cos(0.001 * i),
                            kPlanetRadius * std::sin(0.001 * i), 1.0 * (i % 2));
    const std::vector<std::pair<std::string, std::string>> files = {
        {"two.txt", PointsText(Row(2), "\n")},
        {"four.txt", PointsText(Row(4), "\n")},
        {"sixty_four.txt", PointsText(Row(64), "\n")},
        {"sixty_five.txt", PointsText(Row(65), "\n")},
        {"one.txt", PointsText(Row(1), "\n")},
        {"crlf.txt", PointsText(Ring(5), "\r\n")},
        {"planet.txt", PointsText(planet, "\n")},
        {"commented.txt", "# a path\n\n0 0 0   # start\n\t1.5\t-2e3  +3\n  \n4 5 6\n# end"},
        {"exponents.txt", "1e-9 2E+2 -0.0\n.5 5. -1e308\n"},
        {"not_a_number.txt", "0 0 0\n1 x 2\n"},
        {"too_few.txt", "0 0\n"},
        {"too_many.txt", "0 0 0 0\n1 1 1\n"},
        {"infinite.txt", "0 0 0\n1e999 0 0\n"},
    };
    bool ok = true;
    for (const auto& [name, text] : files)
        ok = ok && WriteText(folder / name, text);
    return ok;
}
#ifdef QZ_TRACKS
// A walk of n fixes a few metres apart, winding and climbing, as an export writes it.
std::vector<GeoSample> Walk(int n)
{
    std::vector<GeoSample> walk;
    for (int i = 0; i < n; ++i)
        walk.push_back(GeoSample{0.0, 46.5 + 0.0004 * i + 0.002 * std::sin(0.3 * i),
                                 7.25 + 0.0005 * i + 0.002 * std::cos(0.2 * i), 1200.0 + 3.0 * i});
    return walk;
}

std::vector<std::pair<std::string, std::string>> TrackFiles()
{
    const std::string gpx =
        "<?xml version=\"1.0\"?>\n<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" "
        "version=\"1.1\">\n";
    const std::string kml =
        "<?xml version=\"1.0\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\" "
        "xmlns:gx=\"http://www.google.com/kml/ext/2.2\">\n";
    return {
        {"walk.gpx", TrackFileText(ExportFormat::Gpx, Walk(60), "walk")},
        {"walk.kml", TrackFileText(ExportFormat::Kml, Walk(60), "walk")},
        {"walk.geojson", TrackFileText(ExportFormat::GeoJson, Walk(60), "walk")},
        {"active_log.gpx",
         gpx + "<trk><name>ACTIVE LOG</name><trkseg></trkseg></trk>\n<trk><name>Day 1</name>"
               "<trkseg>\n<trkpt lat=\"46.5\" lon=\"7.25\"><ele>1200</ele><time>2026-06-01T08:00:"
               "00Z</time></trkpt>\n<trkpt lat=\"46.5005\" lon=\"7.2504\"/>\n<trkpt lat=\"46.501\" "
               "lon=\"7.251\"><ele>10<!-- x -->03</ele></trkpt>\n<trkpt lat=\"46.502\" "
               "lon=\"7.2525\">"
               "<ele><![CDATA[1210]]></ele></trkpt>\n</trkseg><trkseg><trkpt lat=\"46.503\" "
               "lon=\"7.254\"><ele>1215.5</ele></trkpt></trkseg></trk>\n<rte><rtept lat=\"1\" "
               "lon=\"2\"/><rtept lat=\"1.01\" lon=\"2.01\"/></rte>\n<wpt lat=\"3\" "
               "lon=\"4\"/>\n</gpx>\n"},
        {"antimeridian.gpx",
         gpx + "<trk><trkseg><trkpt lat=\"-17.0\" lon=\"179.98\"/><trkpt lat=\"-17.01\" "
               "lon=\"180.01\"/><trkpt lat=\"-17.02\" lon=\"180.05\"/><trkpt lat=\"-17.02\" "
               "lon=\"-179.9\"/></trkseg></trk></gpx>\n"},
        {"extension_track.kml",
         kml + "<Document><Folder><Placemark><name>Flight</name><gx:Track>\n<when>2026-06-01T08:00:"
               "00Z</when><gx:coord>-122.4 37.6 150</gx:coord>\n<gx:coord>-122.45 37.65 "
               "220</gx:coord>\n<gx:coord>-122.5 37.7 300.25</gx:coord></gx:Track></Placemark>"
               "<Placemark><MultiGeometry><LineString><coordinates>8.1,47.2,500 8.2,47.3 "
               "8.3,47.35,510</coordinates></LineString></MultiGeometry></Placemark></Folder>"
               "</Document></kml>\n"},
        // Through the same place twice: a fuzzing find, where the greedy path took a point twice.
        {"revisit.geojson",
         "{\"type\":\"LineString\",\"coordinates\":[[7,6],[7,1],[7,4],[7,6],[7,0]]}"},
        {"collections.geojson",
         "{\"type\": \"FeatureCollection\", \"features\": [\n {\"type\": \"Feature\", "
         "\"properties\": {\"name\": \"Canal \\u00e9\\ud83d\\ude00\"}, \"geometry\": "
         "{\"type\": \"GeometryCollection\", \"geometries\": [{\"type\": \"LineString\", "
         "\"coordinates\": [[4.89, 52.37, -2], [4.9, 52.38], [4.91, 52.385, -1.5e0, 17]]}, "
         "{\"type\": \"Point\", \"coordinates\": [1, 2]}]}},\n {\"type\": \"Feature\", "
         "\"geometry\": null, \"properties\": null},\n {\"type\": \"Feature\", \"geometry\": "
         "{\"type\": \"MultiLineString\", \"coordinates\": [[[2.35, 48.85], [2.36, 48.86]], "
         "[[2.37, 48.87, 35], [2.38, 48.88, 36]]]}, \"properties\": {\"name\": true}}]}\n"},
    };
}

bool WriteTracks(const fs::path& root)
{
    std::vector<std::pair<std::string, std::string>> files = TrackFiles();
    std::error_code code;
    for (const auto& entry : fs::directory_iterator(QZ_TRACK_FIXTURES, code)) {
        std::ifstream in(entry.path(), std::ios::binary);
        files.emplace_back(entry.path().filename().string(),
                           std::string(std::istreambuf_iterator<char>(in), {}));
    }
    if (code)
        return false;
    // Option bytes of the import target: open or closed, 2 to 64 points, with or without a
    // tolerance (0x61: closed, 50 points).
    constexpr unsigned char kOptionBytes[] = {0x7E, 0x01, 0x13, 0x61, 0xFF};
    bool ok = true;
    for (const auto& [name, text] : files) {
        const bool json = name.size() > 8 && name.compare(name.size() - 8, 8, ".geojson") == 0;
        ok = ok && WriteText(root / (json ? "track_geojson" : "track_xml") / name, text);
        for (const unsigned char option : kOptionBytes)
            ok = ok && WriteText(root / "track_import" /
                                     (std::to_string(static_cast<int>(option)) + "_" + name),
                                 std::string(1, static_cast<char>(option)) + text);
    }
    return ok;
}
#endif
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    RegisterNurbsFactory();
    const fs::path root(argv[1]);
    std::error_code code;
    std::vector<const char*> corpora = {"project", "object", "points"};
#ifdef QZ_TRACKS
    corpora.insert(corpora.end(), {"track_xml", "track_geojson", "track_import"});
#endif
    for (const char* corpus : corpora) {
        fs::remove_all(root / corpus, code);
        fs::create_directories(root / corpus, code);
        if (code) {
            std::fprintf(stderr, "%s: cannot create: %s\n", (root / corpus).string().c_str(),
                         code.message().c_str());
            return 1;
        }
    }
    std::vector<Seed> seeds = Objects();
    for (const Seed& seed : seeds) {
        if (!seed.object) {
            std::fprintf(stderr, "the object for seed %s could not be made\n", seed.name.c_str());
            return 1;
        }
    }
    if (!WriteProjects(root / "project", seeds) || !WriteBlocks(root / "object", seeds) ||
        !WritePoints(root / "points")
#ifdef QZ_TRACKS
        || !WriteTracks(root)
#endif
    ) {
        std::fprintf(stderr, "%s: writing the seeds failed\n", root.string().c_str());
        return 1;
    }
    std::printf("seeds written to %s\n", root.string().c_str());
    return 0;
}
