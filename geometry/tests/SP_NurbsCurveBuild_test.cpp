#include "CurveFixtures.h"

#include "DenseMatrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

namespace {

using Peer = SP_NurbsCurveTestPeer;

constexpr double kRounding = 1e-12;        // relative: a handful of roundings
constexpr double kThroughPoints = 1e-9;    // relative to the curve's size
constexpr double kVertexAgreement = 1e-12; // relative to the largest vertex

double Size(const std::vector<Vec3d>& points)
{
    double size = 0.0;
    for (const Vec3d& p : points)
        size = p.Length() > size ? p.Length() : size;
    for (std::size_t i = 1; i < points.size(); ++i)
        size = (points[i] - points[i - 1]).Length() > size ? (points[i] - points[i - 1]).Length()
                                                           : size;
    return size;
}

Vec3d Vertex(const SP_NurbsCurve& curve, int i)
{
    Vec3d v;
    EXPECT_TRUE(curve.GetVertex(i, v));
    return v;
}

// Basis value of vertex j at t: the curve's own knots with the vertex set to (1, 0, 0).
double BasisValue(const SP_NurbsCurve& curve, int j, double t)
{
    Nurbs unit;
    unit.Allocate(3, true, 3, curve.VertexCount());
    for (int k = 0; k < curve.KnotCount(); ++k)
        unit.SetKnotAt(k, curve.KnotAt(k));
    for (int i = 0; i < curve.VertexCount(); ++i)
        unit.SetVertex(i, Vec3d(i == j ? 1.0 : 0.0, 0.0, 0.0));
    double out[3] = {};
    unit.EvaluateAt(t, 0, 3, out, 0, nullptr);
    return out[0];
}

// Records at x = 0, 1, 2, 4: chords 1, 1, 2, so t = 0, .25, .5, 1, one interior knot .375; by
// hand the matrix rows are (1/9, 13/18, 1/6, 0) and (0, .4, .56, .04), and the vertices come out
// at x = 0, .75, 2.75, 4.
TEST(SP_NurbsCurveBuild, WorkedExample)
{
    SP_NurbsCurve curve(3, 4, false);
    fixtures::Build(curve, {Vec3d(0, 0, 0), Vec3d(1, 0, 0), Vec3d(2, 0, 0), Vec3d(4, 0, 0)});
    const double parameters[] = {0.0, 0.25, 0.5, 1.0};
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(Peer::Record(curve, r).parameter, parameters[r]);
    const double knots[] = {0.0, 0.0, 0.375, 1.0, 1.0};
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(curve.KnotAt(k), knots[k]);
    const double row1[] = {1.0 / 9.0, 13.0 / 18.0, 1.0 / 6.0, 0.0};
    const double row2[] = {0.0, 0.4, 0.56, 0.04};
    for (int j = 0; j < 4; ++j) {
        EXPECT_NEAR(BasisValue(curve, j, 0.25), row1[j], kRounding);
        EXPECT_NEAR(BasisValue(curve, j, 0.5), row2[j], kRounding);
    }
    const double vertices[] = {0.0, 0.75, 2.75, 4.0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(Vertex(curve, i).x, vertices[i], kRounding * 4);
        EXPECT_EQ(Vertex(curve, i).y, 0.0);
    }
    for (int r = 0; r < 4; ++r) {
        Vec3d p;
        Vec3d d1;
        curve.EvaluateD1(parameters[r], p, d1, 0, nullptr);
        EXPECT_NEAR(p.x, Peer::Record(curve, r).position.x, kRounding * 4);
    }
}

TEST(SP_NurbsCurveBuild, CoincidentPointsGiveUniformParameters)
{
    SP_NurbsCurve curve(3, 5, false);
    const Vec3d p(3, -2, 7);
    fixtures::Build(curve, std::vector<Vec3d>(5, p));
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(Peer::Record(curve, r).parameter, r / 4.0);
    for (const double t : {0.0, 0.3, 1.0})
        EXPECT_NEAR((curve.SamplePointAt(t) - p).Length(), 0.0, kRounding * 10);
    for (std::size_t i = 0; i < curve.SampleCount(); ++i)
        ASSERT_TRUE(std::isfinite(Peer::Lengths(curve)[i])) << i; // a squared speed a rounding
    EXPECT_NEAR(curve.LengthAt(1.0), 0.0, kRounding * 10);        // below zero is speed 0
}

// All points at the origin: the vertices, tangents and speeds are exactly zero, where the bend
// (the mean tangent change divided by the speed) has no value; it is (0, 0, 0).
TEST(SP_NurbsCurveBuild, ZeroSpeedGivesNoBend)
{
    SP_NurbsCurve curve(3, 4, false);
    fixtures::Build(curve, std::vector<Vec3d>(4, Vec3d()));
    const std::vector<Vec3d> bends = Peer::Bends(curve);
    for (std::size_t i = 0; i < curve.SampleCount(); ++i)
        ASSERT_EQ(bends[i], Vec3d()) << i;
    GlobalPointInfo info;
    curve.GetPointInfo(2, info);
    EXPECT_EQ(info.bend, Vec3d());
    EXPECT_EQ(curve.LengthAt(1.0), 0.0);
}

// Each record's parameter is its interpolation parameter, where the curve passes through it.
// A search for it along the vertical line, in windows ending at min((r + 7.5) / 10, 1), got
// these rows wrong: four points (the last never searched past 0.95), a first chord longer than
// three quarters of the total (record 1 never past 0.75), and a curve running vertically.
TEST(SP_NurbsCurveBuild, RecordParametersAreTheInterpolationParameters)
{
    struct Case
    {
        std::string name;
        std::vector<Vec3d> points;
    };
    const std::vector<Case> cases = {
        {"four points", {Vec3d(0, 0, 0), Vec3d(10, 5, 0), Vec3d(20, -5, 0), Vec3d(30, 0, 0)}},
        {"long first chord",
         {Vec3d(0, 0, 0), Vec3d(100, 0, 0), Vec3d(101, 1, 0), Vec3d(102, 0, 0), Vec3d(103, 1, 0)}},
        {"vertical", {Vec3d(0, 0, 0), Vec3d(0, 0, 10), Vec3d(1, 0, 20), Vec3d(0, 0, 30)}},
        {"meets its vertical twice",
         {Vec3d(0, 0, 0), Vec3d(10, 0, 0), Vec3d(10, 10, 5), Vec3d(0, 10, 10), Vec3d(0, 0, 15),
          Vec3d(10, 0, 20)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int n = static_cast<int>(c.points.size());
        SP_NurbsCurve curve(3, static_cast<unsigned>(n), false);
        fixtures::Build(curve, c.points);
        double total = 0.0;
        for (int i = 1; i < n; ++i)
            total +=
                (c.points[static_cast<std::size_t>(i)] - c.points[static_cast<std::size_t>(i - 1)])
                    .Length();
        double t = 0.0;
        for (int r = 0; r < n; ++r) {
            if (r > 0)
                t += (c.points[static_cast<std::size_t>(r)] -
                      c.points[static_cast<std::size_t>(r - 1)])
                         .Length() /
                     total;
            const GlobalPointInfo& record = Peer::Record(curve, r);
            EXPECT_NEAR(record.parameter, r == n - 1 ? 1.0 : t, kRounding) << "record " << r;
            Vec3d p;
            Vec3d d1;
            curve.EvaluateD1(record.parameter, p, d1, 0, nullptr);
            EXPECT_LE((p - record.position).Length(), kThroughPoints * Size(c.points))
                << "record " << r;
        }
        EXPECT_EQ(Peer::Record(curve, n - 1).parameter, 1.0);
        EXPECT_EQ(Peer::Record(curve, n - 1).length, curve.LengthAt(1.0));
        EXPECT_EQ(Peer::Record(curve, 0).length, 0.0);
        if (c.name == "long first chord") {
            EXPECT_GT(Peer::Record(curve, 1).parameter, 0.75);
        }
    }
}

// The interpolation system solved literally: chord parameters, averaged knots, Cox-de Boor rows,
// the dense Gauss-Jordan inverse with full pivoting, the product with the positions, then, while
// the vertices miss a row by more than 1e-13 of the points' size (a tiny chord: the inverse alone
// misses by up to 1e-7 of it), up to three steps of iterative refinement (the inverse times the
// residual, added). Refining vertices that already meet their rows would only add the inverse's
// rounding: with a tiny chord they are determined no better than that.
std::vector<Vec3d> LiteralVertices(const std::vector<Vec3d>& points, bool& regular)
{
    const int n = static_cast<int>(points.size());
    std::vector<double> t(static_cast<std::size_t>(n), 0.0);
    double total = 0.0;
    for (int i = 1; i < n; ++i)
        total += (points[static_cast<std::size_t>(i)] - points[static_cast<std::size_t>(i - 1)])
                     .Length();
    for (int i = 1; i <= n - 2; ++i)
        t[static_cast<std::size_t>(i)] =
            t[static_cast<std::size_t>(i - 1)] +
            (points[static_cast<std::size_t>(i)] - points[static_cast<std::size_t>(i - 1)])
                    .Length() /
                total;
    t[static_cast<std::size_t>(n - 1)] = 1.0;
    std::vector<double> knots(static_cast<std::size_t>(n + 1), 0.0);
    for (int j = 0; j <= n - 4; ++j)
        knots[static_cast<std::size_t>(j + 2)] =
            (t[static_cast<std::size_t>(j + 1)] + t[static_cast<std::size_t>(j + 2)]) / 2;
    knots[static_cast<std::size_t>(n - 1)] = knots[static_cast<std::size_t>(n)] = 1.0;

    DenseMatrix a(n, n);
    a[0][0] = 1.0;
    a[n - 1][n - 1] = 1.0;
    for (int r = 1; r <= n - 2; ++r) {
        const double x = t[static_cast<std::size_t>(r)];
        int s = 0;
        while (s < n - 3 && knots[static_cast<std::size_t>(s + 2)] <= x)
            ++s;
        const int i = s + 1;
        double N[3] = {1.0, 0.0, 0.0};
        double left[3];
        double right[3];
        for (int j = 1; j <= 2; ++j) {
            left[j] = x - knots[static_cast<std::size_t>(i - j + 1)];
            right[j] = knots[static_cast<std::size_t>(i + j)] - x;
            double saved = 0.0;
            for (int q = 0; q < j; ++q) {
                const double temp = N[q] / (right[q + 1] + left[j - q]);
                N[q] = saved + right[q + 1] * temp;
                saved = left[j - q] * temp;
            }
            N[j] = saved;
        }
        for (int q = 0; q < 3; ++q)
            a[r][s + q] = N[q];
    }
    DenseMatrix original(n, n);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            original[r][c] = a[r][c];
    regular = a.Invert(1e-8);
    DenseMatrix positions(n, 3);
    for (int r = 0; r < n; ++r) {
        positions[r][0] = points[static_cast<std::size_t>(r)].x;
        positions[r][1] = points[static_cast<std::size_t>(r)].y;
        positions[r][2] = points[static_cast<std::size_t>(r)].z;
    }
    DenseMatrix vertices;
    DenseMatrix::Multiply(a, positions, vertices);
    BBox3d box(points.front(), points.front());
    for (const Vec3d& p : points)
        box.Include(p);
    const double allowed = 1e-13 * (box.max - box.min).Length();
    for (int step = 0; step < 3; ++step) {
        DenseMatrix fitted;
        DenseMatrix::Multiply(original, vertices, fitted);
        DenseMatrix residual(n, 3);
        double largest = 0.0;
        for (int r = 0; r < n; ++r) {
            for (int c = 0; c < 3; ++c)
                residual[r][c] = positions[r][c] - fitted[r][c];
            largest =
                std::max(largest, Vec3d(residual[r][0], residual[r][1], residual[r][2]).Length());
        }
        if (!(largest > allowed))
            break;
        DenseMatrix correction;
        DenseMatrix::Multiply(a, residual, correction);
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < 3; ++c)
                vertices[r][c] += correction[r][c];
    }
    std::vector<Vec3d> out;
    for (int r = 0; r < n; ++r)
        out.push_back(Vec3d(vertices[r][0], vertices[r][1], vertices[r][2]));
    return out;
}

TEST(SP_NurbsCurveBuild, RegularSystemsGiveTheDenseInversesVertices)
{
    std::vector<Vec3d> nearlyStacked = fixtures::SmoothRandomRow(12, 8);
    nearlyStacked[6] = nearlyStacked[5] + Vec3d(1e-4, 0.0, 0.0); // a tiny chord, still regular
    const std::vector<std::pair<std::string, std::vector<Vec3d>>> rows = {
        {"random 4", fixtures::SmoothRandomRow(4, 1)},
        {"random 17", fixtures::SmoothRandomRow(17, 2)},
        {"random 64", fixtures::SmoothRandomRow(64, 3)},
        {"planet 64", fixtures::PlanetRow(64)},
        {"nearly stacked", nearlyStacked},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first);
        bool regular = false;
        const std::vector<Vec3d> expected = LiteralVertices(row.second, regular);
        ASSERT_TRUE(regular);
        SP_NurbsCurve curve(3, static_cast<unsigned>(row.second.size()), false);
        fixtures::Build(curve, row.second);
        double largest = 0.0;
        for (const Vec3d& v : expected)
            largest = v.Length() > largest ? v.Length() : largest;
        for (int i = 0; i < curve.VertexCount(); ++i)
            EXPECT_LE((Vertex(curve, i) - expected[static_cast<std::size_t>(i)]).Length(),
                      kVertexAgreement * largest)
                << "vertex " << i;
        EXPECT_LE((Vertex(curve, 0) - row.second.front()).Length(), kRounding * largest);
        EXPECT_LE((Vertex(curve, curve.VertexCount() - 1) - row.second.back()).Length(),
                  kRounding * largest);
    }
}

// The banded elimination (no pivoting) is taken only while every pivot stays at or above 1e-3;
// elsewhere the dense inverse decides. This measures what that threshold buys: over rows of
// four families with one chord shrunk by 1e-2 to 1e-6, the vertices stay within
// kBandAgreement of the dense inverse's. Accepting pivots down to 1e-5 or below lets the band's
// rounding, amplified by the small pivots, reach 6e-11 on these rows.
TEST(SP_NurbsCurveBuild, BandAgreesWithTheDenseInverseWhereverItIsTaken)
{
    constexpr double kBandAgreement = 1e-11; // relative to the largest vertex
    double worst = 0.0;
    for (int family = 0; family < 4; ++family) {
        for (int n : {4, 5, 6, 8, 12, 17}) {
            for (double shrink : {1e-2, 1e-3, 1e-4, 1e-5, 1e-6}) {
                for (int shortChord = 1; shortChord < n - 1; ++shortChord) {
                    std::vector<Vec3d> points = family == 0 ? fixtures::SmoothRandomRow(n, 100 + n)
                                                : family == 1 ? fixtures::HelixRow(n)
                                                : family == 2 ? fixtures::PlanetRow(n)
                                                              : std::vector<Vec3d>();
                    for (int i = 0; family == 3 && i < n; ++i)
                        points.push_back(Vec3d(10.0 * (i % 2), 0.01 * i, 0.0)); // hairpins
                    const std::size_t k = static_cast<std::size_t>(shortChord);
                    points[k + 1] = points[k] + (points[k + 1] - points[k]) * shrink;
                    bool regular = false;
                    const std::vector<Vec3d> expected = LiteralVertices(points, regular);
                    if (!regular)
                        continue;
                    SP_NurbsCurve curve(3, static_cast<unsigned>(n), false);
                    fixtures::Build(curve, points);
                    double largest = 0.0;
                    for (const Vec3d& v : expected)
                        largest = v.Length() > largest ? v.Length() : largest;
                    for (int i = 0; i < n; ++i) {
                        const double error =
                            (Vertex(curve, i) - expected[static_cast<std::size_t>(i)]).Length() /
                            largest;
                        EXPECT_LE(error, kBandAgreement)
                            << "family " << family << ", " << n << " points, chord " << shortChord
                            << " shrunk by " << shrink << ", vertex " << i;
                        worst = error > worst ? error : worst;
                    }
                }
            }
        }
    }
    EXPECT_GT(worst, 0.0); // the band was taken somewhere, and differs from the inverse there
}

// Is every curve point within the box of the points, widened by a fraction of its size? A curve
// through repeated records used to swing out to vertices at the world origin.
bool StaysNearThePoints(SP_NurbsCurve& curve, const std::vector<Vec3d>& points, double fraction)
{
    BBox3d box(points.front(), points.front());
    for (const Vec3d& p : points)
        box.Include(p);
    const Vec3d margin = (box.max - box.min) * fraction + Vec3d(1e-9, 1e-9, 1e-9);
    const BBox3d wide(box.min - margin, box.max + margin);
    const std::vector<Vec3d> samples = Peer::Points(curve);
    for (std::uint32_t i = 0; i < curve.SampleCount(); ++i)
        if (!wide.Inside(samples[i]))
            return false;
    return true;
}

// An object with two points doubles both: records P0 P0 P1 P1. The curve is the straight
// segment between them.
TEST(SP_NurbsCurveBuild, TwoDistinctPointsGiveTheStraightSegment)
{
    const Vec3d a(1000, 2000, 3000);
    const Vec3d b(1100, 1950, 3020);
    SP_NurbsCurve curve(3, 4, false);
    fixtures::Build(curve, {a, a, b, b});
    const Vec3d direction = (b - a) / (b - a).Length();
    double previous = -1.0;
    const std::vector<Vec3d> samples = Peer::Points(curve);
    for (std::uint32_t i = 0; i < curve.SampleCount(); ++i) {
        const Vec3d p = samples[i];
        ASSERT_LE(fixtures::DistanceToLine(p, a, direction), kThroughPoints * 4000.0) << i;
        const double along = (p - a).Dot(direction);
        ASSERT_GE(along, previous) << i; // runs from a to b without turning back
        previous = along;
    }
    EXPECT_LE((curve.SamplePointAt(0.0) - a).Length(), kRounding * 4000.0);
    EXPECT_LE((curve.SamplePointAt(1.0) - b).Length(), kRounding * 4000.0);
    EXPECT_NEAR(curve.LengthAt(1.0), (b - a).Length(), 1e-9 * (b - a).Length());
}

// Three points: records P0 P0 P1 P2. A smooth curve through the three, near them.
TEST(SP_NurbsCurveBuild, ThreePointsGiveASmoothCurveThroughThem)
{
    const std::vector<Vec3d> points = {Vec3d(1000, 2000, 3000), Vec3d(1000, 2000, 3000),
                                       Vec3d(1100, 2050, 3000), Vec3d(1200, 2000, 3010)};
    SP_NurbsCurve curve(3, 4, false);
    fixtures::Build(curve, points);
    for (int r = 0; r < 4; ++r) {
        Vec3d p;
        Vec3d d1;
        curve.EvaluateD1(Peer::Record(curve, r).parameter, p, d1, 0, nullptr);
        EXPECT_LE((p - points[static_cast<std::size_t>(r)]).Length(), kThroughPoints * 4000.0) << r;
    }
    EXPECT_TRUE(StaysNearThePoints(curve, points, 0.25));
    // Smooth: the tangent changes direction gradually from sample to sample.
    const std::vector<Vec3d>& tangents = Peer::Tangents(curve);
    for (std::uint32_t i = 1; i < curve.SampleCount(); ++i) {
        const double cosine =
            tangents[i].Dot(tangents[i - 1]) / (tangents[i].Length() * tangents[i - 1].Length());
        ASSERT_GT(cosine, 0.999) << i;
    }
}

// A user stacks two points in the middle of a row: the curve still passes through every point,
// and away from the pair it is the curve of the row without the repeat.
TEST(SP_NurbsCurveBuild, StackedPairLeavesTheRestOfTheCurve)
{
    const std::vector<Vec3d> row = fixtures::SmoothRandomRow(16, 21);
    std::vector<Vec3d> stacked = row;
    stacked.insert(stacked.begin() + 8, row[8]);
    SP_NurbsCurve curve(3, 17, false);
    fixtures::Build(curve, stacked);
    SP_NurbsCurve plain(3, 16, false);
    fixtures::Build(plain, row);
    for (int r = 0; r < 17; ++r) {
        Vec3d p;
        Vec3d d1;
        curve.EvaluateD1(Peer::Record(curve, r).parameter, p, d1, 0, nullptr);
        EXPECT_LE((p - stacked[static_cast<std::size_t>(r)]).Length(), kThroughPoints * 200.0) << r;
    }
    EXPECT_TRUE(StaysNearThePoints(curve, stacked, 0.25));
    // Both curves share the chord parameters; far from the pair the interpolations agree to a
    // small fraction of the mean chord (the influence of a local change decays by about 0.27
    // per span).
    double meanChord = 0.0;
    for (int i = 1; i < 16; ++i)
        meanChord +=
            (row[static_cast<std::size_t>(i)] - row[static_cast<std::size_t>(i - 1)]).Length();
    meanChord /= 15.0;
    for (int r : {0, 1, 2, 3, 13, 14, 15}) {
        const double t = Peer::Record(plain, r).parameter;
        for (const double u :
             {t, t + 0.25 * (Peer::Record(plain, r < 15 ? r + 1 : r).parameter - t)})
            EXPECT_LE((curve.SamplePointAt(u) - plain.SamplePointAt(u)).Length(), 0.02 * meanChord)
                << "near record " << r;
    }
}

// Five or more records at one place leave a vertex that no span depends on; the bending alone
// does not fix it, so it must still sit with its neighbours (inside the points' box), not at the
// origin far away.
TEST(SP_NurbsCurveBuild, VertexNoSpanDependsOnSitsWithItsNeighbours)
{
    std::vector<Vec3d> row = fixtures::SmoothRandomRow(8, 31);
    for (Vec3d& p : row)
        p = p + Vec3d(500.0, 500.0, 500.0); // the box stays well away from the origin
    row.insert(row.begin() + 4, 5, row[4]);
    SP_NurbsCurve curve(3, static_cast<unsigned>(row.size()), false);
    fixtures::Build(curve, row);
    BBox3d box(row.front(), row.front());
    for (const Vec3d& p : row)
        box.Include(p);
    const Vec3d margin = (box.max - box.min) * 0.25;
    const BBox3d wide(box.min - margin, box.max + margin);
    for (int i = 0; i < curve.VertexCount(); ++i)
        EXPECT_TRUE(wide.Inside(Vertex(curve, i))) << "vertex " << i;
    EXPECT_TRUE(StaysNearThePoints(curve, row, 0.25));
}

TEST(SP_NurbsCurveBuild, StraightCurveBendsAlongTheLine)
{
    const std::vector<Vec3d> points = {Vec3d(0, 0, 0), Vec3d(1, 1, 1), Vec3d(3, 3, 3),
                                       Vec3d(4, 4, 4), Vec3d(7, 7, 7)};
    SP_NurbsCurve curve(3, 5, false);
    fixtures::Build(curve, points);
    const Vec3d direction = Vec3d(1, 1, 1) / std::sqrt(3.0);
    const std::vector<Vec3d> bends = Peer::Bends(curve);
    for (std::uint32_t i = 0; i < curve.SampleCount(); ++i) {
        const Vec3d bend = bends[i];
        ASSERT_LE((bend - direction * bend.Dot(direction)).Length(), 1e-9 * (1.0 + bend.Length()))
            << i;
    }
}

// Random smooth rows of 4, 17 and 64 points: the curve passes through every point at its record
// parameter; lengths agree with an independent Gauss-Legendre integration of the exact speed;
// the parameter at a length inverts the length at a parameter.
TEST(SP_NurbsCurveBuild, RandomRowsPassThroughTheirPointsWithTheirLengths)
{
    // 5-point Gauss-Legendre nodes and weights on [-1, 1].
    const double nodes[] = {0.0, 0.5384693101056831, -0.5384693101056831, 0.9061798459386640,
                            -0.9061798459386640};
    const double weights[] = {0.5688888888888889, 0.4786286704993665, 0.4786286704993665,
                              0.2369268850561891, 0.2369268850561891};
    for (int n : {4, 17, 64}) {
        SCOPED_TRACE(n);
        const std::vector<Vec3d> points = fixtures::SmoothRandomRow(n, 100 + n);
        SP_NurbsCurve curve(3, static_cast<unsigned>(n), false);
        fixtures::Build(curve, points);
        for (int r = 0; r < n; ++r) {
            Vec3d p;
            Vec3d d1;
            curve.EvaluateD1(Peer::Record(curve, r).parameter, p, d1, 0, nullptr);
            EXPECT_LE((p - points[static_cast<std::size_t>(r)]).Length(),
                      kThroughPoints * Size(points))
                << "record " << r;
        }
        // Arc length from 0 to t by 64 Gauss-Legendre panels per knot span.
        auto independentLength = [&](double t) {
            double sum = 0.0;
            for (int i = 1; i < curve.VertexCount() - 1; ++i) {
                const double a = curve.KnotAt(i);
                const double b = curve.KnotAt(i + 1) < t ? curve.KnotAt(i + 1) : t;
                if (!(a < b))
                    continue;
                const int panels = 64;
                for (int k = 0; k < panels; ++k) {
                    const double lo = a + (b - a) * k / panels;
                    const double hi = a + (b - a) * (k + 1) / panels;
                    for (int q = 0; q < 5; ++q) {
                        Vec3d p;
                        Vec3d d1;
                        curve.EvaluateD1(0.5 * (lo + hi) + 0.5 * (hi - lo) * nodes[q], p, d1, 0,
                                         nullptr);
                        sum += 0.5 * (hi - lo) * weights[q] * d1.Length();
                    }
                }
            }
            return sum;
        };
        const double total = independentLength(1.0);
        const std::uint32_t count = curve.SampleCount();
        for (std::uint32_t i : {0u, 1u, 777u, count / 3, count / 2 + 5, count - 2, count - 1}) {
            const double t = i * curve.SampleStep();
            EXPECT_NEAR(curve.LengthAt(t), independentLength(t), 1e-8 * total) << "sample " << i;
            Vec3d point;
            Vec3d tangent;
            Vec3d bend;
            if (i > 0 && i < count - 1) {
                EXPECT_NEAR(curve.ParameterAtLength(curve.LengthAt(t), point, tangent, bend), t,
                            2e-8)
                    << "sample " << i;
            }
        }
    }
}

// Rows whose system the banded solves refuse and the dense inverse solves: neighbours a tiny gap
// apart (relative to the size) on open paths and loops. The inverse alone misses its points by up
// to 2.6e-7 of the size there; each curve must pass through every point, evaluated by the
// container at the point's parameter, within kThroughPoints of the size (and the rounding of
// its coordinates).
TEST(SP_NurbsCurveBuild, NearlyCoincidentPointsArePassedThrough)
{
    constexpr double kThroughPoints = 1e-12; // relative to the diagonal of the points' box
    constexpr double kCoordinateUlps = 4.0;  // units in the last place of the largest coordinate
    struct Family
    {
        const char* name;
        bool closed;
        double gap; // the near neighbour's distance, relative to the size
    };
    const Family families[] = {{"open, 1e-4", false, 1e-4},
                               {"open, 1e-6", false, 1e-6},
                               {"loop, 1e-6", true, 1e-6},
                               {"loop, 1e-5", true, 1e-5}};
    fixtures::Random random(0xC0111DEull);
    for (const Family& family : families) {
        for (int row = 0; row < 12; ++row) {
            const int n = 5 + static_cast<int>(random.Uniform() * 40.0);
            std::vector<Vec3d> points = family.closed ? fixtures::RandomLoop(n, 40 + row)
                                                      : fixtures::SmoothRandomRow(n, 40 + row);
            if (row % 3 == 2) // at planet scale
                for (Vec3d& p : points)
                    p = p + Vec3d(4.2e6, 1.1e6, 4.6e6);
            BBox3d box(points.front(), points.front());
            for (const Vec3d& p : points)
                box.Include(p);
            const double size = (box.max - box.min).Length();
            const std::size_t at = 1 + static_cast<std::size_t>(random.Uniform() * (n - 2));
            const Vec3d offset(random.Uniform(-1, 1), random.Uniform(-1, 1), random.Uniform(-1, 1));
            points.insert(points.begin() + static_cast<std::ptrdiff_t>(at),
                          points[at] + offset * (family.gap * size / offset.Length()));
            SCOPED_TRACE(::testing::Message()
                         << family.name << " row " << row << ", near point " << at);
            SP_NurbsCurve curve(3, static_cast<unsigned>(points.size()), family.closed);
            fixtures::Build(curve, points);
            double largest = 0.0;
            for (const Vec3d& p : points)
                largest = std::max({largest, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
            const double bound = kThroughPoints * size + kCoordinateUlps * DBL_EPSILON * largest;
            for (int r = 0; r < static_cast<int>(points.size()); ++r) {
                GlobalPointInfo info;
                curve.GetPointInfo(r, info);
                Vec3d at;
                Vec3d d1;
                curve.EvaluateD1(info.parameter, at, d1, 0, nullptr);
                const double miss = (at - points[static_cast<std::size_t>(r)]).Length();
                EXPECT_LE(miss, bound) << "point " << r;
            }
        }
    }
}

} // namespace
