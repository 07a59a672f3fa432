// The closest-point searches (ClosestPoint to a line, NearestPoint to a position) against a
// brute force over the exact curve: a dense scan of the container's own evaluation, every local
// minimum of the scan refined by golden-section search on the same evaluation. Rows come from
// seeded random families; the found distance may exceed the brute force's minimum by at most
// 1e-9 of the curve's size.

#include "CurveFixtures.h"
#include "NearestBruteForce.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using fixtures::kPi;

// Relative to the curve's size (the diagonal of its box): how much farther the found point may
// lie than the true nearest point.
constexpr double kRelativeBound = 1e-9;
// Relative to the size: how far the returned point may lie from the exact curve at the returned
// parameter (the search evaluates the power form, the brute force the container).
constexpr double kOnCurve = 1e-12;
// Units in the last place of the curve's largest coordinate that both bounds allow besides: no
// computation places a point more finely than its coordinates round. On the planet one unit is
// 9.3e-10 m (2^-30 at 6.4e6), itself 1e-9 of a 1 m arc.
constexpr double kRoundingUlps = 8.0;
constexpr double kPlanetRadius = 6371000.0;
// Fewer rows in the sanitizer build, where every evaluation costs ten times as much.
#ifdef QZ_SANITIZED_BUILD
constexpr int kRowDivisor = 4;
#else
constexpr int kRowDivisor = 1;
#endif

// The shared seeded numbers, with the counts and directions the row families draw.
class RowRandom : public fixtures::Random
{
public:
    using fixtures::Random::Random;
    int Count(int low, int high) // low .. high, small counts more often
    {
        const double u = Uniform();
        return low + static_cast<int>(u * u * (high - low + 1));
    }
    Vec3d Direction()
    {
        const double z = Uniform(-1.0, 1.0);
        const double angle = Uniform(0.0, 2.0 * kPi);
        const double r = std::sqrt(1.0 - z * z);
        return Vec3d(r * std::cos(angle), r * std::sin(angle), z);
    }
};

// A unit vector normal to u.
Vec3d Normal(const Vec3d& u)
{
    const Vec3d axis = std::fabs(u.x) < 0.6 ? Vec3d(1, 0, 0) : Vec3d(0, 1, 0);
    const Vec3d n = u.Cross(axis);
    return n / n.Length();
}

// --- Families of rows ---------------------------------------------------------------------------

// A walk of uneven steps that turns by up to 50 degrees per point, at a random scale and place.
std::vector<Vec3d> SmoothWalk(RowRandom& random, int n)
{
    const double scale = std::pow(10.0, random.Uniform(-2.0, 3.0));
    Vec3d p = random.Direction() * (scale * random.Uniform(0.0, 20.0));
    Vec3d heading = random.Direction();
    std::vector<Vec3d> points;
    for (int i = 0; i < n; ++i) {
        points.push_back(p);
        const Vec3d turn = Normal(heading) * random.Uniform(-1.0, 1.0) +
                           heading.Cross(Normal(heading)) * random.Uniform(-1.0, 1.0);
        heading = heading + turn * random.Uniform(0.0, 0.9);
        heading = heading / heading.Length();
        p = p + heading * (scale * random.Uniform(0.3, 2.0));
    }
    return points;
}

// A helix about a random axis: radius 1 to 1000, 10 to 90 degrees per point, any pitch.
std::vector<Vec3d> Helix(RowRandom& random, int n)
{
    const double radius = std::pow(10.0, random.Uniform(0.0, 3.0));
    const double step = random.Uniform(10.0, 90.0) * kPi / 180.0;
    const double rise = radius * random.Uniform(-0.5, 0.5) * step;
    const Vec3d axis = random.Direction();
    const Vec3d u = Normal(axis);
    const Vec3d v = axis.Cross(u);
    const Vec3d centre = random.Direction() * (radius * random.Uniform(0.0, 5.0));
    std::vector<Vec3d> points;
    for (int i = 0; i < n; ++i)
        points.push_back(centre + (u * std::cos(step * i) + v * std::sin(step * i)) * radius +
                         axis * (rise * i));
    return points;
}

// A great-circle arc of 1 m to 5,000 km on the planet, with heights of up to 1e-4 of its length
// and uneven spacing.
std::vector<Vec3d> PlanetArc(RowRandom& random, int n)
{
    const double length = std::pow(10.0, random.Uniform(0.0, std::log10(5.0e6)));
    const Vec3d start = random.Direction();
    const Vec3d ahead = Normal(start);
    const double heading = random.Uniform(0.0, 2.0 * kPi);
    const Vec3d forward = ahead * std::cos(heading) + start.Cross(ahead) * std::sin(heading);
    std::vector<Vec3d> points;
    double s = 0.0;
    std::vector<double> steps(static_cast<std::size_t>(n));
    for (double& step : steps) {
        step = random.Uniform(0.5, 1.5);
        s += step;
    }
    double along = 0.0;
    for (int i = 0; i < n; ++i) {
        const double angle = along / s * length / kPlanetRadius;
        const double height = length * 1e-4 * random.Uniform(-1.0, 1.0);
        points.push_back((start * std::cos(angle) + forward * std::sin(angle)) *
                         (kPlanetRadius + height));
        along += steps[static_cast<std::size_t>(i)];
    }
    return points;
}

// Out along a line, a turn of width 1e-4 to 0.3 of the length, and back beside the way out.
std::vector<Vec3d> Hairpin(RowRandom& random, int n)
{
    const double length = std::pow(10.0, random.Uniform(0.0, 4.0));
    const double width = length * std::pow(10.0, random.Uniform(-4.0, std::log10(0.3)));
    const Vec3d out = random.Direction();
    const Vec3d side = Normal(out);
    const Vec3d origin = random.Direction() * (length * random.Uniform(0.0, 3.0));
    const int turn = n >= 6 ? 2 : 1; // points in the turn
    const int legs = n - turn;
    const int outward = (legs + 1) / 2;
    const int back = legs - outward;
    std::vector<Vec3d> points;
    for (int i = 0; i < outward; ++i)
        points.push_back(origin + out * (length * i / std::max(1, outward - 1)));
    const Vec3d tip = origin + out * length;
    for (int k = 1; k <= turn; ++k) {
        const double angle = kPi * k / (turn + 1);
        points.push_back(tip + out * (0.5 * width * std::sin(angle)) +
                         side * (0.5 * width * (1.0 - std::cos(angle))));
    }
    for (int i = 0; i < back; ++i)
        points.push_back(origin + side * width +
                         out * (length * (1.0 - static_cast<double>(i) / std::max(1, back - 1) *
                                                    random.Uniform(0.9, 1.0))));
    return points;
}

// A walk in which some neighbours lie 1e-9 to 1e-5 of the scale apart.
std::vector<Vec3d> NearlyCoincident(RowRandom& random, int n)
{
    std::vector<Vec3d> points = SmoothWalk(random, n);
    const double scale = (points.back() - points.front()).Length() + 1e-3;
    for (std::size_t i = 1; i < points.size(); ++i)
        if (random.Uniform() < 0.35)
            points[i] = points[i - 1] +
                        random.Direction() * (scale * std::pow(10.0, random.Uniform(-9.0, -5.0)));
    return points;
}

// A closed loop: a wobbly ellipse (its last point is joined to its first by the curve).
std::vector<Vec3d> ClosedLoop(RowRandom& random, int n)
{
    const double a = std::pow(10.0, random.Uniform(-1.0, 3.0));
    const double b = a * random.Uniform(0.2, 1.0);
    const Vec3d normal = random.Direction();
    const Vec3d u = Normal(normal);
    const Vec3d v = normal.Cross(u);
    const Vec3d centre = random.Direction() * (a * random.Uniform(0.0, 4.0));
    std::vector<Vec3d> points;
    for (int i = 0; i < n; ++i) {
        const double angle = 2.0 * kPi * (i + random.Uniform(-0.3, 0.3)) / n;
        points.push_back(centre + u * (a * std::cos(angle)) + v * (b * std::sin(angle)) +
                         normal * (0.2 * b * std::sin(3.0 * angle)));
    }
    return points;
}

// --- Curves and their size
// ------------------------------------------------------------------------

std::unique_ptr<SP_NurbsCurve> MakeCurve(const std::vector<Vec3d>& points, bool closed)
{
    auto curve = std::make_unique<SP_NurbsCurve>(3, static_cast<unsigned>(points.size()), closed);
    for (std::size_t i = 0; i < points.size(); ++i)
        curve->SetPoint(static_cast<int>(i), points[i]);
    curve->Rebuild();
    return curve;
}

struct Extent
{
    double size;     // the diagonal of the curve's box
    double rounding; // kRoundingUlps units in the last place of its largest coordinate
};

// The box of a dense scan of the exact curve.
Extent CurveExtent(const SP_NurbsCurve& curve)
{
    Vec3d low;
    Vec3d high;
    ExactCurveBox(curve, low, high);
    const double largest = std::max({std::fabs(low.x), std::fabs(low.y), std::fabs(low.z),
                                     std::fabs(high.x), std::fabs(high.y), std::fabs(high.z)});
    return Extent{(high - low).Length(), kRoundingUlps * DBL_EPSILON * largest};
}

using Distance = CurveDistanceFunction;

// --- Queries -------------------------------------------------------------------------------------

enum class Kind {
    Line,    // ClosestPoint to a line
    Position // NearestPoint to a position
};

struct Query
{
    std::string what;
    Kind kind;
    Vec3d origin;    // line point or position
    Vec3d direction; // unit, lines only
    bool ranged;
    double low;
    double high;
};

struct Tally
{
    int compared = 0;
    int rejected = 0;
};

// Runs the query on the search and on the brute force and compares them.
void Check(SP_NurbsCurve& curve, const Extent& extent, const Query& q, Tally& tally)
{
    SCOPED_TRACE(q.what);
    const ParamInterval range(q.low, q.high);
    const ParamInterval* r = q.ranged ? &range : nullptr;
    double tmin = 0.0;
    double tmax = 1.0;
    if (q.ranged) {
        tmin = std::min(1.0, std::max(0.0, range.Min()));
        tmax = std::max(tmin, std::min(1.0, range.Max()));
    }
    Distance distance;
    double t = -1.0;
    Vec3d found;
    if (q.kind == Kind::Line) {
        const Vec3d origin = q.origin;
        const Vec3d direction = q.direction;
        distance = [origin, direction](const Vec3d& p) {
            return fixtures::DistanceToLine(p, origin, direction);
        };
        if (!curve.ClosestPoint(&origin, &direction, &t, &found, 100000.0, r)) {
            // Refused only when the line's point nearest to the origin lies outside the bounds
            // widened by 500 units; then with the start.
            const Vec3d foot = origin + direction * ((Vec3d() - origin).Dot(direction));
            const BBox3d& b = curve.Bounds();
            const double m = 500.0;
            EXPECT_FALSE(foot.x >= b.min.x - m && foot.x <= b.max.x + m && foot.y >= b.min.y - m &&
                         foot.y <= b.max.y + m && foot.z >= b.min.z - m && foot.z <= b.max.z + m);
            EXPECT_EQ(t, 0.0);
            EXPECT_EQ(found, curve.SamplePointAt(0.0));
            ++tally.rejected;
            return;
        }
    } else {
        const Vec3d position = q.origin;
        distance = [position](const Vec3d& p) { return (p - position).Length(); };
        ASSERT_TRUE(curve.NearestPoint(position, t, found, r));
    }
    ++tally.compared;
    EXPECT_GE(t, tmin);
    EXPECT_LE(t, tmax);
    EXPECT_LE((found - ExactCurvePoint(curve, t)).Length(),
              kOnCurve * extent.size + extent.rounding)
        << "t " << t;
    const double truth = BruteForceMinimum(curve, distance, tmin, tmax);
    EXPECT_LE(distance(found), truth + kRelativeBound * extent.size + extent.rounding)
        << "t " << t << ", found " << distance(found) << ", nearest " << truth << ", size "
        << extent.size;
}

// The queries of one row: lines through curve points (true distance 0) anywhere, near both ends
// of the path and of a random range, in the host's direction (towards the origin) or any; lines
// and positions near the path; far positions.
std::vector<Query> Queries(RowRandom& random, SP_NurbsCurve& curve, double size)
{
    std::vector<Query> queries;
    const auto line = [&](const std::string& what, double t, bool hostDirection, bool ranged,
                          double low, double high) {
        const Vec3d p = ExactCurvePoint(curve, t);
        const Vec3d direction =
            hostDirection && p.Length() > 0.0 ? p / p.Length() : random.Direction();
        queries.push_back(
            {what + " t " + std::to_string(t), Kind::Line, p, direction, ranged, low, high});
    };
    for (int k = 0; k < 3; ++k)
        line("line through the curve", random.Uniform(), k != 1, false, 0.0, 1.0);
    line("line near the start", random.Uniform(0.0, 2e-3), true, false, 0.0, 1.0);
    line("line near the end", random.Uniform(1.0 - 2e-3, 1.0), true, false, 0.0, 1.0);
    const double low = random.Uniform(0.0, 0.8);
    const double high = random.Uniform(low + 0.05, 1.0);
    const double width = high - low;
    line("ranged, near its end", high - random.Uniform(0.0, 2e-3) * width, true, true, high, low);
    line("ranged, near its start", low + random.Uniform(0.0, 2e-3) * width, true, true, low, high);
    line("ranged, beyond its end", high + random.Uniform(0.0, 0.1) * (1.0 - high), true, true, low,
         high);

    const Vec3d near = ExactCurvePoint(curve, random.Uniform()) + random.Direction() * (0.1 * size);
    queries.push_back(
        {"random line near the path", Kind::Line, near, random.Direction(), false, 0.0, 1.0});
    for (int k = 0; k < 2; ++k) {
        const Vec3d p =
            ExactCurvePoint(curve, random.Uniform()) + random.Direction() * (0.2 * size);
        queries.push_back(
            {"position near the path", Kind::Position, p, Vec3d(), k == 1, low, high});
    }
    const Vec3d end = ExactCurvePoint(curve, random.Uniform(1.0 - 1e-3, 1.0)) +
                      random.Direction() * (1e-4 * size);
    queries.push_back({"position near the end", Kind::Position, end, Vec3d(), false, 0.0, 1.0});
    const Vec3d far = ExactCurvePoint(curve, 0.5) + random.Direction() * (3.0 * size + 1.0);
    queries.push_back({"far position", Kind::Position, far, Vec3d(), false, 0.0, 1.0});
    return queries;
}

// --- The families
// ---------------------------------------------------------------------------------

struct Family
{
    const char* name;
    std::vector<Vec3d> (*make)(RowRandom&, int);
    bool closed;
    int rows;
    int minPoints;
    int maxPoints;
};

const Family kFamilies[] = {
    {"SmoothWalks", SmoothWalk, false, 40, 4, 64},
    {"Helices", Helix, false, 30, 4, 64},
    {"PlanetArcs", PlanetArc, false, 40, 4, 64},
    {"HairpinsAndUTurns", Hairpin, false, 40, 4, 24},
    {"NearlyCoincidentPoints", NearlyCoincident, false, 30, 4, 40},
    {"ClosedPaths", ClosedLoop, true, 30, 4, 64},
    // The smallest loops: three to eight points, the queries near both ends meeting at the seam.
    {"SmallClosedPaths", ClosedLoop, true, 30, 3, 8},
    // More spans than the search takes at once (the object's curves have at most 64).
    {"LongWalks", SmoothWalk, false, 4, 150, 300},
};

void PrintTo(const Family& family, std::ostream* out)
{
    *out << family.name;
}

class SearchAgainstBruteForce : public ::testing::TestWithParam<Family>
{
};

TEST_P(SearchAgainstBruteForce, FindsTheNearestPointOfTheExactCurve)
{
    const Family family = GetParam();
    RowRandom random(0x51AB5EEDull +
                     static_cast<std::uint64_t>(family.rows * 977 + family.maxPoints));
    Tally tally;
    for (int row = 0; row < std::max(1, family.rows / kRowDivisor); ++row) {
        const int n = random.Count(family.minPoints, family.maxPoints);
        const std::vector<Vec3d> points = family.make(random, n);
        SCOPED_TRACE(::testing::Message()
                     << family.name << " row " << row << ", " << n << " points");
        const std::unique_ptr<SP_NurbsCurve> curve = MakeCurve(points, family.closed);
        const Extent extent = CurveExtent(*curve);
        for (const Query& q : Queries(random, *curve, extent.size))
            Check(*curve, extent, q, tally);
    }
    // Refusals are checked for what they write but compare nothing: most queries must compare.
    EXPECT_GT(tally.compared, 4 * tally.rejected);
}

INSTANTIATE_TEST_SUITE_P(Families, SearchAgainstBruteForce, ::testing::ValuesIn(kFamilies),
                         [](const ::testing::TestParamInfo<Family>& info) {
                             return std::string(info.param.name);
                         });

} // namespace

namespace {

// Small rows where a search that refines one window around its nearest sample goes wrong: the
// lines run through the curve point at the given parameter, towards the origin as the host
// draws them, so the true distance is 0 (the hairpin's line passes beside both legs).
TEST(SP_NurbsCurveNearest, RowsWhereOneRefinedWindowMisses)
{
    struct Row
    {
        const char* name;
        std::vector<Vec3d> points;
        Vec3d through; // the line's point; used when t < 0
        double t;      // else the line runs through the curve point at t
        double low;    // the range
        double high;
    };
    const std::vector<Vec3d> straight = {Vec3d(1000, -1000, 0), Vec3d(1000, -333.25, 0),
                                         Vec3d(1000, 333.5, 0), Vec3d(1000, 1000, 0)};
    const std::vector<Vec3d> hairpin = {Vec3d(0, 0, 1000),      Vec3d(1000, 0, 1000),
                                        Vec3d(2000, 0, 1000),   Vec3d(2050, 0.6, 1000),
                                        Vec3d(2000, 1.2, 1000), Vec3d(1000, 1.2, 1000),
                                        Vec3d(0, 1.2, 1000)};
    const std::vector<Vec3d> small = {Vec3d(1, -1, 0), Vec3d(1, -0.33325, 0), Vec3d(1, 0.3335, 0),
                                      Vec3d(1, 1, 0)};
    const std::vector<Vec3d> planet = fixtures::PlanetRow(64);
    const Row rows[] = {
        // The nearest first-pass sample is the second to last: the window lost its upper half.
        {"straight, near the end", straight, Vec3d(1000, 997.6, 0), -1.0, 0.0, 1.0},
        // The return leg's samples lie nearer than the outgoing leg's, which passes nearest.
        {"hairpin", hairpin, Vec3d(912.5, 0.2, 1000), -1.0, 0.0, 1.0},
        // Two units long: squared distances agreeing to 1e-5 stopped 3e-3 units short.
        {"two units", small, Vec3d(1, 0.1169, 0), -1.0, 0.0, 1.0},
        {"planet, near the end", planet, Vec3d(), 0.998555, 0.0, 1.0},
        {"planet, near the range's end", planet, Vec3d(), 0.6999662, 0.2, 0.7},
        {"planet, near the range's start", planet, Vec3d(), 0.2000338, 0.2, 0.7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::unique_ptr<SP_NurbsCurve> curve = MakeCurve(row.points, false);
        const Extent extent = CurveExtent(*curve);
        const Vec3d p = row.t < 0.0 ? row.through : ExactCurvePoint(*curve, row.t);
        Tally tally;
        Check(*curve, extent,
              Query{row.name, Kind::Line, p, p / p.Length(), true, row.low, row.high}, tally);
        EXPECT_EQ(tally.compared, 1);
        Check(*curve, extent, Query{row.name, Kind::Position, p, Vec3d(), true, row.low, row.high},
              tally);
    }
}

// The distance from p to the line {origin + u direction} in long double (64-bit significands):
// from an origin 1e7 sizes away, its rounding is below 1e-12 of the size, where the same sum in
// double rounds by 1e-9 of it.
double FarLineDistance(const Vec3d& p, const Vec3d& origin, const Vec3d& direction)
{
    const long double rx = static_cast<long double>(p.x) - origin.x;
    const long double ry = static_cast<long double>(p.y) - origin.y;
    const long double rz = static_cast<long double>(p.z) - origin.z;
    const long double cx = ry * direction.z - rz * direction.y;
    const long double cy = rz * direction.x - rx * direction.z;
    const long double cz = rx * direction.y - ry * direction.x;
    const long double dd = static_cast<long double>(direction.x) * direction.x +
                           static_cast<long double>(direction.y) * direction.y +
                           static_cast<long double>(direction.z) * direction.z;
    return static_cast<double>(std::sqrt((cx * cx + cy * cy + cz * cz) / dd));
}

// Lines asked from 1e7 times the curve's size away, passing near it (the host's pick ray from a
// far camera): the search must measure from the line's point beside the curve, not from the far
// origin, whose rounding alone would move every offset by 1e-9 of the size. Each line runs
// normal to the position of a point near the curve, so its point nearest to the origin lies
// there and the quick rejection passes.
TEST(SP_NurbsCurveNearest, LinesFromFarAwayMatchTheBruteForce)
{
    static_assert(std::numeric_limits<long double>::digits >= 64,
                  "the reference distance needs the wider significand");
    constexpr double kFar = 1e7;        // the origin's distance, in curve sizes
    constexpr double kFarBound = 1e-10; // relative to the size: the search's own stop
    constexpr int kLinesPerRow = 8;
    struct FarFamily
    {
        const char* name;
        std::vector<Vec3d> (*make)(RowRandom&, int);
        bool closed;
    };
    const FarFamily families[] = {{"walk", SmoothWalk, false},
                                  {"helix", Helix, false},
                                  {"hairpin", Hairpin, false},
                                  {"loop", ClosedLoop, true}};
    // The path of the far query that once answered 6.7e-9 for its start.
    const std::vector<Vec3d> corner = {Vec3d(0, 0, 0), Vec3d(10, 10, 0), Vec3d(20, 10, 0),
                                       Vec3d(30, 10, 0)};
    RowRandom random(0xFA11A3ull);
    int compared = 0;
    int missed = 0;
    const auto ask = [&](const SP_NurbsCurve& curve, const Extent& extent, const Vec3d& origin,
                         const Vec3d& direction) {
        double t = -1.0;
        Vec3d found;
        SP_NurbsCurve& asked = const_cast<SP_NurbsCurve&>(curve);
        if (!asked.ClosestPoint(&origin, &direction, &t, &found, 1e7, nullptr))
            return;
        ++compared;
        const Distance distance = [&](const Vec3d& p) {
            return FarLineDistance(p, origin, direction);
        };
        const double truth = BruteForceMinimum(curve, distance);
        if (!(distance(found) <= truth + kFarBound * extent.size + extent.rounding)) {
            ++missed;
            ADD_FAILURE() << "t " << t << ", found " << distance(found) << ", nearest " << truth
                          << ", size " << extent.size;
        }
    };
    {
        SCOPED_TRACE("corner");
        const std::unique_ptr<SP_NurbsCurve> curve = MakeCurve(corner, false);
        const Extent extent = CurveExtent(*curve);
        const Vec3d origin(183160148, 259448115, 2112648);
        const Vec3d direction = (Vec3d() - origin) / origin.Length();
        ask(*curve, extent, origin, direction);
        double t = -1.0;
        Vec3d found;
        ASSERT_TRUE(curve->ClosestPoint(&origin, &direction, &t, &found, 1e7, nullptr));
        // The line runs by the start within the rounding of its direction (3.5e-8), nearer than
        // any of its offsets from there to the curve, which are of the path's own rounding.
        EXPECT_LE(FarLineDistance(found, origin, direction),
                  FarLineDistance(Vec3d(), origin, direction) + kFarBound * extent.size)
            << "t " << t;
    }
    for (const FarFamily& family : families) {
        for (int row = 0; row < std::max(1, 6 / kRowDivisor); ++row) {
            const int n = random.Count(4, 64);
            const std::vector<Vec3d> points = family.make(random, n);
            SCOPED_TRACE(::testing::Message() << family.name << " row " << row << ", " << n);
            const std::unique_ptr<SP_NurbsCurve> curve = MakeCurve(points, family.closed);
            const Extent extent = CurveExtent(*curve);
            for (int k = 0; k < kLinesPerRow; ++k) {
                const Vec3d near = ExactCurvePoint(*curve, random.Uniform()) +
                                   random.Direction() * (k % 2 == 0 ? 0.0 : 0.05 * extent.size);
                Vec3d direction = random.Direction();
                if (near.Length() > 0.0) {
                    const Vec3d radial = near / near.Length();
                    direction = direction - radial * direction.Dot(radial);
                    direction = direction / direction.Length();
                }
                ask(*curve, extent, near - direction * (kFar * extent.size), direction);
            }
        }
    }
    EXPECT_EQ(missed, 0);
    EXPECT_GT(compared, 4 * 6 / kRowDivisor * kLinesPerRow / 2); // most lines pass the rejection
}

} // namespace

namespace {

// Lines along the axes (the search's basis normal to a line starts from an axis) and a line
// parallel to a span's chord (both ends of the chord lie at one offset from the line).
TEST(SP_NurbsCurveNearest, LinesAlongTheAxesAndAlongAChord)
{
    const std::vector<Vec3d> straight = {Vec3d(1000, -1000, 0), Vec3d(1000, -333.25, 0),
                                         Vec3d(1000, 333.5, 0), Vec3d(1000, 1000, 0)};
    // Symmetric about x = 2: the middle span's ends lie at one height, its top between them.
    const std::vector<Vec3d> arch = {Vec3d(0, 0, 0), Vec3d(1, 1, 0), Vec3d(2, 1.3, 0),
                                     Vec3d(3, 1, 0), Vec3d(4, 0, 0)};
    const std::unique_ptr<SP_NurbsCurve> wall = MakeCurve(straight, false);
    const std::unique_ptr<SP_NurbsCurve> top = MakeCurve(arch, false);
    const Vec3d summit = ExactCurvePoint(*top, 0.5);
    struct Row
    {
        const char* name;
        SP_NurbsCurve* curve;
        Vec3d through;
        Vec3d direction;
    };
    const Row rows[] = {
        {"along x through the wall", wall.get(), Vec3d(0, 500, 0), Vec3d(1, 0, 0)},
        {"along -x beside the wall", wall.get(), Vec3d(0, -700, 40), Vec3d(-1, 0, 0)},
        {"along z through the wall", wall.get(), Vec3d(1000, 250, -30), Vec3d(0, 0, 1)},
        {"along y beside the arch", top.get(), Vec3d(1.5, 0, 0.5), Vec3d(0, 1, 0)},
        {"along the chord below the top", top.get(), summit - Vec3d(0, 1e-3, 0), Vec3d(1, 0, 0)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Extent extent = CurveExtent(*row.curve);
        Tally tally;
        Check(*row.curve, extent,
              Query{row.name, Kind::Line, row.through, row.direction, false, 0.0, 1.0}, tally);
        EXPECT_EQ(tally.compared, 1);
    }
}

// Before a first rebuild (here: with the tables forgotten) the search evaluates the curve
// through the container; it must find the same minima.
TEST(SP_NurbsCurveNearest, CurvesWithoutBuiltTablesAreSearchedAlike)
{
    RowRandom random(0xC0FFEEull);
    for (int row = 0; row < std::max(1, 6 / kRowDivisor); ++row) {
        const int n = random.Count(4, 24);
        const std::vector<Vec3d> points = row % 2 == 0 ? SmoothWalk(random, n) : Hairpin(random, n);
        SCOPED_TRACE(::testing::Message() << "row " << row << ", " << n << " points");
        const std::unique_ptr<SP_NurbsCurve> curve = MakeCurve(points, false);
        SP_NurbsCurveTestPeer::ForgetSamples(*curve);
        const Extent extent = CurveExtent(*curve);
        Tally tally;
        for (const Query& q : Queries(random, *curve, extent.size))
            Check(*curve, extent, q, tally);
        EXPECT_GT(tally.compared, 4 * tally.rejected);
    }
}

} // namespace

namespace {

// A line through the middle of every span, in the host's direction or across the curve: the
// true distance is 0 for each, so every span (also either side of where the search divides a long
// curve into groups) must be searched.
TEST(SP_NurbsCurveNearest, EverySpanIsSearched)
{
    RowRandom random(0x5EA4C4ull);
    for (int n : {5, 64, 260}) {
        SCOPED_TRACE(n);
        const std::unique_ptr<SP_NurbsCurve> curve = MakeCurve(SmoothWalk(random, n), false);
        const Extent extent = CurveExtent(*curve);
        const double* knots = curve->Knots();
        for (int j = 0; j + curve->Order() <= curve->VertexCount(); ++j) {
            const double a = knots[j + 1];
            const double b = knots[j + 2];
            if (!(a < b))
                continue;
            const Vec3d p = ExactCurvePoint(*curve, 0.5 * (a + b));
            const Vec3d direction = j % 2 == 0 ? p / p.Length() : random.Direction();
            double t = -1.0;
            Vec3d found;
            ASSERT_TRUE(curve->ClosestPoint(&p, &direction, &t, &found, 100000.0, nullptr));
            EXPECT_LE(fixtures::DistanceToLine(found, p, direction),
                      kRelativeBound * extent.size + extent.rounding)
                << "span " << j;
            ASSERT_TRUE(curve->NearestPoint(p, t, found));
            EXPECT_LE((found - p).Length(), kRelativeBound * extent.size + extent.rounding)
                << "span " << j;
        }
    }
}

} // namespace

namespace {

// The chord bound at its tightest: a line along x in the curve's plane measures only heights,
// and it passes h above the top of an arch whose middle span (the curve is symmetric about it)
// bulges up from its level chord by exactly w^2 / 8 |C''|. The range ends on the legs either
// side, at a height 1 % of that bulge below the top: those ends are nearer than anything but the
// top, so a bound that took the bulge for 1 % less than it is would drop the arch's span and
// answer with an end. The line passes 3 % of the bulge above the top, and as far above it as the
// bulge itself, where the quick test on the chord's squared distance is at its tightest.
TEST(SP_NurbsCurveNearest, ChordBoundIsTightAtAnArchTop)
{
    const std::vector<Vec3d> points = {Vec3d(-5, 2.5, 0), Vec3d(-4, 2, 0), Vec3d(-3, 1, 0),
                                       Vec3d(-2, 0, 0),   Vec3d(-1, 1, 0), Vec3d(0, 1.3, 0),
                                       Vec3d(1, 1, 0),    Vec3d(2, 0, 0),  Vec3d(3, 1, 0),
                                       Vec3d(4, 2, 0),    Vec3d(5, 2.5, 0)};
    const std::unique_ptr<SP_NurbsCurve> curve = MakeCurve(points, false);
    const double* knots = curve->Knots();
    // Record 5, the top (0, 1.3), lies at t = 0.5 in span 4, [knots[5], knots[6]].
    const double k1 = knots[5];
    const double k2 = knots[6];
    ASSERT_LT(k1, 0.5);
    ASSERT_GT(k2, 0.5);
    Vec3d p;
    Vec3d d1;
    Vec3d d2;
    curve->EvaluateD2(0.5, p, d1, d2, 0, nullptr);
    const double bulge = (k2 - k1) * (k2 - k1) / 8.0 * d2.Length();
    const double chord = ExactCurvePoint(*curve, k1).y;
    const double top = ExactCurvePoint(*curve, 0.5).y;
    ASSERT_NEAR(ExactCurvePoint(*curve, k2).y, chord, 1e-12); // a level chord
    ASSERT_NEAR(top, chord + bulge, 1e-9 * bulge); // and a vertical bulge: the bound is tight
    const double endHeight = top - 0.01 * bulge;
    // Where a leg passes endHeight: the left one falls to record 3 (t < 0.5), the right one
    // rises from record 7.
    const auto crossing = [&](double low, double high) {
        const bool rising = ExactCurvePoint(*curve, low).y < ExactCurvePoint(*curve, high).y;
        for (int k = 0; k < 80; ++k) {
            const double mid = 0.5 * (low + high);
            ((ExactCurvePoint(*curve, mid).y < endHeight) == rising ? low : high) = mid;
        }
        return 0.5 * (low + high);
    };
    const double start = crossing(0.0, knots[3]);
    const double end = crossing(knots[8], 1.0);
    const ParamInterval range(start, end);
    for (const double h : {0.03 * bulge, bulge}) {
        SCOPED_TRACE(h);
        const Vec3d through(-7.0, top + h, 0.0);
        const Vec3d along(1, 0, 0);
        double t = -1.0;
        Vec3d found;
        ASSERT_TRUE(curve->ClosestPoint(&through, &along, &t, &found, 100000.0, &range));
        EXPECT_NEAR(fixtures::DistanceToLine(found, through, along), h, 1e-12);
        EXPECT_NEAR(t, 0.5, 1e-6);
    }
}

} // namespace
