// Extreme but valid rows of points: a 500 km path at planet scale with 1 m details, points 1e-9
// apart, points that all coincide, collinear points and hairpins where the curve reverses. Every
// query of the curve and of the object stays finite, and the curve passes through its points.
//
// What is known without the code: an interpolating curve passes through each point at the
// point's record parameter; it is never shorter than the polygon through its points (and as long
// as it when the points run straight along a line); a distance along it maps back to itself;
// the point nearest to a line through one of the points lies on that line.

#include "NurbsProject.h"
#include "SP_NurbsCurve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// Reads the object's preview data.
struct QZ_NurbsTestPeer
{
    static const Vec3d* PreviewPoints(QZ_Nurbs& o) { return o.PreviewPolyline(); }
    static const Vec3d* Markers(QZ_Nurbs& o) { return o.m_pointMarkers.get(); }
    static std::uint32_t MarkerCount(QZ_Nurbs& o) { return o.m_markerCount; }
};

namespace {
using Peer = QZ_NurbsTestPeer;

constexpr double kPlanetRadius = 6.371e6; // scene units (metres)
constexpr double kArcLength = 500e3;      // length of the planet-scale path, metres
constexpr double kDetail = 1.0;           // height of its small-scale details, metres
constexpr double kTinySpacing = 1e-9;     // scene units between neighbouring points
constexpr double kRelativeToSize = 1e-9;  // the curve meets its points to this, times its size
constexpr double kRoundingUlps = 64.0;    // rounding allowance, in ulps of the coordinates
constexpr double kSampleSlack = 4.0;      // sampled values: within this many mean sample steps
constexpr double kInverseAccuracy = 1e-7; // relative to the length: distance to parameter
constexpr double kClosestDistance = 1e-2; // scene units from the line: the search's precision
constexpr double kMaxDistance = 100000.0;
constexpr double kRangeStart = 0.6;         // a reversed range: searched as [0.2, 0.6]
constexpr double kRangeEnd = 0.2;           // the host's search distance, scene units
constexpr int kGridSteps = 64;              // parameters and distances asked for, per unit
constexpr std::uint32_t kMarkerVectors = 5; // per point: four base corners and the tip

struct Row
{
    const char* name; // test name
    std::vector<Vec3d> points;
    bool closed;
};

// Failure messages name the row instead of dumping its bytes.
void PrintTo(const Row& row, std::ostream* os)
{
    *os << row.name;
}

// 64 points along a great circle of the planet, kArcLength long, each raised or lowered by
// kDetail and shifted sideways by kDetail in a pattern that repeats every three points.
std::vector<Vec3d> PlanetArc()
{
    std::vector<Vec3d> points;
    const int n = 64;
    const double step = kArcLength / kPlanetRadius / (n - 1); // radians between points
    for (int i = 0; i < n; ++i) {
        const double radius = kPlanetRadius + (i % 2 == 0 ? kDetail : -kDetail);
        const double angle = step * i;
        points.emplace_back(radius * std::cos(angle), radius * std::sin(angle), kDetail * (i % 3));
    }
    return points;
}

std::vector<Vec3d> TinySteps()
{
    std::vector<Vec3d> points;
    for (int i = 0; i < 16; ++i)
        points.emplace_back(1.0 + kTinySpacing * i, 2.0 + kTinySpacing * (i % 2), 3.0);
    return points;
}

std::vector<Row> Rows()
{
    const Vec3d onPlanet(kPlanetRadius, 0.0, 0.0);
    return {
        {"PlanetScaleArcWithMetreDetails", PlanetArc(), false},
        {"PointsBillionthApart", TinySteps(), false},
        {"FourEqualPointsOnThePlanet", std::vector<Vec3d>(4, onPlanet), false},
        {"SixtyFourEqualPoints", std::vector<Vec3d>(64, Vec3d(1.0, 2.0, 3.0)), false},
        {"EqualPointsClosed", std::vector<Vec3d>(5, Vec3d(1.0, 2.0, 3.0)), true},
        {"CollinearUnevenlySpaced",
         {Vec3d(0, 0, 0), Vec3d(1, 1, 1), Vec3d(3, 3, 3), Vec3d(4, 4, 4), Vec3d(10, 10, 10),
          Vec3d(11, 11, 11)},
         false},
        {"HairpinReversingAlongALine",
         {Vec3d(100, 5, 0), Vec3d(110, 5, 0), Vec3d(120, 5, 0), Vec3d(110, 5, 0), Vec3d(100, 5, 0)},
         false},
        {"TightUTurn",
         {Vec3d(0, 0, 10), Vec3d(100, 0, 10), Vec3d(200, 0, 10), Vec3d(200, 0.5, 10),
          Vec3d(100, 0.5, 10), Vec3d(0, 0.5, 10)},
         false},
    };
}

bool Finite(const Vec3d& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

double PolygonLength(const std::vector<Vec3d>& points)
{
    double length = 0.0;
    for (std::size_t i = 1; i < points.size(); ++i)
        length += (points[i] - points[i - 1]).Length();
    return length;
}

// How closely the exact curve must meet its points: kRelativeToSize of the extent of the points
// plus the rounding of coordinates of their magnitude.
double ThroughTolerance(const std::vector<Vec3d>& points)
{
    BBox3d box(points[0], points[0]);
    double magnitude = 0.0;
    for (const Vec3d& p : points) {
        box.Include(p);
        magnitude = std::max({magnitude, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
    }
    const double size = (box.max - box.min).Length();
    return kRelativeToSize * size +
           kRoundingUlps * std::numeric_limits<double>::epsilon() * magnitude;
}

// Sampled values are linear between samples: within a few mean sample steps of the curve.
double SampledTolerance(const std::vector<Vec3d>& points, std::uint32_t sampleCount)
{
    return kSampleSlack * PolygonLength(points) / sampleCount + ThroughTolerance(points);
}

// Distance from p to the line through linePoint along the unit vector direction.
double DistanceToLine(const Vec3d& p, const Vec3d& linePoint, const Vec3d& direction)
{
    const Vec3d offset = p - linePoint;
    return (offset - direction * offset.Dot(direction)).Length();
}

// The line the object searches along for a query at p (identity transform): through the planet
// centre and p.
Vec3d RadialDirection(const Vec3d& p)
{
    const double length = p.Length();
    return length > 0.0 ? p / length : Vec3d(0.0, 0.0, 1.0);
}

class ExtremeRows : public ::testing::TestWithParam<Row>
{
};
} // namespace

TEST_P(ExtremeRows, CurveMeetsItsPointsAndAnswersFinitely)
{
    const Row& row = GetParam();
    const std::vector<Vec3d>& points = row.points;
    const unsigned n = static_cast<unsigned>(points.size());
    SP_NurbsCurve curve(3, n, row.closed);
    for (unsigned i = 0; i < n; ++i)
        curve.SetPoint(static_cast<int>(i), points[i]);
    curve.Rebuild();

    const double through = ThroughTolerance(points);
    const double sampled = SampledTolerance(points, curve.SampleCount());
    for (unsigned i = 0; i < n; ++i) {
        SCOPED_TRACE("point " + std::to_string(i));
        GlobalPointInfo info{};
        curve.GetPointInfo(static_cast<int>(i), info);
        ASSERT_TRUE(std::isfinite(info.parameter) && std::isfinite(info.length));
        EXPECT_TRUE(Finite(info.position) && Finite(info.tangent) && Finite(info.bend));
        EXPECT_GE(info.parameter, 0.0);
        EXPECT_LE(info.parameter, 1.0);
        Vec3d exact, d1;
        curve.EvaluateD1(info.parameter, exact, d1, 0, nullptr);
        EXPECT_LE((exact - points[i]).Length(), through);
        Vec3d tangent, bend;
        EXPECT_LE((curve.SampleAt(info.parameter, tangent, bend) - points[i]).Length(), sampled);

        Vec3d closest;
        double t = -1.0;
        const Vec3d direction = RadialDirection(points[i]);
        EXPECT_TRUE(
            curve.ClosestPoint(&points[i], &direction, &t, &closest, kMaxDistance, nullptr));
        EXPECT_TRUE(std::isfinite(t) && Finite(closest));
        EXPECT_LE(DistanceToLine(closest, points[i], direction), kClosestDistance + sampled);
    }

    const double length = curve.LengthAt(1.0);
    ASSERT_TRUE(std::isfinite(length));
    EXPECT_GE(length, PolygonLength(points) - sampled); // never shorter than its polygon
    double previous = 0.0;
    for (int k = 0; k <= kGridSteps; ++k) {
        const double t = static_cast<double>(k) / kGridSteps;
        SCOPED_TRACE("t " + std::to_string(t));
        const double lengthAtT = curve.LengthAt(t);
        EXPECT_TRUE(std::isfinite(lengthAtT));
        EXPECT_GE(lengthAtT, previous); // lengths only grow along the curve
        previous = lengthAtT;
        Vec3d tangent, bend;
        EXPECT_TRUE(Finite(curve.SampleAt(t, tangent, bend)));
        EXPECT_TRUE(Finite(tangent) && Finite(bend));
    }
    for (int k = -kGridSteps / 4; k <= kGridSteps * 2; ++k) {
        const double s = length * k / kGridSteps;
        SCOPED_TRACE("s " + std::to_string(s));
        Vec3d point, tangent, bend;
        const double t = curve.ParameterAtLength(s, point, tangent, bend);
        ASSERT_TRUE(std::isfinite(t));
        EXPECT_TRUE(t >= 0.0 && t <= 1.0);
        EXPECT_TRUE(Finite(point) && Finite(tangent) && Finite(bend));
        const double reached = std::clamp(s, 0.0, length);
        EXPECT_NEAR(curve.LengthAt(t), reached, kInverseAccuracy * length + through);
    }
}

// The same rows as objects loaded from their stored form: the path queries the host's animation
// uses and the preview stay finite; the preview's polyline and box cover the points.
TEST_P(ExtremeRows, ObjectQueriesAndPreviewStayFinite)
{
    const Row& row = GetParam();
    const std::vector<Vec3d>& points = row.points;
    std::unique_ptr<QZ_Nurbs> object = fuzzsupport::ObjectThrough(points, row.closed);
    ASSERT_NE(object, nullptr);
    ASSERT_TRUE(object->Valid());
    const std::uint32_t sampleCount =
        static_cast<std::uint32_t>(points.size() + (row.closed ? 2 : 0)) * 1024u;
    const double sampled = SampledTolerance(points, sampleCount);

    const double length = object->CurveLength();
    ASSERT_TRUE(std::isfinite(length));
    Vec3d point, tangent, bend;
    for (int k = -1; k <= kGridSteps + 1; ++k) {
        const double t = static_cast<double>(k) / kGridSteps;
        ASSERT_TRUE(object->EvaluatePoint(t, point, tangent, bend));
        EXPECT_TRUE(Finite(point) && Finite(tangent) && Finite(bend)) << "t " << t;
        const double s = length * t;
        const double atS = object->EvaluatePointAtMetricPosition(s, point, tangent, bend);
        EXPECT_TRUE(atS >= 0.0 && atS <= 1.0) << "s " << s;
        EXPECT_TRUE(Finite(point) && Finite(tangent) && Finite(bend)) << "s " << s;
    }
    for (std::size_t i = 0; i < points.size(); ++i) {
        SCOPED_TRACE("point " + std::to_string(i));
        Vec3d closest(-1.0, -1.0, -1.0);
        double t = -1.0;
        if (points[i] == Vec3d(0.0, 0.0, 0.0)) {
            // The search line through the planet centre and the point has no direction.
            EXPECT_FALSE(object->GetClosestPoint(points[i], closest, t));
            EXPECT_EQ(closest, Vec3d(-1.0, -1.0, -1.0));
            EXPECT_EQ(t, -1.0);
            continue;
        }
        ASSERT_TRUE(object->GetClosestPoint(points[i], closest, t));
        EXPECT_TRUE(std::isfinite(t) && Finite(closest));
        EXPECT_LE(DistanceToLine(closest, points[i], RadialDirection(points[i])),
                  kClosestDistance + sampled);
        object->GetClosestPoint(points[i], closest, t, kMaxDistance, kRangeStart, kRangeEnd);
        EXPECT_TRUE(std::isfinite(t) && Finite(closest));
    }

    // A camera a little off the path, looking at its middle.
    const Vec3d middle = points[points.size() / 2];
    const Vec3d eye = middle + RadialDirection(middle) * (PolygonLength(points) + 10.0);
    Camera camera;
    camera.Set(eye, middle, Vec3d(0.0, 0.0, 1.0), 45.0, 800, 600);
    FunContext context;
    EXPECT_EQ(object->UpdatePreview(&camera, &context), 1);
    const Vec3d* polyline = Peer::PreviewPoints(*object);
    for (int i = 0; i < QZ_Nurbs::kPreviewCount; ++i)
        ASSERT_TRUE(Finite(polyline[i])) << "polyline entry " << i;
    if (!row.closed) {
        EXPECT_LE((polyline[0] - points.front()).Length(), sampled);
        EXPECT_LE((polyline[QZ_Nurbs::kPreviewCount - 1] - points.back()).Length(), sampled);
    }
    ASSERT_EQ(Peer::MarkerCount(*object), points.size());
    const Vec3d* markers = Peer::Markers(*object);
    ASSERT_NE(markers, nullptr);
    for (std::size_t i = 0; i < kMarkerVectors * points.size(); ++i)
        EXPECT_TRUE(Finite(markers[i])) << "marker vector " << i;
    const BBox3d box = object->PrimBoundBox(&context);
    ASSERT_TRUE(Finite(box.min) && Finite(box.max));
    for (const Vec3d& p : points) {
        EXPECT_GE(p.x, box.min.x - sampled);
        EXPECT_GE(p.y, box.min.y - sampled);
        EXPECT_GE(p.z, box.min.z - sampled);
        EXPECT_LE(p.x, box.max.x + sampled);
        EXPECT_LE(p.y, box.max.y + sampled);
        EXPECT_LE(p.z, box.max.z + sampled);
    }
}

INSTANTIATE_TEST_SUITE_P(Robustness, ExtremeRows, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             return std::string(info.param.name);
                         });
