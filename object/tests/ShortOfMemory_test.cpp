// Edits made while memory is short: the global operator new of this test program refuses every
// allocation from a chosen one on, so that a curve cannot be made, or is made inert, or cannot
// reserve the dense solve's scratch in its first rebuild that needs it. Each such edit is refused
// and leaves the object as it was.
#include "ObjectTestSupport.h"
#include "ReplacedAllocation.h"
#include "VexaStream.h"

#include <atomic>
#include <climits>
#include <cstdlib>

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

void* TestAllocation(std::size_t size)
{
    return GuardedAllocation(size);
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

std::vector<std::uint8_t> SavedBytes(QZ_Nurbs& object)
{
    VexaMemoryOutputStream s;
    EXPECT_EQ(object.Save(s), 1);
    return s.Bytes();
}

// A stored row of seven points with a doubled one, loaded into a placed six-point object. The
// load's last allocations are the dense scratch of its new curve's first rebuild (as many as a
// fresh curve of those points asks for): refused any of them, the load answers 0 and the object
// keeps its curve, its stored form and its answers.
TEST(ShortOfMemory, LoadWhoseDenseRebuildIsRefusedKeepsTheObject)
{
    std::vector<Vec3d> row = UnitRow(6);
    row.insert(row.begin() + 3, row[2]);
    const std::vector<std::uint8_t> stored = SavedBytes(*MakePlacedObject(row));

    long reservation = 0;
    {
        SP_NurbsCurve curve(3, 7, false);
        for (int i = 0; i < 7; ++i)
            curve.SetPoint(i, row[static_cast<std::size_t>(i)]);
        const ShortOfMemory counting(LONG_MAX);
        curve.Rebuild();
        reservation = counting.Asked();
    }
    ASSERT_GT(reservation, 0);
    long whole = 0;
    {
        auto target = MakePlacedObject(UnitRow(6));
        VexaInputStream s(stored);
        const ShortOfMemory counting(LONG_MAX);
        EXPECT_EQ(target->Load(s), 1);
        whole = counting.Asked();
    }

    for (long granted = whole - reservation; granted < whole; ++granted) {
        SCOPED_TRACE(granted);
        auto target = MakePlacedObject(UnitRow(6));
        SP_NurbsCurve* curveBefore = Peer::Curve(*target);
        const std::vector<std::uint8_t> storedBefore = SavedBytes(*target);
        const std::vector<double> before = PathAnswers(*target);
        VexaInputStream s(stored);
        int loaded = 1;
        {
            const ShortOfMemory shortOfMemory(granted);
            loaded = target->Load(s);
        }
        EXPECT_EQ(loaded, 0);
        EXPECT_EQ(Peer::Curve(*target), curveBefore);
        EXPECT_EQ(SavedBytes(*target), storedBefore);
        EXPECT_EQ(PathAnswers(*target), before);
    }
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
