// Edits made while memory is short: the global operator new of this test program refuses every
// allocation from a chosen one on, so that a curve cannot be made, or is made inert, or cannot
// reserve the dense solve's scratch in its first rebuild that needs it. Each such edit is refused
// and leaves the object as it was.
#include "ObjectTestSupport.h"

#include <atomic>
#include <cstdlib>
#include <new>

using namespace objtest;

namespace {
std::atomic<bool> g_refusing{false};
std::atomic<long> g_allocations{0};
std::atomic<long> g_refusedFrom{0}; // while refusing: allocations numbered from 0; this one and
                                    // every later one fail

void* GuardedAllocation(std::size_t size)
{
    if (g_refusing.load() && g_allocations++ >= g_refusedFrom.load())
        return nullptr;
    return std::malloc(size > 0 ? size : 1);
}

// While it lives, all but the first `granted` allocations fail.
class ShortOfMemory
{
public:
    explicit ShortOfMemory(long granted)
    {
        g_allocations = 0;
        g_refusedFrom = granted;
        g_refusing = true;
    }
    ~ShortOfMemory() { g_refusing = false; }
    long Asked() const { return g_allocations.load(); }
};
} // namespace

void* operator new(std::size_t size)
{
    void* p = GuardedAllocation(size);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}
void* operator new[](std::size_t size)
{
    void* p = GuardedAllocation(size);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return GuardedAllocation(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return GuardedAllocation(size);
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
constexpr double kTableRounding = 1e-9; // scene units, the end sample of a straight curve

// Every user point and its record as the host reads them, and the curve's length.
std::vector<double> PathAnswers(QZ_Nurbs& object)
{
    std::vector<double> row;
    auto add = [&row](const Vec3d& v) { row.insert(row.end(), {v.x, v.y, v.z}); };
    for (std::uint32_t i = 0; i < Peer::NumPoints(object); ++i) {
        const GlobalPointInfo info = Peer::GetGlobalPointInfo(object, static_cast<int>(i));
        add(info.position);
        row.insert(row.end(), {info.parameter, info.length});
        add(info.tangent);
        add(info.bend);
    }
    row.push_back(object.CurveLength());
    return row;
}

// Six points on a line take the banded solve; putting point 3 onto point 2 makes the system
// singular, which only the dense solve takes, and the curve has not needed it before.
TEST(ShortOfMemory, DragOntoANeighbourIsRefusedAndTheCurveKept)
{
    auto object = MakePlacedObject(UnitRow(6));
    const std::vector<Vec3d> previous = UserPoints(*object);
    const std::vector<double> before = PathAnswers(*object);

    Peer::SetGlobalPoint(*object, 3, previous[2]);
    bool kept = true;
    {
        const ShortOfMemory shortOfMemory(0);
        kept = Peer::RebuildOrRevert(*object, previous);
    }
    EXPECT_FALSE(kept);
    EXPECT_EQ(UserPoints(*object), previous);
    EXPECT_EQ(PathAnswers(*object), before);

    // With memory the same step is taken.
    Peer::SetGlobalPoint(*object, 3, previous[2]);
    EXPECT_TRUE(Peer::RebuildOrRevert(*object, previous));
    EXPECT_EQ(Peer::GetGlobalPoint(*object, 3), previous[2]);
}

// A new row of seven points with a doubled one (an insertion onto a point), refused memory from
// each allocation on in turn: the new curve object, its tables, its container, and the dense
// scratch of its first rebuild. Every refusal leaves the old curve, points and answers; the first
// run that is refused nothing installs the row.
TEST(ShortOfMemory, NewRowIsRefusedAtEveryAllocationUntilItHasAll)
{
    std::vector<Vec3d> row = UnitRow(6);
    row.insert(row.begin() + 3, row[2]);
    bool installed = false;
    long granted = 0;
    for (; granted < 1000 && !installed; ++granted) {
        SCOPED_TRACE(granted);
        auto object = MakePlacedObject(UnitRow(6));
        SP_NurbsCurve* curveBefore = Peer::Curve(*object);
        const std::vector<Vec3d> pointsBefore = UserPoints(*object);
        const std::vector<double> before = PathAnswers(*object);
        long asked = 0;
        {
            const ShortOfMemory shortOfMemory(granted);
            installed = Peer::ReplacePointRow(*object, row);
            asked = shortOfMemory.Asked();
        }
        if (installed) {
            EXPECT_LE(asked, granted); // nothing was refused
            EXPECT_EQ(UserPoints(*object), row);
            break;
        }
        EXPECT_GT(asked, granted);
        EXPECT_EQ(Peer::Curve(*object), curveBefore);
        EXPECT_EQ(Peer::NumPoints(*object), 6u);
        EXPECT_EQ(UserPoints(*object), pointsBefore);
        EXPECT_EQ(PathAnswers(*object), before);
    }
    EXPECT_TRUE(installed);
}

// The first preview of a path is the one that makes its polyline: refused that memory, the path
// stays as never previewed (its box the origin, no markers); the next preview with memory makes
// both.
TEST(ShortOfMemory, FirstPreviewWithoutMemoryLeavesThePathUnpreviewed)
{
    auto object = MakePlacedObject(UnitRow(4));
    FixedPixelCamera camera(0.01);
    {
        const ShortOfMemory shortOfMemory(0);
        object->PreparePreview(&camera, nullptr);
    }
    EXPECT_EQ(object->PrimBoundBox(nullptr).max, Vec3d());
    EXPECT_EQ(Peer::Markers(*object), nullptr);

    object->PreparePreview(&camera, nullptr);
    EXPECT_TRUE(Near(object->PrimBoundBox(nullptr).max, Vec3d(3.0, 0.0, 0.0), kTableRounding));
    EXPECT_NE(Peer::Markers(*object), nullptr);
}

} // namespace
