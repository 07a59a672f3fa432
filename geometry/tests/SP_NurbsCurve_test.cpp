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
    EXPECT_EQ(four.SampleCount(), 4096u);
    EXPECT_EQ(four.SampleStep(), 1.0 / 4095.0);
    EXPECT_FALSE(four.Closed());

    SP_NurbsCurve large(3, 64, false);
    EXPECT_EQ(large.SampleCount(), 65536u);

    SP_NurbsCurve closed(3, 5, true);
    EXPECT_EQ(closed.PointCount(), 5);
    EXPECT_EQ(Peer::RecordCount(closed), 7u);
    EXPECT_EQ(closed.VertexCount(), 7);
    EXPECT_EQ(closed.SampleCount(), 7u * 1024u);
}

TEST(SP_NurbsCurve, ClosedLayoutRepeatsTheEndPoints)
{
    SP_NurbsCurve curve(3, 5, true);
    curve.SetPoint(4, Vec3d(4, 0, 0));
    EXPECT_EQ(Peer::Record(curve, 5).position, Vec3d(4, 0, 0));
    EXPECT_EQ(Peer::Record(curve, 0).position, Vec3d(4, 0, 0));
    curve.SetPoint(0, Vec3d(1, 1, 1));
    EXPECT_EQ(Peer::Record(curve, 1).position, Vec3d(1, 1, 1));
    EXPECT_EQ(Peer::Record(curve, 6).position, Vec3d(1, 1, 1));
    EXPECT_EQ(curve.GetPoint(0), Vec3d(1, 1, 1));
}

// A closed pentagon rebuilt again and again, with points written in between, keeps its seven
// records (the last point before the first, the first after the last), and its curve passes
// through every record: a record count lowered by a rebuild would make SetPoint(0) write the
// wrong record.
TEST(SP_NurbsCurve, ClosedCurveKeepsItsLayoutOverRebuilds)
{
    SP_NurbsCurve curve(3, 5, true);
    std::vector<Vec3d> points;
    for (int i = 0; i < 5; ++i)
        points.push_back(Vec3d(100.0 * std::cos(2 * fixtures::kPi * i / 5),
                               100.0 * std::sin(2 * fixtures::kPi * i / 5), 0.0));
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        points[0] = points[0] + Vec3d(0, 0, 10.0 * round);
        for (int i = 0; i < 5; ++i)
            curve.SetPoint(i, points[static_cast<std::size_t>(i)]);
        curve.Rebuild();
        EXPECT_EQ(Peer::RecordCount(curve), 7u);
        EXPECT_EQ(Peer::ExtraPoints(curve), 2);
        EXPECT_EQ(curve.VertexCount(), 7);
        EXPECT_EQ(Peer::Record(curve, 0).position, points[4]);
        EXPECT_EQ(Peer::Record(curve, 6).position, points[0]);
        for (int r = 0; r < 7; ++r) {
            const GlobalPointInfo& record = Peer::Record(curve, r);
            Vec3d p;
            Vec3d d1;
            curve.EvaluateD1(record.parameter, p, d1, 0, nullptr);
            EXPECT_NEAR((p - record.position).Length(), 0.0, 1e-9 * 100.0) << "record " << r;
        }
        EXPECT_EQ(Peer::Record(curve, 0).parameter, 0.0);
        EXPECT_EQ(Peer::Record(curve, 6).parameter, 1.0);
    }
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
    EXPECT_NEAR(info.length, 2.0, 1e-12);
}

} // namespace
