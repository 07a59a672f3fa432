// Bad project files through the whole path a user's file takes: written to the disk, read by the
// host's loader, turned into curve objects by their factory, loaded and completed. Each row says
// what happens to it: refused with which message, or loaded with which result. A refused file
// hands over nothing and leaves the objects already in the scene as they were.

#include "NurbsProject.h"
#include "ProjectFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;
using namespace fuzzsupport;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// A loaded curve is scanned at kScanSteps + 1 evenly spaced parameters for its points. With
// chord-length parameters its speed stays within a few times its mean (the polygon's length),
// so a point on the curve lies within kScanSlack mean scan steps of a scanned one.
constexpr int kScanSteps = 100000;
constexpr double kScanSlack = 4.0;
constexpr double kRounding = 1e-9;       // scene units, for curves some 10 to 700 units long
constexpr double kPlanetRounding = 1e-6; // scene units, at coordinates of a planet's radius

// Distinct points that wave in y and z, so no three are collinear: which point is which shows.
std::vector<Vec3d> Bent(int n)
{
    std::vector<Vec3d> points;
    for (int i = 0; i < n; ++i)
        points.emplace_back(10.0 * i, 3.0 * std::sin(1.0 * i), 1.0 + std::cos(1.0 * i));
    return points;
}

NurbsRecord RecordOf(const std::vector<Vec3d>& points)
{
    NurbsRecord record;
    record.params.numPoints = static_cast<int>(points.size());
    record.objectData = NurbsData::WithPoints(points).Bytes();
    return record;
}

std::vector<std::uint8_t> FileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>());
}

double DistanceToSegment(const Vec3d& p, const Vec3d& a, const Vec3d& b)
{
    const Vec3d ab = b - a;
    double f = (p - a).Dot(ab) / ab.LengthSquared();
    f = f < 0.0 ? 0.0 : (f > 1.0 ? 1.0 : f);
    return (p - (a + ab * f)).Length();
}

double PolygonLength(const std::vector<Vec3d>& points)
{
    double length = 0.0;
    for (std::size_t i = 1; i < points.size(); ++i)
        length += (points[i] - points[i - 1]).Length();
    return length;
}

// For each point, the distance to the nearest of kScanSteps + 1 curve points over [0, 1].
std::vector<double> DistancesToCurve(const QZ_Nurbs& object, const std::vector<Vec3d>& points)
{
    std::vector<double> nearest(points.size(), std::numeric_limits<double>::infinity());
    Vec3d point, tangent, bend;
    for (int i = 0; i <= kScanSteps; ++i) {
        object.EvaluatePoint(static_cast<double>(i) / kScanSteps, point, tangent, bend);
        for (std::size_t k = 0; k < points.size(); ++k)
            nearest[k] = std::min(nearest[k], (point - points[k]).Length());
    }
    return nearest;
}

// A scene with one placed curve object in it, and a folder for the project files.
class WholePath : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterNurbsFactory();
        std::string pattern = (fs::temp_directory_path() / "qz_whole_path_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        m_path = m_folder / "scene.vxp";
        m_sceneObject = ObjectThrough(Bent(5));
        ASSERT_NE(m_sceneObject, nullptr);
        m_scene.push_back(m_sceneObject.get());
        m_sceneBytes = SavedProject(m_scene);
        ASSERT_FALSE(m_sceneBytes.empty());
    }
    void TearDown() override
    {
        for (std::size_t i = 1; i < m_scene.size(); ++i)
            delete m_scene[i];
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

    bool LoadFile(const std::vector<std::uint8_t>& bytes, std::string& error)
    {
        std::ofstream(m_path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return LoadProject(m_path.string(), &m_scene, &error);
    }

    void ExpectSceneUntouched()
    {
        ASSERT_EQ(m_scene.size(), 1u);
        EXPECT_EQ(m_scene[0], m_sceneObject.get());
        EXPECT_EQ(SavedProject(m_scene), m_sceneBytes);
    }

    // Loads a file that must load into exactly one new object; null (with a failure) otherwise.
    QZ_Nurbs* LoadOne(const std::vector<std::uint8_t>& bytes)
    {
        std::string error;
        EXPECT_TRUE(LoadFile(bytes, error)) << error;
        EXPECT_EQ(m_scene.size(), 2u);
        if (m_scene.size() != 2u)
            return nullptr;
        EXPECT_EQ(m_scene[0], m_sceneObject.get());
        return dynamic_cast<QZ_Nurbs*>(m_scene[1]);
    }

    void DropLoaded()
    {
        for (std::size_t i = 1; i < m_scene.size(); ++i)
            delete m_scene[i];
        m_scene.resize(1);
    }

    fs::path m_folder;
    fs::path m_path;
    std::unique_ptr<QZ_Nurbs> m_sceneObject;
    std::vector<Plugged*> m_scene; // [0] is m_sceneObject; the rest owned by the test
    std::vector<std::uint8_t> m_sceneBytes;
};

struct RefusedFile
{
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::string message; // after "<path>: "
};
} // namespace

TEST_F(WholePath, BadFilesAreRefusedWithTheirFault)
{
    const std::vector<std::uint8_t> good = ProjectBytes({RecordOf(Bent(4))});
    std::vector<std::uint8_t> wrongSignature = good;
    wrongSignature[3] = 'Q';
    std::vector<std::uint8_t> newerFormat = good;
    newerFormat[8] = 2; // the format version, right after the signature

    NurbsRecord hugeCount = RecordOf(Bent(4));
    NurbsData huge = NurbsData::WithPoints(Bent(4));
    huge.count = 0xFFFFFFFFu;
    hugeCount.objectData = huge.Bytes();
    const auto withPoint = [](int index, const Vec3d& value) {
        std::vector<Vec3d> points = Bent(4);
        points[static_cast<std::size_t>(index)] = value;
        return RecordOf(points);
    };
    NurbsRecord unknownClass = RecordOf(Bent(4));
    unknownClass.classId = 0x12345678u;
    NurbsRecord versionZero = RecordOf(Bent(4));
    versionZero.version = 0;
    NurbsRecord version99 = RecordOf(Bent(4));
    version99.version = 99;
    NurbsRecord noPointsWanted = RecordOf(Bent(4));
    noPointsWanted.params.numPoints = 0;
    NurbsRecord thousandWanted = RecordOf(Bent(4));
    thousandWanted.params.numPoints = 1000;
    // Finite coordinates whose curve has no finite answers: squares that overflow (about 1e155
    // and beyond), once with a "Num Points" that asks for a resample along it.
    NurbsRecord squaresOverflow =
        RecordOf({Vec3d(0.0, 0.0, 0.0), Vec3d(1e155, 0.0, 0.0), Vec3d(2e155, 1e155, 0.0),
                  Vec3d(3e155, 0.0, 0.0), Vec3d(4e155, 0.0, 0.0)});
    squaresOverflow.params.numPoints = 7;
    NurbsRecord nearMaximum =
        RecordOf(std::vector<Vec3d>{Vec3d(1e300, 0.0, 0.0), Vec3d(1e300, 1e300, 0.0),
                                    Vec3d(0.0, 1e300, 0.0), Vec3d(0.0, 0.0, 1e300)});
    // One bit of a planet-scale coordinate's exponent flipped: 6371000 becomes about 8.5e160.
    std::vector<Vec3d> flipped = {Vec3d(6371000.0, 0.0, 0.0), Vec3d(6371000.0, 1000.0, 0.0),
                                  Vec3d(6371000.0, 2000.0, 10.0), Vec3d(6371000.0, 3000.0, 0.0)};
    std::uint64_t bits = 0;
    std::memcpy(&bits, &flipped[2].x, sizeof bits);
    bits ^= std::uint64_t{1} << 61;
    std::memcpy(&flipped[2].x, &bits, sizeof bits);
    const NurbsRecord exponentFlipped = RecordOf(flipped);

    const std::string curve = "object 1 of 1 (class 0x80000113 QZ_Nurbs): ";
    const std::string damaged = curve + "the object refused its stored data (a damaged block, or "
                                        "parameter values that do not fit it)";
    const std::vector<RefusedFile> cases = {
        {"empty file", {}, "the file is empty, not a project file"},
        {"wrong signature", wrongSignature, "not a project file (wrong signature)"},
        {"unknown format version", newerFormat,
         "format version 2 is not supported (this host reads version 1)"},
        {"point count 2^32 - 1", ProjectBytes({hugeCount}), damaged},
        {"NaN coordinate", ProjectBytes({withPoint(1, Vec3d(0.0, kNaN, 0.0))}), damaged},
        {"infinite coordinate", ProjectBytes({withPoint(3, Vec3d(kInfinity, 0.0, 0.0))}), damaged},
        {"negative infinite coordinate", ProjectBytes({withPoint(0, Vec3d(0.0, 0.0, -kInfinity))}),
         damaged},
        {"unknown class", ProjectBytes({unknownClass}),
         "object 1 of 1 (class 0x12345678): no class with this identifier is registered"},
        {"parameter version 0", ProjectBytes({versionZero}),
         curve + "parameter version 0 is not valid"},
        {"parameter version 99", ProjectBytes({version99}),
         curve + "parameter version 99 is newer than the class's version 7"},
        {"Num Points 0", ProjectBytes({noPointsWanted}), damaged},
        {"Num Points 1000", ProjectBytes({thousandWanted}), damaged},
        {"coordinates whose squares overflow", ProjectBytes({squaresOverflow}), damaged},
        {"coordinates near the largest double", ProjectBytes({nearMaximum}), damaged},
        {"an exponent bit flipped", ProjectBytes({exponentFlipped}), damaged},
    };
    for (const RefusedFile& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_FALSE(LoadFile(c.bytes, error));
        EXPECT_EQ(error, m_path.string() + ": " + c.message);
        ExpectSceneUntouched();
    }
}

// A project the host saved from a real object, cut after every byte: each is refused with a
// message naming the file, and the whole file still loads.
TEST_F(WholePath, SavedProjectCutAtEveryByteIsRefused)
{
    std::unique_ptr<QZ_Nurbs> saved = ObjectThrough(Bent(4));
    ASSERT_NE(saved, nullptr);
    std::string error;
    ASSERT_TRUE(SaveProject(m_path.string(), {saved.get()}, &error)) << error;
    const std::vector<std::uint8_t> whole = FileBytes(m_path);
    for (std::size_t size = 0; size < whole.size(); ++size) {
        SCOPED_TRACE(size);
        EXPECT_FALSE(
            LoadFile(std::vector<std::uint8_t>(whole.begin(), whole.begin() + size), error));
        EXPECT_EQ(error.rfind(m_path.string() + ": ", 0), 0u) << error;
        ExpectSceneUntouched();
    }
    EXPECT_TRUE(LoadFile(whole, error)) << error;
}

namespace {
struct LoadedFile
{
    const char* what;
    NurbsRecord record;
    std::vector<Vec3d> expectedPoints;
    int expectedSelectLow;
    int expectedSelectHigh;
};
} // namespace

// Files that load, with what the object then holds: its stored points (re-saved, so read back
// through its own Save), a curve that passes through them, and a selection inside them.
TEST_F(WholePath, UnusualButSoundFilesLoad)
{
    const std::vector<Vec3d> origin4(4, Vec3d(0.0, 0.0, 0.0));
    NurbsRecord countZero = RecordOf({});
    countZero.params.numPoints = 4; // the first build lays 4 points along the empty drag
    NurbsRecord selectBelow = RecordOf(Bent(5));
    selectBelow.params.selectLow = -5; // taken as unsigned: beyond the points, becomes the last
    selectBelow.params.selectHigh = 2; // then the low end is pulled down to the high end
    NurbsRecord selectAbove = RecordOf(Bent(5));
    selectAbove.params.selectLow = 1;
    selectAbove.params.selectHigh = 500; // beyond the points: becomes the last index

    const std::vector<LoadedFile> cases = {
        {"point count 0", countZero, origin4, 0, 0},
        {"point count 1", RecordOf(Bent(1)), Bent(1), 0, 0},
        {"point count 2", RecordOf(Bent(2)), Bent(2), 0, 0},
        {"point count 3", RecordOf(Bent(3)), Bent(3), 0, 0},
        {"point count 65", RecordOf(Bent(65)), Bent(65), 0, 0},
        {"select range low -5", selectBelow, Bent(5), 2, 2},
        {"select range high 500", selectAbove, Bent(5), 1, 4},
    };
    for (const LoadedFile& c : cases) {
        SCOPED_TRACE(c.what);
        QZ_Nurbs* object = LoadOne(ProjectBytes({c.record}));
        ASSERT_NE(object, nullptr);
        NurbsData data;
        ASSERT_TRUE(NurbsData::Parse(SavedObjectData(*object), data));
        EXPECT_EQ(data.points, c.expectedPoints);
        const NurbsParams params = ParamsOf(*object);
        EXPECT_EQ(params.numPoints, static_cast<int>(c.expectedPoints.size()));
        EXPECT_EQ(params.selectLow, c.expectedSelectLow);
        EXPECT_EQ(params.selectHigh, c.expectedSelectHigh);
        EXPECT_TRUE(object->Valid());
        const double polygon = PolygonLength(c.expectedPoints);
        EXPECT_GE(object->CurveLength(), polygon - kRounding); // a path is never shorter
        const double tolerance = kScanSlack * polygon / kScanSteps + kRounding;
        const std::vector<double> distances = DistancesToCurve(*object, c.expectedPoints);
        for (std::size_t i = 0; i < distances.size(); ++i)
            EXPECT_LE(distances[i], tolerance) << "point " << i;
        DropLoaded();
    }
}

// Fewer than four points are stored with their end points doubled; the curve must still be the
// path the points describe: a single point stays where it is, two points are the straight
// segment between them. Neither may run off towards the planet centre.
TEST_F(WholePath, PathsOfOneAndTwoPointsStayWithTheirPoints)
{
    const Vec3d a(6371000.0, 10.0, 20.0);
    const Vec3d b(6371000.0, 110.0, 20.0);
    QZ_Nurbs* single = LoadOne(ProjectBytes({RecordOf({a})}));
    ASSERT_NE(single, nullptr);
    EXPECT_NEAR(single->CurveLength(), 0.0, kPlanetRounding);
    Vec3d point, tangent, bend;
    for (const double t : {0.0, 0.5, 1.0}) {
        ASSERT_TRUE(single->EvaluatePoint(t, point, tangent, bend));
        EXPECT_LE((point - a).Length(), kPlanetRounding) << "t " << t;
    }
    DropLoaded();

    QZ_Nurbs* segment = LoadOne(ProjectBytes({RecordOf({a, b})}));
    ASSERT_NE(segment, nullptr);
    EXPECT_NEAR(segment->CurveLength(), 100.0, kPlanetRounding); // the segment is 100 long
    for (const double t : {0.0, 0.25, 0.5, 0.75, 1.0}) {
        ASSERT_TRUE(segment->EvaluatePoint(t, point, tangent, bend));
        EXPECT_LE(DistanceToSegment(point, a, b), kPlanetRounding) << "t " << t;
    }
}
