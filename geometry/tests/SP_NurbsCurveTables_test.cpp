#include "CurveFixtures.h"

#include "LimitKernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Peer = SP_NurbsCurveTestPeer;

// Tables are compared entry by entry relative to each table's largest entry: rounding in a
// different (but equivalent) evaluation order stays far below this.
constexpr double kTableAgreement = 1e-12;

struct Row
{
    std::string name;
    std::vector<Vec3d> points;
    bool closed;
};

// Eight points alternating between x = 0 and x = 10 and rising 0.01 per point: hairpins whose
// speed nearly vanishes at every turn, so no span is smooth enough to skip the convergence test.
std::vector<Vec3d> ZigzagRow()
{
    std::vector<Vec3d> points;
    for (int i = 0; i < 8; ++i)
        points.push_back(Vec3d(i % 2 == 0 ? 0.0 : 10.0, 0.01 * i, 0.0));
    return points;
}

// Loops wrap the bend window across the seam and cut their seam span in two.
std::vector<Row> DifferentialRows()
{
    return {
        {"helix 64", fixtures::HelixRow(64), false},
        {"planet 64", fixtures::PlanetRow(64), false},
        {"random 17", fixtures::SmoothRandomRow(17, 11), false},
        {"random 4", fixtures::SmoothRandomRow(4, 5), false},
        {"planet 4", fixtures::PlanetRow(4), false},
        // Three points within 2e-3 of each other, then one 27 units away: the short spans
        // turn sharply, and the 9-point rule alone misses their steps' lengths by 1e-8.
        {"three close then far",
         {Vec3d(39.191, -38.259, 44.930), Vec3d(39.192, -38.259, 44.929),
          Vec3d(39.192, -38.260, 44.930), Vec3d(28.937, -28.641, 70.505)},
         false},
        {"zigzag 8", ZigzagRow(), false},
        // Back along the line it came: the speed vanishes at the turn, where rounding takes
        // the squared speed a little below zero.
        {"reversal on a line",
         {Vec3d(100, 5, 0), Vec3d(101, 5, 0), Vec3d(102, 5, 0), Vec3d(101, 5, 0), Vec3d(100, 5, 0)},
         false},
        {"loop helix 64", fixtures::HelixRow(64), true},
        {"loop random 9", fixtures::RandomLoop(9, 4), true},
        {"loop planet ring 12", fixtures::PlanetRing(12), true},
        {"loop 3", fixtures::SmoothRandomRow(3, 6), true},
        {"loop zigzag 8", ZigzagRow(), true}};
}

void ExpectVectorsAgree(const std::vector<Vec3d>& actual, const std::vector<Vec3d>& expected,
                        std::size_t n, const char* table)
{
    const double tolerance = kTableAgreement * fixtures::LargestNorm(expected, n);
    std::size_t worst = 0;
    double worstError = -1.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double error = (actual[i] - expected[i]).Length();
        if (!(error <= worstError)) {
            worstError = error;
            worst = i;
        }
    }
    EXPECT_LE(worstError, tolerance) << table << " at sample " << worst;
}

void ExpectScalarsAgree(const std::vector<double>& actual, const std::vector<double>& expected,
                        std::size_t n, const char* table)
{
    const double tolerance = kTableAgreement * fixtures::LargestMagnitude(expected, n);
    std::size_t worst = 0;
    double worstError = -1.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double error = std::fabs(actual[i] - expected[i]);
        if (!(error <= worstError)) {
            worstError = error;
            worst = i;
        }
    }
    EXPECT_LE(worstError, tolerance) << table << " at sample " << worst;
}

// The fast rebuild against the straightforward computation of every sample: a fresh integrator
// per step over the rational span evaluation, full 200-term window sums for the bends.
TEST(SP_NurbsCurveTables, RebuildMatchesTheLiteralPerSampleComputation)
{
    for (const Row& row : DifferentialRows()) {
        SCOPED_TRACE(row.name);
        SP_NurbsCurve curve(3, static_cast<unsigned>(row.points.size()), row.closed);
        fixtures::Build(curve, row.points);
        const fixtures::Tables expected = fixtures::LiteralTables(curve);
        const std::size_t n = curve.SampleCount();
        ExpectVectorsAgree(Peer::Points(curve), expected.points, n, "points");
        ExpectVectorsAgree(Peer::Tangents(curve), expected.tangents, n, "tangents");
        ExpectVectorsAgree(Peer::Bends(curve), expected.bends, n, "bends");
        ExpectScalarsAgree(Peer::Lengths(curve), expected.lengths, n, "lengths");
        EXPECT_TRUE(Peer::Ready(curve).empty()); // built tables keep no per-sample flags

        // Records read the tables at their parameters, so they agree as the tables do.
        const double step = curve.SampleStep();
        for (int r = 0; r < curve.PointCount(); ++r) {
            GlobalPointInfo info;
            curve.GetPointInfo(r, info);
            const std::size_t lo = static_cast<std::size_t>(info.parameter / step);
            const std::size_t hi = lo + 1 < n ? lo + 1 : lo;
            const double f = (info.parameter - static_cast<double>(lo) * step) / step;
            const Vec3d tangent = expected.tangents[lo] * (1 - f) + expected.tangents[hi] * f;
            const double length = expected.lengths[lo] * (1 - f) + expected.lengths[hi] * f;
            EXPECT_LE((info.tangent - tangent).Length(),
                      kTableAgreement * fixtures::LargestNorm(expected.tangents, n))
                << "record " << r;
            EXPECT_LE(std::fabs(info.length - length), kTableAgreement * expected.lengths[n - 1])
                << "record " << r;
        }
    }
}

TEST(LimitKernel, WritesTheRebuildsTables)
{
    for (int count : {4, 16, 64}) {
        for (int planet = 0; planet < 2; ++planet) {
            const std::vector<Vec3d> points =
                planet ? fixtures::PlanetRow(count) : fixtures::HelixRow(count);
            SCOPED_TRACE((planet ? "planet " : "helix ") + std::to_string(count));
            SP_NurbsCurve curve(3, static_cast<unsigned>(count), false);
            fixtures::Build(curve, points);
            const std::size_t n = curve.SampleCount();
            std::vector<Vec3d> samplePoints(n);
            std::vector<Vec3d> tangents(n);
            std::vector<Vec3d> bends(n);
            std::vector<double> lengths(n);
            ASSERT_TRUE(limitkernel::BuildTables(points.data(), count, samplePoints.data(),
                                                 tangents.data(), bends.data(), lengths.data()));
            ExpectVectorsAgree(samplePoints, Peer::Points(curve), n, "points");
            ExpectVectorsAgree(tangents, Peer::Tangents(curve), n, "tangents");
            ExpectVectorsAgree(bends, Peer::Bends(curve), n, "bends");
            ExpectScalarsAgree(lengths, Peer::Lengths(curve), n, "lengths");
        }
    }
}

// The lengths-only kernel repeats the tables kernel's lengths to the bit, on every row.
TEST(LimitKernel, LengthsKernelGivesTheTablesKernelsLengthsBitForBit)
{
    if (!limitkernel::LengthsKernelAvailable())
        GTEST_SKIP() << "no AVX2 on this processor";
    for (int count : {4, 16, 64}) {
        for (int planet = 0; planet < 2; ++planet) {
            const std::vector<Vec3d> points =
                planet ? fixtures::PlanetRow(count) : fixtures::HelixRow(count);
            SCOPED_TRACE((planet ? "planet " : "helix ") + std::to_string(count));
            const std::size_t n = static_cast<std::size_t>(count) * limitkernel::kSamplesPerPoint;
            std::vector<Vec3d> samplePoints(n), tangents(n), bends(n);
            std::vector<double> expected(n);
            std::vector<double> lengths(n, -1.0);
            ASSERT_TRUE(limitkernel::BuildTables(points.data(), count, samplePoints.data(),
                                                 tangents.data(), bends.data(), expected.data()));
            ASSERT_TRUE(limitkernel::BuildLengths(points.data(), count, lengths.data()));
            for (std::size_t k = 0; k < n; ++k)
                ASSERT_EQ(std::memcmp(&lengths[k], &expected[k], sizeof(double)), 0) << k;
        }
    }
    std::vector<Vec3d> points = fixtures::HelixRow(5);
    points[3] = points[2];
    std::vector<double> lengths(5 * 1024, -1.0);
    EXPECT_FALSE(limitkernel::BuildLengths(points.data(), 5, lengths.data()));
    EXPECT_FALSE(limitkernel::BuildLengths(points.data(), 3, lengths.data()));
    EXPECT_EQ(lengths[0], -1.0);
}

TEST(LimitKernel, RefusesWhatItDoesNotHandle)
{
    std::vector<Vec3d> points = fixtures::HelixRow(5);
    std::vector<Vec3d> a(5 * 1024), b(5 * 1024), c(5 * 1024);
    std::vector<double> d(5 * 1024, -1.0);
    EXPECT_FALSE(
        limitkernel::BuildTables(points.data(), 3, a.data(), b.data(), c.data(), d.data()));
    points[3] = points[2];
    EXPECT_FALSE(
        limitkernel::BuildTables(points.data(), 5, a.data(), b.data(), c.data(), d.data()));
    EXPECT_EQ(d[0], -1.0);
}

} // namespace
