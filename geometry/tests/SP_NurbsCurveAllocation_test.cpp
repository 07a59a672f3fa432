// Counts every allocation through the global operator new of this test program, to show that a
// rebuild of a curve whose point count did not change, and every query, allocate nothing.
#include "CurveFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};

void* CountedAllocation(std::size_t size)
{
    if (g_counting.load())
        ++g_allocations;
    return std::malloc(size > 0 ? size : 1);
}

// Allocations made while the object lives.
class AllocationCount
{
public:
    AllocationCount()
    {
        g_allocations = 0;
        g_counting = true;
    }
    ~AllocationCount() { g_counting = false; }
    long Count() const { return g_allocations.load(); }
};
} // namespace

void* operator new(std::size_t size)
{
    void* p = CountedAllocation(size);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}
void* operator new[](std::size_t size)
{
    void* p = CountedAllocation(size);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return CountedAllocation(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return CountedAllocation(size);
}
// The replacements pair malloc with free; GCC cannot see that they replace each other.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

// Regular and singular systems (two points doubled), open and closed layouts.
TEST(SP_NurbsCurveAllocation, RebuildWithTheSamePointCountAllocatesNothing)
{
    struct Case
    {
        const char* name;
        std::vector<Vec3d> points;
        bool closed;
    };
    const Case cases[] = {
        {"helix 64", fixtures::HelixRow(64), false},
        {"two points", {Vec3d(1, 2, 3), Vec3d(1, 2, 3), Vec3d(9, 2, 3), Vec3d(9, 2, 3)}, false},
        {"loop", fixtures::SmoothRandomRow(6, 2), true},
        {"loop 64", fixtures::RandomLoop(64, 2), true},
        {"loop with a pair",
         {Vec3d(1, 2, 3), Vec3d(1, 2, 3), Vec3d(9, 2, 3), Vec3d(9, 8, 3)},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SP_NurbsCurve curve(3, static_cast<unsigned>(c.points.size()), c.closed);
        fixtures::Build(curve, c.points);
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

// Open and closed: the loop closed by a long chord takes the coarse-length search of
// ParameterAtLength.
TEST(SP_NurbsCurveAllocation, QueriesAllocateNothing)
{
    for (bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "loop" : "open");
        QueriesOnOneCurveAllocateNothing(closed);
    }
}

} // namespace
