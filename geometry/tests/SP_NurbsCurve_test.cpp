/*
 * Checks the sizes a curve derives from its point count, and that a point query returns the stored
 * record unchanged.
 */
#include "CurveFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Peer = SP_NurbsCurveTestPeer;

TEST(SP_NurbsCurve, SizesFollowThePointCount)
{
    SP_NurbsCurve four(3, 4, false);
    EXPECT_EQ(four.PointCount(), 4);
    EXPECT_EQ(Peer::RecordCount(four), 4u);
    EXPECT_EQ(four.Order(), 3);
    EXPECT_EQ(four.VertexCount(), 4);
    EXPECT_EQ(four.KnotCount(), 5);
    // Both sample counts here come to 1024 per point: 4 x 1024 = 4096 and 64 x 1024 = 65536.
    EXPECT_EQ(four.SampleCount(), 4096u);
    EXPECT_EQ(four.SampleStep(), 1.0 / 4095.0);
    EXPECT_FALSE(four.Closed());

    SP_NurbsCurve large(3, 64, false);
    EXPECT_EQ(large.SampleCount(), 65536u);
}

TEST(SP_NurbsCurve, PointInfoCopiesTheWholeRecord)
{
    SP_NurbsCurve curve(3, 4, false);
    fixtures::Build(curve, {Vec3d(0, 0, 0), Vec3d(1, 0, 0), Vec3d(2, 0, 0), Vec3d(4, 0, 0)});
    GlobalPointInfo info;
    curve.GetPointInfo(2, info);
    const GlobalPointInfo& record = Peer::Record(curve, 2);
    EXPECT_EQ(info.position, record.position);
    EXPECT_EQ(info.tangent, record.tangent);
    EXPECT_EQ(info.bend, record.bend);
    EXPECT_EQ(info.parameter, 0.5);
    EXPECT_EQ(info.length, record.length);
    // The points lie along the x axis, so the length up to record 2 is its x, 2.0, within
    // rounding.
    EXPECT_NEAR(info.length, 2.0, 1e-12);
}

} // namespace
