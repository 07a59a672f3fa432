#include "CurveFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Peer = SP_NurbsCurveTestPeer;

constexpr double kThrough = 1e-9;      // interpolation residual, relative to the loop's size
constexpr double kSeam = 1e-9;         // tangent and bend jump at the seam, relative
constexpr double kLapAgreement = 1e-7; // table length against the separate quadrature, relative
constexpr double kShift = 1e-9;        // shifted loops apart, relative to the loop's size
constexpr double kVertexRounding = 4.5e-16; // two roundings of a coordinate, relative

struct LoopRow
{
    std::string name;
    std::vector<Vec3d> points;
};

// Nearly coincident neighbours: a step of 1e-7 of the size beside steps of the size.
std::vector<Vec3d> NearlyCoincident()
{
    std::vector<Vec3d> points = fixtures::CircleRow(6, 50.0);
    points.insert(points.begin() + 3, points[3] + Vec3d(0.0, 5e-6, 0.0));
    points.insert(points.begin() + 1, points[0] + Vec3d(3e-6, 0.0, 1e-6));
    return points;
}

std::vector<LoopRow> LoopRows()
{
    return {{"square", {Vec3d(0, 0, 0), Vec3d(10, 0, 0), Vec3d(10, 10, 0), Vec3d(0, 10, 0)}},
            {"triangle", {Vec3d(0, 0, 0), Vec3d(3, 0, 0), Vec3d(0, 1, 0)}},
            {"circle 8", fixtures::CircleRow(8, 100.0)},
            {"random 5", fixtures::RandomLoop(5, 3)},
            {"random 23", fixtures::RandomLoop(23, 8)},
            {"random 64", fixtures::RandomLoop(64, 21)},
            {"helix 64", fixtures::HelixRow(64)},
            {"planet ring 12", fixtures::PlanetRing(12)},
            {"nearly coincident", NearlyCoincident()}};
}

double Size(const std::vector<Vec3d>& points)
{
    double largest = 0.0;
    for (const Vec3d& a : points)
        for (const Vec3d& b : points)
            largest = (a - b).Length() > largest ? (a - b).Length() : largest;
    return largest;
}

// Lap length by 64-point Gauss-Legendre per knot span (nodes by Newton's method on the Legendre
// polynomial) of the exact speed: nothing of the curve's tables or integrator.
double QuadratureLength(const SP_NurbsCurve& curve)
{
    constexpr int kNodes = 64;
    static double nodes[kNodes];
    static double weights[kNodes];
    static bool ready = false;
    if (!ready) {
        for (int i = 0; i < kNodes; ++i) {
            double x = std::cos(fixtures::kPi * (i + 0.75) / (kNodes + 0.5));
            double derivative = 1.0;
            for (int iteration = 0; iteration < 100; ++iteration) {
                double p0 = 1.0;
                double p1 = x;
                for (int k = 2; k <= kNodes; ++k) {
                    const double p2 = ((2 * k - 1) * x * p1 - (k - 1) * p0) / k;
                    p0 = p1;
                    p1 = p2;
                }
                derivative = kNodes * (x * p1 - p0) / (x * x - 1.0);
                const double step = p1 / derivative;
                x -= step;
                if (std::fabs(step) < 1e-16)
                    break;
            }
            nodes[i] = x;
            weights[i] = 2.0 / ((1.0 - x * x) * derivative * derivative);
        }
        ready = true;
    }
    double total = 0.0;
    for (int k = 0; k + 1 < curve.KnotCount(); ++k) {
        const double a = curve.KnotAt(k);
        const double b = curve.KnotAt(k + 1);
        if (!(a < b))
            continue;
        for (int i = 0; i < kNodes; ++i) {
            const double x = 0.5 * (a + b) + 0.5 * (b - a) * nodes[i];
            Vec3d point;
            Vec3d d1;
            curve.EvaluateD1(x, point, d1, 0, nullptr);
            total += 0.5 * (b - a) * weights[i] * d1.Length();
        }
    }
    return total;
}

TEST(SP_NurbsCurveLoop, OneRecordPerPointAndTheLoopCutOpenAtTheSeam)
{
    SP_NurbsCurve loop(3, 5, true);
    EXPECT_TRUE(loop.Closed());
    EXPECT_EQ(loop.PointCount(), 5);
    EXPECT_EQ(Peer::RecordCount(loop), 5u);
    EXPECT_EQ(loop.VertexCount(), 8);
    EXPECT_EQ(loop.SampleCount(), 5u * 1024u);

    SP_NurbsCurve three(3, 3, true);
    EXPECT_TRUE(three.Closed());
    EXPECT_EQ(three.Order(), 3);
    EXPECT_EQ(three.VertexCount(), 6);

    // Two points make no loop.
    SP_NurbsCurve two(3, 2, true);
    EXPECT_FALSE(two.Closed());
}

// Every row: the loop passes through each point at its record's parameter, starts and ends
// exactly at point 0, and its tangent and bend agree across the seam; records measure from
// point 0, and the lap is what a separate quadrature of the exact speed gives.
TEST(SP_NurbsCurveLoop, ThroughEveryPointOnceAndSmoothAcrossTheSeam)
{
    for (const LoopRow& row : LoopRows()) {
        SCOPED_TRACE(row.name);
        const int n = static_cast<int>(row.points.size());
        SP_NurbsCurve curve(3, static_cast<unsigned>(n), true);
        fixtures::Build(curve, row.points);
        const double size = Size(row.points);

        double previous = -1.0;
        for (int r = 0; r < n; ++r) {
            GlobalPointInfo info;
            curve.GetPointInfo(r, info);
            EXPECT_EQ(info.position, row.points[static_cast<std::size_t>(r)]);
            EXPECT_GT(info.parameter, previous) << "record " << r;
            EXPECT_LT(info.parameter, 1.0) << "record " << r;
            previous = info.parameter;
            Vec3d p;
            Vec3d d1;
            curve.EvaluateD1(info.parameter, p, d1, 0, nullptr);
            EXPECT_LE((p - info.position).Length(), kThrough * size) << "record " << r;
            EXPECT_NEAR(info.length, curve.LengthAt(info.parameter), 1e-12 * size);
        }
        GlobalPointInfo first;
        curve.GetPointInfo(0, first);
        EXPECT_EQ(first.parameter, 0.0);
        EXPECT_EQ(first.length, 0.0);

        Vec3d start;
        Vec3d end;
        Vec3d startTangent;
        Vec3d endTangent;
        curve.EvaluateD1(0.0, start, startTangent, 0, nullptr);
        curve.EvaluateD1(1.0, end, endTangent, 0, nullptr);
        EXPECT_EQ(start, row.points[0]);
        EXPECT_EQ(end, row.points[0]);
        // Beside the relative bound, the rounding of the vertex that starts a short first span
        // (at most two roundings of point 0's size) over that span's half length.
        const double shortSpan = kVertexRounding * row.points[0].Length() / (curve.KnotAt(2) / 2);
        EXPECT_LE((startTangent - endTangent).Length(), kSeam * startTangent.Length() + shortSpan);

        const std::vector<Vec3d> bends = Peer::Bends(curve);
        const Vec3d& bend0 = bends[0];
        const Vec3d& bend1 = bends[curve.SampleCount() - 1];
        EXPECT_LE((bend0 - bend1).Length(), kSeam * bend0.Length());

        const double lap = curve.LengthAt(1.0);
        EXPECT_NEAR(lap, QuadratureLength(curve), kLapAgreement * lap);
        EXPECT_GT(lap, 0.0);
    }
}

// The 10 x 10 square: a lap a little longer than its 40 of sides (each corner is rounded
// outside the square), and shorter than the circle through the corners (2 pi 5 sqrt 2 = 44.43).
TEST(SP_NurbsCurveLoop, SquareAndCircleLaps)
{
    SP_NurbsCurve square(3, 4, true);
    fixtures::Build(square, {Vec3d(0, 0, 0), Vec3d(10, 0, 0), Vec3d(10, 10, 0), Vec3d(0, 10, 0)});
    const double lap = square.LengthAt(1.0);
    EXPECT_GT(lap, 40.0);
    EXPECT_LT(lap, 44.43);
    // Symmetry of the square: each point a quarter of the lap after the one before.
    for (int r = 0; r < 4; ++r) {
        GlobalPointInfo info;
        square.GetPointInfo(r, info);
        EXPECT_NEAR(info.length, lap * r / 4, 1e-6 * lap) << "record " << r;
    }

    // Eight points on a circle of radius 100: the loop keeps within 1 % of the radius everywhere
    // and its lap within 1 % of the circle's.
    SP_NurbsCurve circle(3, 8, true);
    fixtures::Build(circle, fixtures::CircleRow(8, 100.0));
    const std::vector<Vec3d> points = Peer::Points(circle);
    for (std::uint32_t i = 0; i < circle.SampleCount(); ++i) {
        const Vec3d& p = points[i];
        ASSERT_NEAR(p.Length(), 100.0, 1.0) << "sample " << i;
        ASSERT_EQ(p.z, 0.0);
    }
    EXPECT_NEAR(circle.LengthAt(1.0), 2.0 * fixtures::kPi * 100.0,
                0.01 * 2.0 * fixtures::kPi * 100);
}

// The same points started at each index give the same loop in space: every dense sample of a
// shifted loop lies at the original loop's point a parameter t(k) further on. With a coincident
// pair the system is singular and the free vertex bends the loop least over all of its spans,
// which no start changes either.
TEST(SP_NurbsCurveLoop, CyclicShiftsGiveTheSameLoop)
{
    std::vector<Vec3d> pair = fixtures::RandomLoop(7, 5);
    pair[3] = pair[2];
    const std::vector<LoopRow> rows = {
        {"random 7", fixtures::RandomLoop(7, 5)},
        {"random 7 with a coincident pair", pair},
        {"planet ring 12", fixtures::PlanetRing(12)},
        {"square", {Vec3d(0, 0, 0), Vec3d(10, 0, 0), Vec3d(10, 10, 0), Vec3d(0, 10, 0)}}};
    for (const LoopRow& row : rows) {
        const int n = static_cast<int>(row.points.size());
        SP_NurbsCurve original(3, static_cast<unsigned>(n), true);
        fixtures::Build(original, row.points);
        const double size = Size(row.points);
        for (int k = 1; k < n; ++k) {
            SCOPED_TRACE(row.name + " from point " + std::to_string(k));
            std::vector<Vec3d> shifted;
            for (int i = 0; i < n; ++i)
                shifted.push_back(row.points[static_cast<std::size_t>((i + k) % n)]);
            SP_NurbsCurve curve(3, static_cast<unsigned>(n), true);
            fixtures::Build(curve, shifted);
            GlobalPointInfo startInfo;
            original.GetPointInfo(k, startInfo);
            double worst = 0.0;
            for (int i = 0; i <= 2000; ++i) {
                const double t = i / 2000.0;
                double u = t + startInfo.parameter;
                u = u >= 1.0 ? u - 1.0 : u;
                Vec3d p;
                Vec3d q;
                Vec3d d1;
                curve.EvaluateD1(t, p, d1, 0, nullptr);
                original.EvaluateD1(u, q, d1, 0, nullptr);
                worst = (p - q).Length() > worst ? (p - q).Length() : worst;
            }
            EXPECT_LE(worst, kShift * size);
            EXPECT_NEAR(curve.LengthAt(1.0), original.LengthAt(1.0), kShift * size);
        }
    }
}

// Chords that sum to zero (every point at one place) or beyond the doubles (coordinates whose
// squares overflow) give no chord fractions: the parameters are uniform, and a loop of five points
// has five chords, the closing one included, so record r sits at r / 5 (t = 1 is point 0 again).
TEST(SP_NurbsCurveLoop, NoChordLengthGivesUniformParametersAroundTheLoop)
{
    const Vec3d p(3, -2, 7);
    const double huge = 1e200; // its square overflows
    const std::vector<std::vector<Vec3d>> rows = {
        std::vector<Vec3d>(5, p),
        {Vec3d(huge, 0, 0), Vec3d(0, huge, 0), Vec3d(-huge, 0, 0), Vec3d(0, -huge, 0),
         Vec3d(huge, huge, 0)},
    };
    for (std::size_t row = 0; row < rows.size(); ++row) {
        SCOPED_TRACE(row);
        SP_NurbsCurve loop(3, 5, true);
        fixtures::Build(loop, rows[row]);
        for (int r = 0; r < 5; ++r)
            EXPECT_EQ(Peer::Record(loop, r).parameter, r / 5.0) << r;
    }
}

// Points at one place (a drag onto a neighbour, a drop of a range): the system is singular, the
// rebuild still completes with a finite loop through every point.
TEST(SP_NurbsCurveLoop, CoincidentPointsStillGiveALoopThroughThem)
{
    const std::vector<Vec3d> circle = fixtures::CircleRow(6, 10.0);
    std::vector<Vec3d> pair = circle;
    pair[3] = pair[2];
    std::vector<Vec3d> triple = circle;
    triple[2] = triple[1];
    triple[3] = triple[1];
    std::vector<Vec3d> closing = circle;
    closing[5] = closing[0];
    std::vector<Vec3d> seam = circle;
    seam[5] = seam[0];
    seam[1] = seam[0];
    std::vector<Vec3d> fourAtTheSeam = seam; // both spans next to t = 0 empty
    fourAtTheSeam[4] = seam[0];
    std::vector<Vec3d> fourFromTheSeam = seam; // spans 0 and 1 empty
    fourFromTheSeam[2] = seam[0];
    // Eleven points and point 0 again: the chord fractions of this row sum to 1 + 2^-52 in
    // floating point, one rounding past the loop's end.
    std::vector<Vec3d> pastTheEnd = {
        Vec3d(87.28811735989191, -15.578600007716958, 66.0071386548654),
        Vec3d(34.061113282814205, -39.326297813416474, 17.516121228711896),
        Vec3d(76.49580016637154, 69.23948368566255, 1.056764115920089),
        Vec3d(17.800451596510342, -93.09483396973168, -51.45200529138647),
        Vec3d(59.480849510860565, -17.13720013984515, -65.39851968418981),
        Vec3d(9.759752277630596, 40.608152413126305, 34.897166100465455),
        Vec3d(-25.05939589967194, -12.207673991087375, 1.6852976499963574),
        Vec3d(55.688523000029164, 4.187683522629044, -21.34898100715479),
        Vec3d(-2.061295907548356, -94.08500720661858, -91.30254192869451),
        Vec3d(40.676417720767205, 96.6375434619348, 18.63674607601152),
        Vec3d(-21.280062724417206, -65.93016062886375, 0.4477116866966213)};
    pastTheEnd.push_back(pastTheEnd[0]);
    const std::vector<LoopRow> rows = {{"pair", pair},
                                       {"chord fractions past 1", pastTheEnd},
                                       {"triple", triple},
                                       {"closing chord", closing},
                                       {"around the seam", seam},
                                       {"four at the seam", fourAtTheSeam},
                                       {"four from the seam", fourFromTheSeam},
                                       {"one place", std::vector<Vec3d>(5, Vec3d(1, 2, 3))}};
    for (const LoopRow& row : rows) {
        SCOPED_TRACE(row.name);
        const int n = static_cast<int>(row.points.size());
        SP_NurbsCurve curve(3, static_cast<unsigned>(n), true);
        fixtures::Build(curve, row.points);
        for (int r = 0; r < n; ++r) {
            GlobalPointInfo info;
            curve.GetPointInfo(r, info);
            Vec3d p;
            Vec3d d1;
            curve.EvaluateD1(info.parameter, p, d1, 0, nullptr);
            EXPECT_LE((p - info.position).Length(), kThrough * 20.0) << "record " << r;
            EXPECT_GE(info.parameter, 0.0) << "record " << r; // curve parameters lie in [0, 1]
            EXPECT_LE(info.parameter, 1.0) << "record " << r;
        }
        for (int k = 0; k + 1 < curve.KnotCount(); ++k)
            EXPECT_LE(curve.KnotAt(k), curve.KnotAt(k + 1)) << "knot " << k;
        EXPECT_EQ(curve.KnotAt(curve.KnotCount() - 1), 1.0);
        const double lap = curve.LengthAt(1.0);
        EXPECT_TRUE(std::isfinite(lap));
        const std::vector<Vec3d> points = Peer::Points(curve);
        const std::vector<Vec3d> bends = Peer::Bends(curve);
        for (std::uint32_t i = 0; i < curve.SampleCount(); ++i) {
            ASSERT_TRUE(std::isfinite(points[i].Length())) << i;
            ASSERT_TRUE(std::isfinite(bends[i].Length())) << i;
        }
    }
}

// Lines crossing the loop on either side of the seam, and through point 0 itself: the point
// found is as near to the line as a dense scan of the exact loop comes (a search that stopped at
// t = 0 or t = 1 would miss the other side of the seam).
TEST(SP_NurbsCurveLoop, ClosestPointSearchesAcrossTheSeam)
{
    constexpr double kSquaredPrecision = 1e-3; // squared scene units, as for open curves
    constexpr int kScan = 20000;
    SP_NurbsCurve curve(3, 9, true);
    fixtures::Build(curve, fixtures::RandomLoop(9, 17));
    for (double t : {0.0, 0.002, 0.01, 0.05, 0.95, 0.99, 0.998}) {
        SCOPED_TRACE(t);
        Vec3d onCurve;
        Vec3d d1;
        curve.EvaluateD1(t, onCurve, d1, 0, nullptr);
        const Vec3d direction(0.0, 0.0, 1.0);
        const Vec3d origin = onCurve + Vec3d(0.3, -0.2, 5.0);
        double found = -1.0;
        Vec3d point;
        ASSERT_TRUE(curve.ClosestPoint(&origin, &direction, &found, &point, 1e5, nullptr));
        // A coarse scan, then a fine one around its best sample.
        double best = 1e300;
        double bestT = 0.0;
        auto scan = [&](double from, double to, int steps) {
            for (int i = 0; i <= steps; ++i) {
                const double u = from + (to - from) * i / steps;
                if (u < 0.0 || u > 1.0)
                    continue;
                Vec3d p;
                curve.EvaluateD1(u, p, d1, 0, nullptr);
                const double d = fixtures::DistanceToLine(p, origin, direction);
                if (d < best) {
                    best = d;
                    bestT = u;
                }
            }
        };
        scan(0.0, 1.0, kScan);
        const double around = bestT;
        scan(around - 2.0 / kScan, around + 2.0 / kScan, kScan / 10);
        const double distance = fixtures::DistanceToLine(point, origin, direction);
        EXPECT_LE(distance * distance, best * best + kSquaredPrecision) << "found t " << found;
    }
}

// Rebuilt again and again with points moved in between, a loop keeps its records and shape.
TEST(SP_NurbsCurveLoop, KeepsItsLayoutOverRebuilds)
{
    SP_NurbsCurve curve(3, 5, true);
    std::vector<Vec3d> points = fixtures::CircleRow(5, 100.0);
    SP_NurbsCurve fresh(3, 5, true);
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        points[0] = points[0] + Vec3d(0, 0, 10.0 * round);
        fixtures::Build(curve, points);
        fixtures::Build(fresh, points);
        EXPECT_EQ(Peer::RecordCount(curve), 5u);
        EXPECT_EQ(curve.VertexCount(), 8);
        EXPECT_EQ(curve.LengthAt(1.0), fresh.LengthAt(1.0));
        for (int r = 0; r < 5; ++r)
            EXPECT_EQ(Peer::Record(curve, r).parameter, Peer::Record(fresh, r).parameter);
    }
}

} // namespace
