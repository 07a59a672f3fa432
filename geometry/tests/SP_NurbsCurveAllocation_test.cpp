// Counts every allocation through the global operator new of this test program, to show that a
// rebuild of a curve whose point count did not change, and every query, allocate nothing; and
// refuses allocations on request, to show what a rebuild short of memory leaves.
#include "CurveFixtures.h"
#include "PathCurve.h"
#include "ReplacedAllocation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <vector>

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
std::atomic<long> g_bytes{0};
std::atomic<long> g_refusedFrom{-1}; // while counting: allocations numbered from 0; this one and
                                     // every later one fail (-1: none)

void* CountedAllocation(std::size_t size)
{
    if (g_counting.load()) {
        const long number = g_allocations++;
        g_bytes += static_cast<long>(size);
        const long refusedFrom = g_refusedFrom.load();
        if (refusedFrom >= 0 && number >= refusedFrom)
            return nullptr;
    }
    return std::malloc(size > 0 ? size : 1);
}

// Allocations made while the object lives; with refusedFrom = k, all but the first k fail.
class AllocationCount
{
public:
    explicit AllocationCount(long refusedFrom = -1)
    {
        g_allocations = 0;
        g_bytes = 0;
        g_refusedFrom = refusedFrom;
        g_counting = true;
    }
    ~AllocationCount()
    {
        g_counting = false;
        g_refusedFrom = -1;
    }
    long Count() const { return g_allocations.load(); }
    long Bytes() const { return g_bytes.load(); } // asked for, freed or not
};
} // namespace

void* TestAllocation(std::size_t size)
{
    return CountedAllocation(size);
}

namespace {

// Two points each doubled (open) and a loop with a doubled point: singular systems, which only
// the dense solve takes.
const std::vector<Vec3d> kTwoPoints = {Vec3d(1, 2, 3), Vec3d(1, 2, 3), Vec3d(9, 2, 3),
                                       Vec3d(9, 2, 3)};
const std::vector<Vec3d> kLoopWithAPair = {Vec3d(1, 2, 3), Vec3d(1, 2, 3), Vec3d(9, 2, 3),
                                           Vec3d(9, 8, 3)};

// A curve the banded solve serves allocates nothing in any rebuild, its first included: it holds
// no dense scratch. One that needs the dense solve reserves that scratch in its first rebuild,
// and a drag to and fro after it allocates nothing. Open and closed layouts.
TEST(SP_NurbsCurveAllocation, OnlyTheFirstDenseRebuildAllocates)
{
    struct Case
    {
        const char* name;
        std::vector<Vec3d> points;
        bool closed;
        bool dense;
    };
    const Case cases[] = {
        {"helix 64", fixtures::HelixRow(64), false, false},
        {"planet 64", fixtures::PlanetRow(64), false, false},
        {"loop", fixtures::SmoothRandomRow(6, 2), true, false},
        {"loop 64", fixtures::RandomLoop(64, 2), true, false},
        {"two points", kTwoPoints, false, true},
        {"loop with a pair", kLoopWithAPair, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SP_NurbsCurve curve(3, static_cast<unsigned>(c.points.size()), c.closed);
        for (std::size_t i = 0; i < c.points.size(); ++i)
            curve.SetPoint(static_cast<int>(i), c.points[i]);
        long first = 0;
        {
            const AllocationCount allocations;
            EXPECT_TRUE(curve.Rebuild());
            first = allocations.Count();
        }
        EXPECT_EQ(first > 0, c.dense) << first << " allocations";
        long count = 0;
        {
            const AllocationCount allocations;
            curve.SetPoint(1, c.points[1] + Vec3d(0.5, 0.5, 0.5));
            curve.Rebuild();
            curve.SetPoint(1, c.points[1]);
            curve.Rebuild();
            count = allocations.Count();
        }
        EXPECT_EQ(count, 0);
    }
}

// What a built 64-point curve holds (what it asks for when made and in a banded rebuild, which
// frees nothing): its lengths table, 8 bytes a sample with the spare entries, and the block
// directory, 24 bytes a block, are the bulk; with the records, the power form and the rebuild's
// banded scratch it stays within a path's 0.6 MB less kObjectShare for the object around it.
// The dense scratch (seven matrices of up to 64 x 67 doubles) would add over 100 KB.
TEST(SP_NurbsCurveAllocation, SixtyFourPointCurveHoldsItsTablesAndLittleElse)
{
    constexpr long kSamples = 64 * 1024;
    constexpr long kTables = (kSamples + 10) * 8 + kSamples / 64 * 24; // bytes
    constexpr long kPathBudget = 600000;                               // bytes
    constexpr long kObjectShare = 4000; // bytes: the path object without its curve
    for (bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "loop" : "open");
        const std::vector<Vec3d> points =
            closed ? fixtures::RandomLoop(64, 2) : fixtures::HelixRow(64);
        // The directory's parameters of a size are worked out once per process, not per path.
        const SP_NurbsCurve first(3, 64, closed);
        long bytes = 0;
        {
            const AllocationCount allocations;
            SP_NurbsCurve curve(3, 64, closed);
            fixtures::Build(curve, points);
            bytes = allocations.Bytes();
        }
        EXPECT_GT(bytes, kTables);
        EXPECT_LT(bytes, kPathBudget - kObjectShare);
    }
}

// Everything a caller can read of a built curve but its records' positions, in one row.
std::vector<double> Answers(SP_NurbsCurve& curve)
{
    std::vector<double> row;
    auto add = [&row](const Vec3d& v) { row.insert(row.end(), {v.x, v.y, v.z}); };
    for (int k = 0; k <= 64; ++k) {
        const double t = k / 64.0;
        Vec3d tangent;
        Vec3d bend;
        row.push_back(curve.LengthAt(t));
        add(curve.SampleAt(t, tangent, bend));
        add(tangent);
        add(bend);
        Vec3d point;
        Vec3d d1;
        curve.EvaluateD1(t, point, d1, 0, nullptr);
        add(point);
        add(d1);
    }
    for (int i = 0; i < curve.KnotCount(); ++i)
        row.push_back(curve.KnotAt(i));
    for (int i = 0; i < curve.VertexCount(); ++i) {
        Vec3d vertex;
        curve.GetVertex(i, vertex);
        add(vertex);
    }
    for (int r = 0; r < curve.PointCount(); ++r) {
        GlobalPointInfo info;
        curve.GetPointInfo(r, info);
        row.insert(row.end(), {info.parameter, info.length});
        add(info.tangent);
        add(info.bend);
    }
    add(curve.Bounds().min);
    add(curve.Bounds().max);
    double t = 0.0;
    Vec3d nearest;
    curve.NearestPoint(Vec3d(3, 40, -7), t, nearest);
    row.push_back(t);
    add(nearest);
    return row;
}

// A rebuild that needs the dense solve while memory is short fails, whichever allocation of the
// scratch is refused, and the curve answers exactly as before (an open curve's knots were already
// rewritten by then); with memory back the same rebuild gives what a fresh curve of those points
// gives, and the next allocates nothing. The smooth row takes the banded solve, the doubled
// record makes the system singular.
TEST(SP_NurbsCurveAllocation, DenseRebuildShortOfMemoryLeavesTheCurveAsItWas)
{
    const std::vector<Vec3d> smooth = fixtures::SmoothRandomRow(8, 3);
    std::vector<Vec3d> doubled = smooth;
    doubled[2] = doubled[1];
    for (bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "loop" : "open");
        SP_NurbsCurve fresh(3, 8, closed);
        for (std::size_t i = 0; i < doubled.size(); ++i)
            fresh.SetPoint(static_cast<int>(i), doubled[i]);
        long reservation = 0;
        {
            const AllocationCount allocations;
            fresh.Rebuild();
            reservation = allocations.Count();
        }
        ASSERT_GT(reservation, 0);
        const std::vector<double> expected = Answers(fresh);

        for (long granted = 0; granted < reservation; ++granted) {
            SCOPED_TRACE(granted);
            SP_NurbsCurve curve(3, 8, closed);
            fixtures::Build(curve, smooth);
            const std::vector<double> before = Answers(curve);
            curve.SetPoint(2, doubled[2]);
            bool rebuilt = true;
            {
                const AllocationCount allocations(granted);
                rebuilt = curve.Rebuild();
            }
            EXPECT_FALSE(rebuilt);
            EXPECT_EQ(curve.GetPoint(2), doubled[2]);
            EXPECT_EQ(Answers(curve), before);

            EXPECT_TRUE(curve.Rebuild());
            EXPECT_EQ(Answers(curve), expected);
            long count = 0;
            {
                const AllocationCount allocations;
                curve.SetPoint(2, smooth[2]);
                curve.Rebuild();
                curve.SetPoint(2, doubled[2]);
                curve.Rebuild();
                count = allocations.Count();
            }
            EXPECT_EQ(count, 0);
        }
    }
}

// The path curve of a stored row is null when its rebuild cannot have the dense scratch: a row
// with a doubled point, refused each of its last allocations (the scratch's, as many as a fresh
// curve of those points asks for in its first rebuild).
TEST(SP_NurbsCurveAllocation, PathCurveShortOfMemoryForItsDenseRebuildIsNull)
{
    std::vector<Vec3d> row = fixtures::SmoothRandomRow(7, 5);
    row[3] = row[2];
    long reservation = 0;
    {
        SP_NurbsCurve fresh(3, 7, false);
        for (std::size_t i = 0; i < row.size(); ++i)
            fresh.SetPoint(static_cast<int>(i), row[i]);
        const AllocationCount allocations;
        fresh.Rebuild();
        reservation = allocations.Count();
    }
    ASSERT_GT(reservation, 0);
    long whole = 0;
    {
        const AllocationCount allocations;
        EXPECT_NE(BuildPathCurve(row, false), nullptr);
        whole = allocations.Count();
    }
    for (long granted = whole - reservation; granted < whole; ++granted) {
        SCOPED_TRACE(granted);
        std::unique_ptr<SP_NurbsCurve> curve;
        {
            const AllocationCount allocations(granted);
            curve = BuildPathCurve(row, false);
        }
        EXPECT_EQ(curve, nullptr);
    }
}

void QueriesOnOneCurveAllocateNothing(bool closed)
{
    SP_NurbsCurve curve(3, 64, closed);
    fixtures::Build(curve, fixtures::PlanetRow(64));
    const double total = curve.LengthAt(1.0);
    const Vec3d probe = curve.SamplePointAt(0.4);
    const Vec3d down = probe / probe.Length();
    const ParamInterval range(0.3, 0.6);
    double sum = 0.0;
    long count = 0;
    {
        const AllocationCount allocations;
        Vec3d point;
        Vec3d tangent;
        Vec3d bend;
        Vec3d d2;
        for (int k = 0; k <= 100; ++k) {
            const double t = k / 100.0;
            sum += curve.LengthAt(t);
            sum += curve.SampleAt(t, tangent, bend).x;
            sum += curve.SamplePointAt(t).y;
            sum += curve.ParameterAtLength(t * total, point, tangent, bend);
            curve.EvaluateD2(t, point, tangent, d2, 0, nullptr);
            int lo = 0;
            int hi = 0;
            curve.LookupSample(t, lo, hi);
        }
        double t = 0.0;
        curve.ClosestPoint(&probe, &down, &t, &point, 100000.0, nullptr);
        curve.ClosestPoint(&probe, &down, &t, &point, 100000.0, &range);
        sum += t + curve.TotalLength();
        double length = 0.0;
        curve.IntervalLength(&length, 1e-8, &range);
        GlobalPointInfo info;
        curve.GetPointInfo(3, info);
        sum += length + info.length;
        count = allocations.Count();
    }
    EXPECT_EQ(count, 0);
    EXPECT_GT(sum, 0.0);
}

// Open and closed: the loop closed by a long chord takes the length index of
// ParameterAtLength.
TEST(SP_NurbsCurveAllocation, QueriesAllocateNothing)
{
    for (bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "loop" : "open");
        QueriesOnOneCurveAllocateNothing(closed);
    }
}

} // namespace
