#include "ObjectTestSupport.h"

#include <string>

using namespace objtest;

namespace {
using Kind = ParamNotification::Kind;
const std::vector<Kind> kOneChange = {ParamNotification::Prepare, ParamNotification::Changed};

// Distinct, easily told apart positions for user point i.
Vec3d Marker(int i)
{
    return Vec3d(10.0 * (i + 1), -(i + 1.0), 0.5 * i);
}

// An object with n user points whose curve records are only written, not rebuilt: the mapping
// from user points to records shows in the raw records.
std::unique_ptr<QZ_Nurbs> WrittenObject(int n)
{
    auto object = std::make_unique<QZ_Nurbs>();
    Peer::NumPoints(*object) = static_cast<std::uint32_t>(n);
    Peer::InstallNewCurve(*object);
    for (int i = 0; i < n; ++i)
        Peer::SetGlobalPoint(*object, i, Marker(i));
    return object;
}

struct MappingCase
{
    int points;
    std::vector<int> records; // user point held by record r; -1: never written
};
void PrintTo(const MappingCase& c, std::ostream* os)
{
    *os << c.points << " points";
}

class GlobalPointMapping : public ::testing::TestWithParam<MappingCase>
{
};

// Below four points the curve keeps four records: the first and last user points are doubled
// at the ends (a lone point fills all four, so its curve does not run to the origin); with three
// points the copy of the last point lands in the spare record 4.
TEST_P(GlobalPointMapping, PlacesUserPointsInRecords)
{
    const MappingCase c = GetParam();
    auto object = WrittenObject(c.points);
    SP_NurbsCurve* curve = Peer::Curve(*object);
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->PointCount(), c.points < 4 ? 4 : c.points);
    for (std::size_t r = 0; r < c.records.size(); ++r) {
        SCOPED_TRACE("record " + std::to_string(r));
        const Vec3d expected = c.records[r] < 0 ? Vec3d() : Marker(c.records[r]);
        EXPECT_EQ(curve->GetPoint(static_cast<int>(r)), expected);
    }
    for (int i = 0; i < c.points; ++i)
        EXPECT_EQ(Peer::GetGlobalPoint(*object, i), Marker(i)) << "user point " << i;
}

INSTANTIATE_TEST_SUITE_P(Object, GlobalPointMapping,
                         ::testing::Values(MappingCase{1, {0, 0, 0, 0, -1}},
                                           MappingCase{2, {0, 0, 1, 1}},
                                           MappingCase{3, {0, 0, 1, 2, 2}},
                                           MappingCase{4, {0, 1, 2, 3, -1}},
                                           MappingCase{5, {0, 1, 2, 3, 4}}));

TEST(GlobalPointMapping, RewritingLastOfTwoPointsWritesBothEndRecords)
{
    auto object = WrittenObject(2);
    const Vec3d moved(7.0, 8.0, 9.0);
    Peer::SetGlobalPoint(*object, 1, moved);
    SP_NurbsCurve* curve = Peer::Curve(*object);
    EXPECT_EQ(curve->GetPoint(1), Marker(0));
    EXPECT_EQ(curve->GetPoint(2), moved);
    EXPECT_EQ(curve->GetPoint(3), moved);
}

// The record of the last of three points is record 3; the spare record 4 is told apart by a
// different position written straight into the curve.
TEST(GlobalPointMapping, InfoOfLastOfThreePointsIsRecordThree)
{
    auto object = WrittenObject(3);
    Peer::Curve(*object)->SetPoint(4, Vec3d(-1.0, -1.0, -1.0));
    EXPECT_EQ(Peer::GetGlobalPointInfo(*object, 2).position, Marker(2));
    EXPECT_EQ(Peer::GetGlobalPointInfo(*object, 0).position, Marker(0));
}

TEST(GlobalPointMapping, WithoutCurveReadsOriginAndWritesNothing)
{
    QZ_Nurbs object;
    Peer::SetGlobalPoint(object, 0, Vec3d(1.0, 2.0, 3.0));
    EXPECT_EQ(Peer::GetGlobalPoint(object, 0), Vec3d());
    GlobalPointInfo info{};
    info.parameter = 0.5;
    Peer::GetGlobalPointInfo(object, 0, info);
    EXPECT_EQ(info.parameter, 0.5);
    EXPECT_EQ(Peer::Curve(object), nullptr);
}

struct InsertCase
{
    int active;
    std::vector<double> expectedX; // x of the resulting row; the new point has x = -1
};
void PrintTo(const InsertCase& c, std::ostream* os)
{
    *os << "active point " << c.active;
}

class PointInsertion : public ::testing::TestWithParam<InsertCase>
{
};

TEST_P(PointInsertion, PutsNewPointAtActiveIndexAndSelectsIt)
{
    const InsertCase c = GetParam();
    auto object = MakePlacedObject(UnitRow(4));
    Peer::ActivePoint(*object) = c.active;
    Peer::AddNewPoint(*object, Vec3d(-1.0, 0.0, 0.0));

    std::vector<double> x;
    for (const Vec3d& p : UserPoints(*object))
        x.push_back(p.x);
    EXPECT_EQ(x, c.expectedX);
    EXPECT_EQ(Peer::Curve(*object)->PointCount(), 5);
    EXPECT_EQ(IntParam(*object, QZ_Nurbs::kNumPointsParam), 5);
    EXPECT_EQ(IntParam(*object, QZ_Nurbs::kSelectLowParam), c.active);
    EXPECT_EQ(IntParam(*object, QZ_Nurbs::kSelectHighParam), c.active);
    EXPECT_EQ(Peer::ActivePoint(*object), c.active);
    EXPECT_EQ(Kinds(*object), kOneChange);
}

INSTANTIATE_TEST_SUITE_P(Object, PointInsertion,
                         ::testing::Values(InsertCase{0, {-1, 0, 1, 2, 3}},
                                           InsertCase{2, {0, 1, -1, 2, 3}},
                                           InsertCase{4, {0, 1, 2, 3, -1}}));

TEST(PointInsertion, SixtyThreePointsBecomeSixtyFour)
{
    auto object = MakePlacedObject(UnitRow(63));
    Peer::ActivePoint(*object) = 10;
    Peer::AddNewPoint(*object, Vec3d(-1.0, 0.0, 0.0));
    EXPECT_EQ(Peer::NumPoints(*object), 64u);
    EXPECT_EQ(Peer::GetGlobalPoint(*object, 10).x, -1.0);
    EXPECT_EQ(Peer::GetGlobalPoint(*object, 63).x, 62.0);
}

TEST(PointDeletion, RemovesActivePointKeepingOrderAndSelection)
{
    auto object = MakePlacedObject(UnitRow(6));
    SetIntParam(*object, QZ_Nurbs::kSelectLowParam, 1);
    SetIntParam(*object, QZ_Nurbs::kSelectHighParam, 5);
    Peer::ActivePoint(*object) = 2;
    Peer::DeleteActivePoint(*object);

    std::vector<double> x;
    for (const Vec3d& p : UserPoints(*object))
        x.push_back(p.x);
    EXPECT_EQ(x, (std::vector<double>{0, 1, 3, 4, 5}));
    EXPECT_EQ(Peer::Curve(*object)->PointCount(), 5);
    EXPECT_EQ(IntParam(*object, QZ_Nurbs::kNumPointsParam), 5);
    // The selection is the parameter update's business, not the deletion's.
    EXPECT_EQ(IntParam(*object, QZ_Nurbs::kSelectLowParam), 1);
    EXPECT_EQ(IntParam(*object, QZ_Nurbs::kSelectHighParam), 5);
    EXPECT_EQ(Kinds(*object), kOneChange);
}

TEST(PointDeletion, FivePointsBecomeFour)
{
    auto object = MakePlacedObject(UnitRow(5));
    Peer::ActivePoint(*object) = 4;
    Peer::DeleteActivePoint(*object);
    EXPECT_EQ(Peer::NumPoints(*object), 4u);
    EXPECT_EQ(Peer::GetGlobalPoint(*object, 3).x, 3.0);
}

struct RefusalCase
{
    const char* name;
    int points;
    int active;
    bool insert;              // else delete
    Vec3d inserted{-1, 0, 0}; // object space
};
void PrintTo(const RefusalCase& c, std::ostream* os)
{
    *os << c.name;
}

class RefusedEdit : public ::testing::TestWithParam<RefusalCase>
{
};

// A refused edit changes nothing (same curve, points and parameters) and tells the host nothing.
TEST_P(RefusedEdit, ChangesNothingAndSendsNoNotification)
{
    const RefusalCase c = GetParam();
    auto object = MakePlacedObject(UnitRow(c.points));
    SP_NurbsCurve* curveBefore = Peer::Curve(*object);
    const std::vector<Vec3d> pointsBefore = UserPoints(*object);
    const int lowBefore = IntParam(*object, QZ_Nurbs::kSelectLowParam);
    Peer::ActivePoint(*object) = c.active;

    if (c.insert)
        Peer::AddNewPoint(*object, c.inserted);
    else
        Peer::DeleteActivePoint(*object);

    EXPECT_EQ(Peer::Curve(*object), curveBefore);
    EXPECT_EQ(UserPoints(*object), pointsBefore);
    EXPECT_EQ(IntParam(*object, QZ_Nurbs::kNumPointsParam), c.points);
    EXPECT_EQ(IntParam(*object, QZ_Nurbs::kSelectLowParam), lowBefore);
    EXPECT_TRUE(object->Notifications().empty());
}

INSTANTIATE_TEST_SUITE_P(Object, RefusedEdit,
                         ::testing::Values(RefusalCase{"InsertAtSixtyFour", 64, 10, true},
                                           RefusalCase{"InsertWithoutActivePoint", 6, -1, true},
                                           RefusalCase{"InsertBeyondLastPoint", 6, 7, true},
                                           RefusalCase{"InsertAtNegativeIndex", 6, -5, true},
                                           // Its squares overflow: no finite length.
                                           RefusalCase{"InsertFarOut", 6, 3, true, {0, 1e200, 0}},
                                           RefusalCase{"DeleteAtFour", 4, 1, false},
                                           RefusalCase{"DeleteWithoutActivePoint", 6, -1, false},
                                           RefusalCase{"DeleteBeyondLastPoint", 6, 6, false}),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) {
                             return info.param.name;
                         });

class PointFlip : public ::testing::TestWithParam<int>
{
};

// Odd counts keep the middle point; the curve object itself stays, only its points move.
TEST_P(PointFlip, ReversesPointsAndReturnsButton)
{
    const int n = GetParam();
    auto object = MakePlacedObject(UnitRow(n));
    SP_NurbsCurve* curveBefore = Peer::Curve(*object);
    SetIntParam(*object, QZ_Nurbs::kFlipParam, 1);
    Peer::FlipRequested(*object) = true;

    Peer::FlipDirection(*object);

    const std::vector<Vec3d> points = UserPoints(*object);
    ASSERT_EQ(points.size(), static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(points[i].x, n - 1 - i) << "point " << i;
    EXPECT_EQ(Peer::Curve(*object), curveBefore);
    EXPECT_EQ(IntParam(*object, QZ_Nurbs::kFlipParam), 0);
    EXPECT_FALSE(Peer::FlipRequested(*object));
    EXPECT_EQ(Kinds(*object), kOneChange);

    Peer::FlipDirection(*object);
    EXPECT_EQ(UserPoints(*object), UnitRow(n));
}

INSTANTIATE_TEST_SUITE_P(Object, PointFlip, ::testing::Values(4, 5));

} // namespace
