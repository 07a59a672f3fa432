// The built tables keep only the lengths and evaluate points, tangents and bends from the power
// form. Here they are held to the full tables filled the straightforward way (FullSampleTables):
// every entry and every query's answer must be the same doubles, bit for bit.

#include "CurveFixtures.h"
#include "CurveWorkspace.h"
#include "FullSampleTables.h"
#include "SampleFill.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using Peer = SP_NurbsCurveTestPeer;

constexpr int kRandomQueries = 3000; // random arguments per query and row
constexpr std::size_t kMaxTableBytesPerSample = 9;

struct Row
{
    std::string name;
    std::vector<Vec3d> points;
    bool closed;
};

using fixtures::Random;

// Rows of several families: the benchmark's shapes, smooth random curves of several sizes and
// seeds, near-coincident points whose steps refine, a zigzag with sharp turns, repeated points
// (empty spans), and closed paths of each.
// Four points on the x axis whose chord parameters put the interior knot exactly on the
// accumulated parameter of sample 1500 (found by search): that sample starts the second span.
const std::vector<Vec3d> kKnotOnSample = {Vec3d(0, 0, 0), Vec3d(0.24130036630036505, 0, 0),
                                          Vec3d(0.49130036630036505, 0, 0), Vec3d(1, 0, 0)};
constexpr std::uint32_t kSampleOnKnot = 1500;

// The same chords turned into x, y and z in turn: a chord along an axis measures exactly its
// coordinate difference, so the parameters, the knots and the knot on sample 1500 stay, and the
// two spans' polynomials, no longer one straight line, round differently at the knot.
std::vector<Vec3d> KnotOnSampleBent()
{
    const std::vector<Vec3d>& p = kKnotOnSample;
    const double a = p[1].x - p[0].x;
    const double b = p[2].x - p[1].x;
    const double c = p[3].x - p[2].x;
    return {Vec3d(0, 0, 0), Vec3d(a, 0, 0), Vec3d(a, b, 0), Vec3d(a, b, c)};
}

std::vector<Row> DifferentialRows()
{
    std::vector<Row> rows = {
        {"helix 64", fixtures::HelixRow(64), false},
        {"planet 64", fixtures::PlanetRow(64), false},
        {"planet 4", fixtures::PlanetRow(4), false},
        {"near-coincident 4",
         {Vec3d(39.191, -38.259, 44.930), Vec3d(39.192, -38.259, 44.929),
          Vec3d(39.192, -38.260, 44.930), Vec3d(28.937, -28.641, 70.505)},
         false},
        {"knot on a sample 4", kKnotOnSample, false},
        {"knot on a sample, bent 4", KnotOnSampleBent(), false},
        {"repeated points 6",
         {Vec3d(0, 0, 0), Vec3d(0, 0, 0), Vec3d(5, 1, 0), Vec3d(5, 1, 0), Vec3d(9, -3, 2),
          Vec3d(12, 0, 1)},
         false},
    };
    std::vector<Vec3d> zigzag;
    for (int i = 0; i < 8; ++i)
        zigzag.push_back(Vec3d(i % 2 == 0 ? 0.0 : 10.0, 0.01 * i, 0.0));
    rows.push_back({"zigzag 8", zigzag, false});
    const int sizes[] = {4, 5, 9, 17, 33, 64};
    for (std::uint64_t seed = 1; seed <= 6; ++seed) {
        const int n = sizes[seed - 1];
        rows.push_back({"random " + std::to_string(n) + " seed " + std::to_string(seed),
                        fixtures::SmoothRandomRow(n, seed), false});
    }
    const std::size_t open = rows.size();
    for (std::size_t r = 0; r < open; ++r)
        rows.push_back({rows[r].name + " closed", rows[r].points, true});
    return rows;
}

bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool SameBits(const Vec3d& a, const Vec3d& b)
{
    return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z);
}

// Parameters where the interpolation or the lookup could go wrong: random ones, every sample's
// own parameter and a midpoint near each block's edge, the knots, the ends and beyond them, and
// numbers that are no parameter at all.
std::vector<double> QueryParameters(const SP_NurbsCurve& curve, std::uint64_t seed)
{
    Random random(seed);
    std::vector<double> t;
    for (int i = 0; i < kRandomQueries; ++i)
        t.push_back(random.Uniform());
    const double step = curve.SampleStep();
    for (std::uint32_t k = 0; k < curve.SampleCount(); k += 61) {
        t.push_back(k * step);
        t.push_back((k + 0.5) * step);
    }
    // Each knot, and midpoints of the steps whose samples, or whose bends' window ends, lie
    // next to it: there a lookup must find the span a sample on the knot itself starts.
    const int last = static_cast<int>(curve.SampleCount()) - 1;
    for (int k = 0; k < curve.KnotCount(); ++k) {
        t.push_back(curve.KnotAt(k));
        const int atKnot = static_cast<int>(curve.KnotAt(k) / step);
        for (const int d : {-kBendHalfWindow - 2, -kBendHalfWindow - 1, -kBendHalfWindow, -2, -1, 0,
                            1, kBendHalfWindow - 2, kBendHalfWindow - 1, kBendHalfWindow})
            if (atKnot + d >= 0 && atKnot + d < last)
                t.push_back((atKnot + d + 0.5) * step);
    }
    for (const double edge :
         {0.0, 1.0, -1e-300, -0.5 * step, -2.0 * step, 1.0 - 0.5 * step, 1.0 + 1e-12, 7.0,
          std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
        t.push_back(edge);
    return t;
}

void ExpectSameTables(SP_NurbsCurve& curve, const FullSampleTables& reference)
{
    const std::vector<Vec3d> points = Peer::Points(curve);
    const std::vector<Vec3d> tangents = Peer::Tangents(curve);
    const std::vector<Vec3d> bends = Peer::Bends(curve);
    for (std::uint32_t k = 0; k < curve.SampleCount(); ++k) {
        ASSERT_TRUE(SameBits(points[k], reference.points[k])) << "point " << k;
        ASSERT_TRUE(SameBits(tangents[k], reference.tangents[k])) << "tangent " << k;
        ASSERT_TRUE(SameBits(bends[k], reference.bends[k])) << "bend " << k;
    }
}

void ExpectSameAnswers(SP_NurbsCurve& curve, const FullSampleTables& reference, std::uint64_t seed)
{
    for (const double t : QueryParameters(curve, seed)) {
        Vec3d tangent, bend, expectedTangent, expectedBend;
        const Vec3d point = curve.SampleAt(t, tangent, bend);
        const Vec3d expected = reference.SampleAt(t, expectedTangent, expectedBend);
        ASSERT_TRUE(SameBits(point, expected)) << "SampleAt point at t = " << t;
        ASSERT_TRUE(SameBits(tangent, expectedTangent)) << "SampleAt tangent at t = " << t;
        ASSERT_TRUE(SameBits(bend, expectedBend)) << "SampleAt bend at t = " << t;
        ASSERT_TRUE(SameBits(curve.SamplePointAt(t), reference.SamplePointAt(t)))
            << "SamplePointAt at t = " << t;
        ASSERT_TRUE(SameBits(curve.LengthAt(t), reference.LengthAt(t))) << "LengthAt at t = " << t;
    }

    Random random(seed + 1);
    const double total = curve.LengthAt(1.0);
    std::vector<double> lengths;
    for (int i = 0; i < kRandomQueries; ++i)
        lengths.push_back(random.Uniform() * total);
    for (std::uint32_t k = 0; k < curve.SampleCount(); k += 97)
        lengths.push_back(reference.lengths[k]); // ties with a table entry
    for (const double s : {0.0, total, -1.0, 2.0 * total + 1.0})
        lengths.push_back(s);
    for (const double s : lengths) {
        Vec3d point, tangent, bend, expectedPoint, expectedTangent, expectedBend;
        const double t = curve.ParameterAtLength(s, point, tangent, bend);
        const double expectedT =
            reference.ParameterAtLength(s, expectedPoint, expectedTangent, expectedBend);
        ASSERT_TRUE(SameBits(t, expectedT)) << "ParameterAtLength at s = " << s;
        ASSERT_TRUE(SameBits(point, expectedPoint)) << "point at s = " << s;
        ASSERT_TRUE(SameBits(tangent, expectedTangent)) << "tangent at s = " << s;
        ASSERT_TRUE(SameBits(bend, expectedBend)) << "bend at s = " << s;
    }

    // Records read the tables at their parameters.
    for (int r = 0; r < curve.PointCount(); ++r) {
        GlobalPointInfo info;
        curve.GetPointInfo(r, info);
        Vec3d tangent, bend;
        reference.SampleAt(info.parameter, tangent, bend);
        EXPECT_TRUE(SameBits(info.tangent, tangent)) << "record " << r;
        EXPECT_TRUE(SameBits(info.bend, bend)) << "record " << r;
        EXPECT_TRUE(SameBits(info.length, reference.LengthAt(info.parameter))) << "record " << r;
    }
}

TEST(SP_NurbsCurveCompactTables, EveryEntryAndAnswerEqualsTheFullTablesBitForBit)
{
    std::uint64_t seed = 100;
    for (const Row& row : DifferentialRows()) {
        SCOPED_TRACE(row.name);
        SP_NurbsCurve curve(3, static_cast<unsigned>(row.points.size()), row.closed);
        fixtures::Build(curve, row.points);
        const FullSampleTables reference(curve);
        ExpectSameTables(curve, reference);
        ExpectSameAnswers(curve, reference, ++seed);
    }
}

TEST(SP_NurbsCurveCompactTables, TheKnotOnASampleRowHasItsKnotOnASample)
{
    for (const std::vector<Vec3d>& row : {kKnotOnSample, KnotOnSampleBent()}) {
        SP_NurbsCurve curve(3, 4, false);
        fixtures::Build(curve, row);
        EXPECT_TRUE(SameBits(curve.KnotAt(2), Peer::SampleParameter(curve, kSampleOnKnot)));
    }
}

// Every path of the fill on the same rows: its lengths and block directory are the scalar
// path's to the bit, and so every answer read from them equals the full tables'. A machine
// without a path's instructions tests the others.
TEST(SP_NurbsCurveCompactTables, EveryFillPathGivesTheScalarTablesBitForBit)
{
    struct RestoreAutomatic
    {
        ~RestoreAutomatic() { ForceSampleFillPath(SampleFillPath::Automatic); }
    } restore;
    const SampleFillPath vectorPaths[] = {SampleFillPath::Sse2, SampleFillPath::Avx2,
                                          SampleFillPath::Avx512};
    std::uint64_t seed = 300;
    for (const Row& row : DifferentialRows()) {
        SCOPED_TRACE(row.name);
        SP_NurbsCurve curve(3, static_cast<unsigned>(row.points.size()), row.closed);
        ASSERT_TRUE(ForceSampleFillPath(SampleFillPath::Scalar));
        fixtures::Build(curve, row.points);
        const std::vector<double> lengths = Peer::Lengths(curve);
        const std::vector<std::int32_t> spans = Peer::BlockSpans(curve);
        for (const SampleFillPath path : vectorPaths) {
            SCOPED_TRACE(static_cast<int>(path));
            if (!ForceSampleFillPath(path))
                continue;
            Peer::PoisonLengths(curve); // nothing left from the scalar fill
            ASSERT_TRUE(curve.Rebuild());
            const std::vector<double>& filled = Peer::Lengths(curve);
            for (std::uint32_t k = 0; k < curve.SampleCount(); ++k)
                ASSERT_TRUE(SameBits(filled[k], lengths[k])) << "length " << k;
            EXPECT_EQ(Peer::BlockSpans(curve), spans);
            const FullSampleTables reference(curve);
            ExpectSameTables(curve, reference);
            ExpectSameAnswers(curve, reference, ++seed);
        }
    }
}

// A drag: the same curve rebuilt after a point moves must not answer from the first shape.
TEST(SP_NurbsCurveCompactTables, ARebuildAnswersForTheNewShape)
{
    std::vector<Vec3d> points = fixtures::SmoothRandomRow(9, 3);
    SP_NurbsCurve curve(3, 9, true);
    fixtures::Build(curve, points);
    points[4] = points[4] + Vec3d(30.0, -20.0, 10.0);
    points[0] = points[0] * 1.5; // also moves the records a closed path repeats
    fixtures::Build(curve, points);
    const FullSampleTables reference(curve);
    ExpectSameTables(curve, reference);
    ExpectSameAnswers(curve, reference, 7);
}

// The parameters of the samples are t_0 = 0 and t_k = t_(k-1) + step, rounded at every sum, on
// every size the curve can have, including those whose sums round to even.
TEST(SP_NurbsCurveCompactTables, SampleParametersAreTheAccumulatedSums)
{
    // Each size twice: the second curve of a size takes the directory the first one worked out.
    for (unsigned records = 3; records <= 70; ++records) {
        for (const bool closed : {false, true}) {
            SCOPED_TRACE(std::to_string(records) + (closed ? " closed" : " open"));
            SP_NurbsCurve curve(3, records, closed);
            const double step = curve.SampleStep();
            double t = 0.0;
            for (std::uint32_t k = 0; k < curve.SampleCount(); ++k) {
                ASSERT_TRUE(SameBits(Peer::SampleParameter(curve, k), t)) << k;
                t += step;
            }
        }
    }
}

TEST(SP_NurbsCurveCompactTables, HoldNineBytesPerSampleAtMost)
{
    for (const unsigned n : {4u, 64u}) {
        SCOPED_TRACE(n);
        SP_NurbsCurve curve(3, n, false);
        fixtures::Build(curve, fixtures::SmoothRandomRow(static_cast<int>(n), 2));
        EXPECT_LE(FullSampleTables::CurveTableBytes(curve),
                  kMaxTableBytesPerSample * curve.SampleCount());
        // Lookups before a rebuild fill full tables; the next rebuild gives their memory back.
        Peer::ForgetSamples(curve);
        Vec3d tangent, bend;
        curve.SampleAt(0.5, tangent, bend);
        curve.Rebuild();
        EXPECT_LE(FullSampleTables::CurveTableBytes(curve),
                  kMaxTableBytesPerSample * curve.SampleCount());
    }
}

} // namespace
