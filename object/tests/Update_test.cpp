#include "ObjectTestSupport.h"

#include <cmath>

using namespace objtest;

namespace {
constexpr double kRounding = 1e-12;     // scene units; exact thirds and halves of small numbers
constexpr double kWorldRounding = 1e-9; // scene units; coordinates near 100 taken to object
                                        // space and back
// Scene units: a metric position is found by bisection to 2^-27 in parameter; on the straight
// test curves of length 10 (speed 10 or less) that is below 1e-7.
constexpr double kMetricResolution = 1e-6;

std::vector<Vec3d> OnXAxis(const std::vector<double>& xs)
{
    std::vector<Vec3d> points;
    for (double x : xs)
        points.push_back(Vec3d(x, 0.0, 0.0));
    return points;
}

TEST(UpdateWhileCreating, RefreshesColoursAndKeepsSelectionUnset)
{
    QZ_Nurbs object;
    object.Update(-1, &globalCore.currentContext);
    EXPECT_EQ(Peer::Curve(object), nullptr);
    EXPECT_EQ(IntParam(object, QZ_Nurbs::kSelectLowParam), -1);
    EXPECT_EQ(IntParam(object, QZ_Nurbs::kSelectHighParam), -1);
    EXPECT_EQ(Peer::CurveColor(object), Color(1.0, 0.0, 0.0));
    EXPECT_EQ(Peer::PointsColor(object), Color(0.5, 0.5, 0.5));
    EXPECT_EQ(Kinds(object), (std::vector<ParamNotification::Kind>{ParamNotification::DependsOn,
                                                                   ParamNotification::Update}));
}

// A drag from A to B places the object at the midpoint M, so the four points in object space
// are A - M + k (B - A) / 3; A and B are chosen so that every coordinate is exact.
TEST(CreationDrag, LaysFourPointsAlongDragAroundMidpoint)
{
    QZ_Nurbs object;
    const Vec3d a(3.0, -6.0, 9.0);
    const Vec3d b(12.0, 0.0, 0.0);
    const Vec3d middle(7.5, -3.0, 4.5);
    EXPECT_EQ(object.MouseDown(a, &globalCore.currentContext, Matrix()), 1);
    EXPECT_EQ(object.MouseDrag(Vec3d(100.0, 100.0, 100.0), &globalCore.currentContext), 1);
    EXPECT_TRUE(Peer::Creating(object));
    EXPECT_EQ(Peer::Curve(object), nullptr);
    EXPECT_EQ(object.MouseUp(b, &globalCore.currentContext), 1);

    EXPECT_FALSE(Peer::Creating(object));
    EXPECT_TRUE(Near(Vec3d() * object.Transform(), middle, kRounding));
    ASSERT_NE(Peer::Curve(object), nullptr);
    const Vec3d step(3.0, 2.0, -3.0);
    for (int k = 0; k < 4; ++k)
        EXPECT_TRUE(Near(Peer::GetGlobalPoint(object, k), a - middle + step * k, kRounding))
            << "point " << k;
    EXPECT_EQ(IntParam(object, QZ_Nurbs::kSelectLowParam), 3);
    EXPECT_EQ(IntParam(object, QZ_Nurbs::kSelectHighParam), 3);
    EXPECT_EQ(CountUpdates(object, -1), 1);
}

// A creation drag across 2e200 units would give a curve whose squares overflow: no curve is
// made, and the object answers as one without points instead of with NaN.
TEST(CreationDrag, DragTooLongForFiniteAnswersMakesNoCurve)
{
    QZ_Nurbs object;
    object.MouseDown(Vec3d(-1e200, 0.0, 0.0), &globalCore.currentContext, Matrix());
    object.MouseUp(Vec3d(1e200, 1.0, 0.0), &globalCore.currentContext);
    EXPECT_FALSE(Peer::Creating(object));
    EXPECT_EQ(Peer::Curve(object), nullptr);
    EXPECT_FALSE(object.Valid());
    EXPECT_EQ(object.CurveLength(), 0.0);
}

struct DragCase
{
    const char* name;
    Matrix transform; // handed to the press
    bool taken;       // false: no inverse, the object keeps its identity transform
};
void PrintTo(const DragCase& c, std::ostream* os)
{
    *os << c.name;
}

class CreationDragTransform : public ::testing::TestWithParam<DragCase>
{
};

// Whatever transform the host hands to the press, the first points lie on the dragged segment
// in world space.
TEST_P(CreationDragTransform, FirstPointsLieOnDraggedSegmentInWorld)
{
    const DragCase c = GetParam();
    const Vec3d a(100.0, -50.0, 20.0);
    const Vec3d b(130.0, 10.0, -40.0);
    QZ_Nurbs object;
    object.MouseDown(a, &globalCore.currentContext, c.transform);
    object.MouseUp(b, &globalCore.currentContext);
    ASSERT_NE(Peer::Curve(object), nullptr);
    for (int k = 0; k < 4; ++k) {
        const Vec3d world = object.Transform() * Peer::GetGlobalPoint(object, k);
        EXPECT_TRUE(Near(world, a + (b - a) * (k / 3.0), kWorldRounding)) << "point " << k;
    }
    const Vec3d xAxis = Vec3d(1.0, 0.0, 0.0) * object.Transform() - Vec3d() * object.Transform();
    const Vec3d expectedAxis = c.taken ? Vec3d(1.0, 0.0, 0.0) * c.transform : Vec3d(1, 0, 0);
    EXPECT_TRUE(Near(xAxis, expectedAxis, kRounding));
}

INSTANTIATE_TEST_SUITE_P(
    Object, CreationDragTransform,
    ::testing::Values(DragCase{"Identity", Matrix(), true},
                      DragCase{"Rotated", Matrix::Rotation(Vec3d(0.0, 0.0, 1.0), 0.7), true},
                      DragCase{"WithoutInverse", Matrix::Scaling(0.0), false}),
    [](const ::testing::TestParamInfo<DragCase>& info) { return info.param.name; });

TEST(UpdateFlip, ButtonReversesFivePointsAndReturnsToZero)
{
    auto object = MakePlacedObject(UnitRow(5));
    SetIntParam(*object, QZ_Nurbs::kFlipParam, 1);
    object->Update(QZ_Nurbs::kFlipParam, &globalCore.currentContext);
    std::vector<double> x;
    for (const Vec3d& p : UserPoints(*object))
        x.push_back(p.x);
    EXPECT_EQ(x, (std::vector<double>{4, 3, 2, 1, 0}));
    EXPECT_EQ(IntParam(*object, QZ_Nurbs::kFlipParam), 0);
    EXPECT_FALSE(Peer::FlipRequested(*object));
}

struct ResampleCase
{
    const char* name;
    std::vector<double> oldX;
    int newCount;
};
void PrintTo(const ResampleCase& c, std::ostream* os)
{
    *os << c.name;
}

class Resample : public ::testing::TestWithParam<ResampleCase>
{
};

// Points on the x axis from 0 to 10 in increasing order: the interpolating curve is the segment
// itself (chord-length parameters make x = 10 t), so arc length is x and equal arc-length steps
// put new point i at x = 10 i / (n - 1), whatever the old spacing. The last old point stays.
TEST_P(Resample, SpreadsNewPointsAtEqualArcLength)
{
    const ResampleCase c = GetParam();
    auto object = MakePlacedObject(OnXAxis(c.oldX));
    SetIntParam(*object, QZ_Nurbs::kNumPointsParam, c.newCount);
    object->Update(QZ_Nurbs::kNumPointsParam, &globalCore.currentContext);

    ASSERT_EQ(Peer::NumPoints(*object), static_cast<std::uint32_t>(c.newCount));
    EXPECT_EQ(Peer::Curve(*object)->PointCount(), c.newCount);
    for (int i = 0; i < c.newCount; ++i) {
        const Vec3d expected(10.0 * i / (c.newCount - 1), 0.0, 0.0);
        EXPECT_TRUE(Near(Peer::GetGlobalPoint(*object, i), expected, kMetricResolution))
            << "point " << i;
    }
    EXPECT_EQ(IntParam(*object, QZ_Nurbs::kNumPointsParam), c.newCount);
}

INSTANTIATE_TEST_SUITE_P(Object, Resample,
                         ::testing::Values(ResampleCase{"FiveToSeven", {0, 1, 3, 6, 10}, 7},
                                           ResampleCase{"FourToSeven", {0, 2, 5, 10}, 7},
                                           ResampleCase{"SevenToFour", {0, 1, 2, 3, 5, 8, 10}, 4},
                                           ResampleCase{"TwoToFour", {0, 10}, 4},
                                           ResampleCase{"TwoToSeven", {0, 10}, 7},
                                           ResampleCase{"ThreeToFour", {0, 4, 10}, 4},
                                           ResampleCase{"ThreeToNine", {0, 7, 10}, 9}),
                         [](const ::testing::TestParamInfo<ResampleCase>& info) {
                             return info.param.name;
                         });

// Brute force, independent of the tables' lengths: the old curve scanned at kScanSteps + 1
// parameters, and the point at arc length s found on the polyline through the scan.
class ScannedCurve
{
public:
    explicit ScannedCurve(const QZ_Nurbs& object)
    {
        Vec3d tangent;
        Vec3d bend;
        for (int i = 0; i <= kScanSteps; ++i) {
            Vec3d p;
            object.EvaluatePoint(static_cast<double>(i) / kScanSteps, p, tangent, bend);
            m_lengths.push_back(
                m_points.empty() ? 0.0 : m_lengths.back() + (p - m_points.back()).Length());
            m_points.push_back(p);
        }
    }
    double Length() const { return m_lengths.back(); }
    Vec3d At(double s) const
    {
        std::size_t k = 1;
        while (k + 1 < m_lengths.size() && m_lengths[k] < s)
            ++k;
        const double piece = m_lengths[k] - m_lengths[k - 1];
        const double f = piece > 0.0 ? (s - m_lengths[k - 1]) / piece : 0.0;
        return m_points[k - 1] + (m_points[k] - m_points[k - 1]) * f;
    }

private:
    static constexpr int kScanSteps = 200000;
    std::vector<Vec3d> m_points;
    std::vector<double> m_lengths;
};

struct ShortRowCase
{
    const char* name;
    std::vector<Vec3d> points;
    int newCount;
};
void PrintTo(const ShortRowCase& c, std::ostream* os)
{
    *os << c.name;
}

class ShortRowResample : public ::testing::TestWithParam<ShortRowCase>
{
};

// Paths of two or three points are stored with doubled end records; their resample still runs
// from the old first point to the old last one, at equal arc length along the old curve.
TEST_P(ShortRowResample, RunsFromFirstToLastPointAtEqualArcLength)
{
    const ShortRowCase c = GetParam();
    auto object = MakePlacedObject(c.points);
    const ScannedCurve old(*object);
    // Scene units: the scan's chords and the tables' sampling both stay within 1e-7 of the
    // length here (paths some 10 to 30 long, gently bent); a point at the wrong end or a
    // shortened row is off by whole units.
    const double tolerance = 1e-6 * old.Length();
    SetIntParam(*object, QZ_Nurbs::kNumPointsParam, c.newCount);
    object->Update(QZ_Nurbs::kNumPointsParam, &globalCore.currentContext);

    ASSERT_EQ(Peer::NumPoints(*object), static_cast<std::uint32_t>(c.newCount));
    EXPECT_TRUE(Near(Peer::GetGlobalPoint(*object, 0), c.points.front(), tolerance));
    EXPECT_TRUE(Near(Peer::GetGlobalPoint(*object, c.newCount - 1), c.points.back(), tolerance));
    for (int i = 0; i < c.newCount; ++i)
        EXPECT_TRUE(Near(Peer::GetGlobalPoint(*object, i),
                         old.At(old.Length() * i / (c.newCount - 1)), tolerance))
            << "point " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Object, ShortRowResample,
    ::testing::Values(
        ShortRowCase{"TwoPointsAslant", {Vec3d(1, 2, 3), Vec3d(7, -1, 9)}, 6},
        ShortRowCase{"ThreePointsBent", {Vec3d(0, 0, 0), Vec3d(10, 0, 0), Vec3d(20, 5, 0)}, 5},
        ShortRowCase{"ThreePointsFolded", {Vec3d(0, 0, 0), Vec3d(10, 0, 0), Vec3d(4, 6, 1)}, 8}),
    [](const ::testing::TestParamInfo<ShortRowCase>& info) { return info.param.name; });

// With a flip or drop pending, a changed point count is carried out first: nothing may walk a
// curve made for the old count with the new one.
TEST(Resample, ChangedCountGoesBeforePendingFlip)
{
    auto object = MakePlacedObject(OnXAxis({0, 1, 3, 6, 10}));
    Peer::FlipRequested(*object) = true;
    SetIntParam(*object, QZ_Nurbs::kNumPointsParam, 7);
    object->Update(QZ_Nurbs::kNumPointsParam, &globalCore.currentContext);
    EXPECT_EQ(Peer::Curve(*object)->PointCount(), 7);
    EXPECT_TRUE(Near(Peer::GetGlobalPoint(*object, 0), Vec3d(), kMetricResolution));
    EXPECT_TRUE(Peer::FlipRequested(*object));

    object->Update(QZ_Nurbs::kFlipParam, &globalCore.currentContext);
    EXPECT_TRUE(Near(Peer::GetGlobalPoint(*object, 0), Vec3d(10.0, 0.0, 0.0), kMetricResolution));
    EXPECT_FALSE(Peer::FlipRequested(*object));
}

TEST(Resample, CountChangedBeforeDropPressIsResampledByNestedUpdate)
{
    CoreStateGuard guard;
    auto object = MakePlacedObject(OnXAxis({0, 1, 3, 6, 10}));
    SetIntParam(*object, QZ_Nurbs::kNumPointsParam, 9);
    SetIntParam(*object, QZ_Nurbs::kDropParam, 1);
    object->Update(QZ_Nurbs::kDropParam, &globalCore.currentContext);
    EXPECT_EQ(Peer::NumPoints(*object), 9u);
    EXPECT_EQ(Peer::Curve(*object)->PointCount(), 9);
    EXPECT_EQ(IntParam(*object, QZ_Nurbs::kDropParam), 0);
    EXPECT_FALSE(Peer::DropRequested(*object));
}

class UnusableCount : public ::testing::TestWithParam<int>
{
};

// "Num Points" outside 4 .. 64 cannot be resampled to (a negative count would ask for billions
// of points): the object keeps its points and the parameter returns to their count.
TEST_P(UnusableCount, IsNotTakenAndParameterReturns)
{
    auto object = MakePlacedObject(UnitRow(5));
    SP_NurbsCurve* curveBefore = Peer::Curve(*object);
    SetIntParam(*object, QZ_Nurbs::kNumPointsParam, GetParam());
    object->Update(QZ_Nurbs::kNumPointsParam, &globalCore.currentContext);
    EXPECT_EQ(Peer::NumPoints(*object), 5u);
    EXPECT_EQ(Peer::Curve(*object), curveBefore);
    EXPECT_EQ(IntParam(*object, QZ_Nurbs::kNumPointsParam), 5);
    EXPECT_EQ(UserPoints(*object), UnitRow(5));
}

INSTANTIATE_TEST_SUITE_P(Object, UnusableCount, ::testing::Values(-3, 0, 1, 3, 65, 100000));

struct RefusedResampleCase
{
    const char* name;
    std::vector<Vec3d> points; // installed as they are, without the checks of an edit
};
void PrintTo(const RefusedResampleCase& c, std::ostream* os)
{
    *os << c.name;
}

class RefusedResample : public ::testing::TestWithParam<RefusedResampleCase>
{
};

// A resample that cannot be done keeps the points, and "Num Points" returns to their count with
// the notifications of a count out of range, so that a save stores a count that matches the
// points and the next update does not try again.
TEST_P(RefusedResample, ReturnsNumPointsLikeACountOutOfRange)
{
    const RefusedResampleCase c = GetParam();
    const int count = static_cast<int>(c.points.size());
    auto outOfRange = MakePlacedObject(c.points);
    SetIntParam(*outOfRange, QZ_Nurbs::kNumPointsParam, 3);
    outOfRange->Update(QZ_Nurbs::kNumPointsParam, &globalCore.currentContext);

    auto object = MakePlacedObject(c.points);
    SP_NurbsCurve* curveBefore = Peer::Curve(*object);
    SetIntParam(*object, QZ_Nurbs::kNumPointsParam, 7);
    object->Update(QZ_Nurbs::kNumPointsParam, &globalCore.currentContext);

    EXPECT_EQ(IntParam(*object, QZ_Nurbs::kNumPointsParam), count);
    EXPECT_EQ(Peer::NumPoints(*object), static_cast<std::uint32_t>(count));
    EXPECT_EQ(Peer::Curve(*object), curveBefore);
    EXPECT_EQ(UserPoints(*object), c.points);
    EXPECT_EQ(Kinds(*object), Kinds(*outOfRange));

    object->ClearNotifications();
    object->Update(-1, &globalCore.currentContext);
    EXPECT_EQ(Kinds(*object), (std::vector<ParamNotification::Kind>{ParamNotification::DependsOn,
                                                                    ParamNotification::Update}));
}

INSTANTIATE_TEST_SUITE_P(
    Object, RefusedResample,
    ::testing::Values(
        // Coordinates whose squares overflow: the old curve has no finite length to walk.
        RefusedResampleCase{"LengthNotFinite",
                            {Vec3d(0, 0, 0), Vec3d(1e155, 0, 0), Vec3d(2e155, 1e155, 0),
                             Vec3d(3e155, 0, 0), Vec3d(4e155, 0, 0)}},
        // A walkable old curve whose new row reaches beyond 1e150, the largest extent whose
        // squared distances stay finite with room to spare: the new curve is refused.
        RefusedResampleCase{"NewRowTooFarOut",
                            {Vec3d(2e149, 0, 0), Vec3d(4e149, 0, 0), Vec3d(6e149, 0, 0),
                             Vec3d(9e149, 0, 0), Vec3d(1.2e150, 0, 0)}}),
    [](const ::testing::TestParamInfo<RefusedResampleCase>& info) { return info.param.name; });

struct SelectionCase
{
    const char* name;
    int points;
    int low;
    int high;
    int numPoints; // "Num Points" before the update
    int which;
    int expectedLow;
    int expectedHigh;
};
void PrintTo(const SelectionCase& c, std::ostream* os)
{
    *os << c.name;
}

class SelectionFixUp : public ::testing::TestWithParam<SelectionCase>
{
};

TEST_P(SelectionFixUp, KeepsRangeOrderedAndInsidePoints)
{
    const SelectionCase c = GetParam();
    auto object = MakePlacedObject(UnitRow(c.points));
    SetIntParam(*object, QZ_Nurbs::kSelectLowParam, c.low);
    SetIntParam(*object, QZ_Nurbs::kSelectHighParam, c.high);
    SetIntParam(*object, QZ_Nurbs::kNumPointsParam, c.numPoints);
    object->Update(c.which, &globalCore.currentContext);
    EXPECT_EQ(IntParam(*object, QZ_Nurbs::kSelectLowParam), c.expectedLow);
    EXPECT_EQ(IntParam(*object, QZ_Nurbs::kSelectHighParam), c.expectedHigh);
}

// Negative indices count as too large (unsigned comparison) and become the last index.
INSTANTIATE_TEST_SUITE_P(
    Object, SelectionFixUp,
    ::testing::Values(SelectionCase{"FewerPointsPullBothIn", 10, 8, 9, 5, 0, 4, 4},
                      SelectionCase{"LowAboveHighComesDown", 6, 5, 2, 6, 6, 2, 2},
                      SelectionCase{"HighBelowLowGoesUp", 6, 5, 2, 6, 7, 5, 5},
                      SelectionCase{"OtherParameterClampsHigh", 6, 3, 9, 6, 5, 3, 5},
                      SelectionCase{"NegativeBecomesLastThenOrdered", 6, -2, 2, 6, -1, 2, 2},
                      SelectionCase{"UnsetBecomesLast", 6, -1, -1, 6, -1, 5, 5}),
    [](const ::testing::TestParamInfo<SelectionCase>& info) { return info.param.name; });

TEST(UpdateColour, CurveColourUpdateLeavesPointsColour)
{
    auto object = MakePlacedObject(UnitRow(4));
    SP_NurbsCurve* curveBefore = Peer::Curve(*object);
    P(*object, QZ_Nurbs::kCurveColorParam)->SetColor(Color(0.0, 1.0, 0.0), nullptr);
    P(*object, QZ_Nurbs::kPointsColorParam)->SetColor(Color(0.0, 0.0, 1.0), nullptr);
    object->Update(QZ_Nurbs::kCurveColorParam, &globalCore.currentContext);
    EXPECT_EQ(Peer::CurveColor(*object), Color(0.0, 1.0, 0.0));
    EXPECT_EQ(Peer::PointsColor(*object), Color(0.5, 0.5, 0.5));
    EXPECT_EQ(Peer::Curve(*object), curveBefore);
    EXPECT_EQ(CountUpdates(*object, QZ_Nurbs::kCurveColorParam), 1);
}

TEST(SubPlugSlot, AnswersTheSameForEveryIndex)
{
    QZ_Nurbs object;
    for (int index : {-1, 0, 3}) {
        SCOPED_TRACE(index);
        OTYPEFamilyPair existing;
        existing.type = 7;
        existing.family = 8;
        std::vector<OTYPEFamilyPair> types{existing};
        object.SubPlugType(index, types);
        ASSERT_EQ(types.size(), 2u);
        EXPECT_EQ(types[0].type, 7);
        EXPECT_EQ(types[1].type, 25);
        EXPECT_EQ(types[1].family, 0);
        EXPECT_EQ(object.SubPlugCreate(index), 0);
        EXPECT_EQ(object.SubPlugWidgetType(index), 3);
    }
}

TEST(AnimationCalls, EachBringsObjectUpToDateOnce)
{
    const std::vector<void (QZ_Nurbs::*)()> calls = {
        &QZ_Nurbs::AnimationStart, &QZ_Nurbs::AnimationUpdate, &QZ_Nurbs::AnimationEnd};
    for (auto call : calls) {
        auto object = MakePlacedObject(UnitRow(4));
        ((*object).*call)();
        int updates = 0;
        for (const ParamNotification& n : object->Notifications())
            updates += n.kind == ParamNotification::Update ? 1 : 0;
        EXPECT_EQ(updates, 1);
        EXPECT_EQ(CountUpdates(*object, -1), 1);
    }
}

} // namespace
