#include "ObjectTestSupport.h"

using namespace objtest;

namespace {
constexpr double kLengthAccuracy = 1e-7;   // scene units, integration of a length of 10
constexpr double kBisection = 1e-8;        // curve parameter: 2^-27 and the length table
constexpr double kTableRounding = 1e-9;    // scene units, interpolated points of a straight line
constexpr double kClosestParameter = 3e-4; // curve parameter found by the closest-point search

// Four evenly spaced points on the x axis: the curve is x = 10 t with speed 10, so lengths,
// parameters and points are known without the code under test. The object is moved by
// (0, 0, -1e5), so that the image of the world origin in object space is (0, 0, 1e5): the line
// searched by GetClosestPoint runs almost vertically through the query position.
class StraightPath : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_object = MakePlacedObject(
            {Vec3d(0, 0, 0), Vec3d(10.0 / 3.0, 0, 0), Vec3d(20.0 / 3.0, 0, 0), Vec3d(10, 0, 0)});
        Peer::MoveBy(*m_object, Vec3d(0.0, 0.0, -1.0e5));
    }
    std::unique_ptr<QZ_Nurbs> m_object;
};

TEST(PathQueriesWithoutCurve, AnswerNothingAndWriteNothing)
{
    QZ_Nurbs object;
    const Vec3d untouched(7.0, 7.0, 7.0);
    Vec3d point = untouched;
    Vec3d tangent = untouched;
    Vec3d bend = untouched;
    double t = 0.75;
    EXPECT_FALSE(object.Valid());
    EXPECT_EQ(object.CurveLength(), 0.0);
    EXPECT_EQ(object.CurveLength(0.0, 1.0), 0.0);
    EXPECT_FALSE(object.EvaluatePoint(0.5, point, tangent, bend));
    EXPECT_EQ(object.EvaluatePointAtMetricPosition(1.0, point, tangent, bend), 0.0);
    EXPECT_FALSE(object.GetClosestPoint(Vec3d(1, 2, 3), point, t, 10.0, 0.0, 1.0));
    EXPECT_FALSE(object.GetClosestPoint(Vec3d(1, 2, 3), point, t));
    EXPECT_EQ(point, untouched);
    EXPECT_EQ(tangent, untouched);
    EXPECT_EQ(bend, untouched);
    EXPECT_EQ(t, 0.75);
}

TEST_F(StraightPath, LengthsAreMeasuredFromStartAndSigned)
{
    EXPECT_TRUE(m_object->Valid());
    EXPECT_NEAR(m_object->CurveLength(), 10.0, kLengthAccuracy);
    EXPECT_EQ(m_object->CurveLength(0.0, 1.0), m_object->CurveLength());
    EXPECT_EQ(m_object->CurveLength(1.0, 0.0), -m_object->CurveLength(0.0, 1.0));
    EXPECT_NEAR(m_object->CurveLength(0.25, 0.75), 5.0, kLengthAccuracy);
}

TEST_F(StraightPath, MetricPositionInvertsLength)
{
    for (double t : {0.0, 0.1, 0.25, 0.5, 0.9, 1.0}) {
        SCOPED_TRACE(t);
        Vec3d point;
        Vec3d tangent;
        Vec3d bend;
        const double s = m_object->CurveLength(0.0, t);
        EXPECT_NEAR(m_object->EvaluatePointAtMetricPosition(s, point, tangent, bend), t,
                    kBisection);
        EXPECT_TRUE(Near(point, Vec3d(10.0 * t, 0.0, 0.0), 10.0 * kBisection + kTableRounding));
    }
}

TEST_F(StraightPath, EvaluatePointGivesPointAndDerivative)
{
    Vec3d point;
    Vec3d tangent;
    Vec3d bend;
    ASSERT_TRUE(m_object->EvaluatePoint(0.25, point, tangent, bend));
    EXPECT_TRUE(Near(point, Vec3d(2.5, 0.0, 0.0), kTableRounding));
    EXPECT_TRUE(Near(tangent, Vec3d(10.0, 0.0, 0.0), kLengthAccuracy));
    // Past the end the last sample is returned.
    ASSERT_TRUE(m_object->EvaluatePoint(1.5, point, tangent, bend));
    EXPECT_TRUE(Near(point, Vec3d(10.0, 0.0, 0.0), kTableRounding));
}

TEST_F(StraightPath, ClosestPointAlongLineThroughWorldOriginImage)
{
    Vec3d closest;
    double t = -1.0;
    ASSERT_TRUE(m_object->GetClosestPoint(Vec3d(2.5, 1.0, 0.0), closest, t));
    EXPECT_NEAR(t, 0.25, kClosestParameter);
    EXPECT_NEAR(closest.x, 2.5, 10.0 * kClosestParameter);

    Vec3d closestSix;
    double tSix = -1.0;
    ASSERT_TRUE(
        m_object->GetClosestPoint(Vec3d(2.5, 1.0, 0.0), closestSix, tSix, 100000.0, 0.0, 1.0));
    EXPECT_EQ(tSix, t);
    EXPECT_EQ(closestSix, closest);
}

TEST_F(StraightPath, ClosestPointRangeMayBeReversed)
{
    const Vec3d p(8.0, 1.0, 0.0); // nearest to t = 0.8, outside the range
    Vec3d forward;
    Vec3d backward;
    double tForward = -1.0;
    double tBackward = -1.0;
    ASSERT_TRUE(m_object->GetClosestPoint(p, forward, tForward, 100.0, 0.2, 0.6));
    ASSERT_TRUE(m_object->GetClosestPoint(p, backward, tBackward, 100.0, 0.6, 0.2));
    EXPECT_EQ(tBackward, tForward);
    EXPECT_GE(tForward, 0.2);
    EXPECT_LE(tForward, 0.6);
}

// At the image of the world origin the searched line has no direction: no answer, no writes.
TEST_F(StraightPath, ClosestPointAtWorldOriginImageIsRefused)
{
    const Vec3d originImage(0.0, 0.0, 1.0e5);
    const Vec3d untouched(7.0, 7.0, 7.0);
    Vec3d closest = untouched;
    double t = 0.75;
    EXPECT_FALSE(m_object->GetClosestPoint(originImage, closest, t));
    EXPECT_FALSE(m_object->GetClosestPoint(originImage, closest, t, 100.0, 0.0, 1.0));
    EXPECT_EQ(closest, untouched);
    EXPECT_EQ(t, 0.75);
}

TEST_F(StraightPath, ClosestPointFarFromCurveFailsWithStart)
{
    Vec3d closest(7.0, 7.0, 7.0);
    double t = 0.75;
    EXPECT_FALSE(m_object->GetClosestPoint(Vec3d(1e6, 1e6, 0.0), closest, t));
    EXPECT_EQ(t, 0.0);
    EXPECT_TRUE(Near(closest, Vec3d(), kTableRounding));
}

} // namespace
