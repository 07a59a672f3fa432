#include "CurveFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using Peer = SP_NurbsCurveTestPeer;

constexpr double kParameterPrecision = 1e-12; // on the 10-unit line: rounding only
// Scene units the found point may lie farther from the line than the nearest curve point: the
// search's 1e-10 of the curve's size (below 1e-4 on these rows of at most 5e5) and the rounding of
// planet coordinates (a few 1e-9).
constexpr double kLinePrecision = 1e-4;

// Four evenly spaced collinear points from (0, 0, 0) to (10, 0, 0): the curve is (10 t, 0, 0).
class StraightCurveSearch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int i = 0; i < 4; ++i)
            m_curve.SetPoint(i, Vec3d(10.0 * i / 3.0, 0.0, 0.0));
        m_curve.Rebuild();
    }
    bool Closest(const Vec3d& through, double maxDistance, const ParamInterval* range)
    {
        const Vec3d up(0, 0, 1);
        m_t = -1.0;
        m_point = Vec3d(-1, -1, -1);
        return m_curve.ClosestPoint(&through, &up, &m_t, &m_point, maxDistance, range);
    }
    SP_NurbsCurve m_curve{3, 4, false};
    double m_t = 0.0;
    Vec3d m_point;
};

TEST_F(StraightCurveSearch, FarLineFailsTheQuickRejection)
{
    EXPECT_FALSE(Closest(Vec3d(1e6, 1e6, 0), 1e7, nullptr));
    EXPECT_EQ(m_t, 0.0);
    EXPECT_EQ(m_point, Vec3d(0, 0, 0));
}

TEST_F(StraightCurveSearch, LinesBesideAndThroughTheCurve)
{
    for (const Vec3d& through : {Vec3d(2.5, 1, 0), Vec3d(2.5, 0, 0)}) {
        SCOPED_TRACE(through.y);
        EXPECT_TRUE(Closest(through, 1e7, nullptr));
        EXPECT_NEAR(m_t, 0.25, kParameterPrecision);
        EXPECT_NEAR(m_point.x, 2.5, 10 * kParameterPrecision);
    }
}

TEST_F(StraightCurveSearch, RangesAreOrderedAndClipped)
{
    const ParamInterval reversed(0.6, 0.2);
    EXPECT_TRUE(Closest(Vec3d(2.5, 1, 0), 1e7, &reversed));
    EXPECT_NEAR(m_t, 0.25, kParameterPrecision);
    const ParamInterval beyond(-3.0, 0.2); // clipped to [0, 0.2]: the nearest is its end
    EXPECT_TRUE(Closest(Vec3d(2.5, 1, 0), 1e7, &beyond));
    EXPECT_NEAR(m_t, 0.2, kParameterPrecision);
    const ParamInterval single(0.5, 0.5);
    EXPECT_TRUE(Closest(Vec3d(2.5, 1, 0), 1e7, &single));
    EXPECT_EQ(m_t, 0.5);
    EXPECT_NEAR((m_point - Vec3d(5, 0, 0)).Length(), 0.0, 1e-12);
}

// maxDistance leaves the answer alone: a line farther from the curve gets its nearest point.
TEST_F(StraightCurveSearch, NothingWithinMaxDistanceStillGivesTheNearestPoint)
{
    EXPECT_TRUE(Closest(Vec3d(2.5, 1, 0), 0.5, nullptr));
    EXPECT_NEAR(m_t, 0.25, 1e-12);
    EXPECT_NEAR((m_point - Vec3d(2.5, 0, 0)).Length(), 0.0, 1e-11);
}

// The curve is x = 10 t on the x axis, so the nearest point to (x, y, z) is at t = x / 10
// clamped to the range, whatever y and z.
TEST_F(StraightCurveSearch, NearestPointToPositions)
{
    struct Row
    {
        Vec3d position;
        double low;
        double high;
        double expected;
    };
    const Row rows[] = {
        {Vec3d(2.5, 1, 0), 0.0, 1.0, 0.25},  {Vec3d(2.5, 1, -7), 0.6, 0.2, 0.25},
        {Vec3d(2.5, 1, 0), -3.0, 0.2, 0.2},  {Vec3d(-4, 2, 2), 0.0, 1.0, 0.0},
        {Vec3d(14, 0, 0), 0.0, 1.0, 1.0},    {Vec3d(2.5, 1, 0), 1.5, 2.0, 1.0},
        {Vec3d(2.5, 1, 0), -2.0, -1.0, 0.0}, {Vec3d(7.5, 0, 0), 0.3, 0.9, 0.75},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message()
                     << row.position.x << " [" << row.low << ", " << row.high << "]");
        const ParamInterval range(row.low, row.high);
        double t = -1.0;
        Vec3d point;
        ASSERT_TRUE(m_curve.NearestPoint(row.position, t, point, &range));
        EXPECT_NEAR(t, row.expected, 1e-12);
        EXPECT_NEAR((point - Vec3d(10.0 * row.expected, 0, 0)).Length(), 0.0, 1e-11);
    }
    double t = -1.0;
    Vec3d point;
    ASSERT_TRUE(m_curve.NearestPoint(Vec3d(6, 3, 4), t, point));
    EXPECT_NEAR(t, 0.6, 1e-12);
}

TEST_F(StraightCurveSearch, NearestPointRefusesPositionsWithoutValue)
{
    double t = -1.0;
    Vec3d point(-1, -1, -1);
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(m_curve.NearestPoint(Vec3d(std::nan(""), 0, 0), t, point));
    EXPECT_FALSE(m_curve.NearestPoint(Vec3d(0, inf, 0), t, point));
    EXPECT_EQ(t, -1.0);
    EXPECT_EQ(point, Vec3d(-1, -1, -1));
}

// A line parallel to the curve at distance 5 (offsets 3 and 4): every point is equally near, and
// the search keeps the first one it meets, the start of the range.
TEST_F(StraightCurveSearch, EquallyNearEverywhereGivesTheStartOfTheRange)
{
    const Vec3d through(0, 3, 4);
    const Vec3d along(1, 0, 0);
    const ParamInterval range(0.8, 0.3);
    for (const ParamInterval* r : {static_cast<const ParamInterval*>(nullptr), &range}) {
        double t = -1.0;
        Vec3d point;
        ASSERT_TRUE(m_curve.ClosestPoint(&through, &along, &t, &point, 1e7, r));
        EXPECT_EQ(t, r == nullptr ? 0.0 : 0.3);
    }
}

// The line passes beside the start: the nearest point is the start itself, t = 0.
TEST_F(StraightCurveSearch, TheStartIsAnAnswer)
{
    EXPECT_TRUE(Closest(Vec3d(0, 3, 0), 1e7, nullptr));
    EXPECT_EQ(m_t, 0.0);
    EXPECT_NEAR(m_point.Length(), 0.0, 1e-12);
}

// The smallest distance from the line to the curve: a dense scan of the exact curve, refined
// around its best sample by golden-section search.
double BruteForceDistance(const SP_NurbsCurve& curve, const Vec3d& origin, const Vec3d& direction)
{
    auto distance = [&](double t) {
        Vec3d p;
        Vec3d d1;
        curve.EvaluateD1(t, p, d1, 0, nullptr);
        return fixtures::DistanceToLine(p, origin, direction);
    };
    const int samples = 20000;
    int best = 0;
    double bestDistance = distance(0.0);
    for (int i = 1; i <= samples; ++i) {
        const double d = distance(static_cast<double>(i) / samples);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    double a = (best > 0 ? best - 1 : 0) / static_cast<double>(samples);
    double b = (best < samples ? best + 1 : samples) / static_cast<double>(samples);
    const double golden = 0.5 * (std::sqrt(5.0) - 1.0);
    for (int k = 0; k < 80; ++k) {
        const double c = b - golden * (b - a);
        const double d = a + golden * (b - a);
        if (distance(c) < distance(d))
            b = d;
        else
            a = c;
    }
    const double refined = distance(0.5 * (a + b));
    return refined < bestDistance ? refined : bestDistance;
}

// Lines through points of the path towards the world origin, as the host asks with an identity
// transform: the curve point found is as near to the line as the curve comes.
TEST(SP_NurbsCurveClosest, LinesThroughThePathFindTheNearestCurvePoint)
{
    struct Row
    {
        std::string name;
        std::vector<Vec3d> points;
        double maxDistance;
    };
    const std::vector<Row> rows = {{"planet 64", fixtures::PlanetRow(64), 100000.0},
                                   {"helix 64", fixtures::HelixRow(64), 100000.0},
                                   {"random 17", fixtures::SmoothRandomRow(17, 6), 100000.0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SP_NurbsCurve curve(3, static_cast<unsigned>(row.points.size()), false);
        fixtures::Build(curve, row.points);
        int wrong = 0;
        for (std::size_t i = 0; i < row.points.size(); ++i) {
            const Vec3d origin = row.points[i];
            const Vec3d direction = origin / origin.Length();
            double t = -1.0;
            Vec3d found;
            ASSERT_TRUE(
                curve.ClosestPoint(&origin, &direction, &t, &found, row.maxDistance, nullptr));
            const double d = fixtures::DistanceToLine(found, origin, direction);
            const double best = BruteForceDistance(curve, origin, direction);
            if (!(d <= best + kLinePrecision)) {
                ++wrong;
                ADD_FAILURE() << "point " << i << ": t " << t << ", distance " << d << ", nearest "
                              << best;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

// Random lines near random paths of 4, 17 and 64 points, in random directions.
TEST(SP_NurbsCurveClosest, RandomLinesMatchABruteForceScan)
{
    for (int n : {4, 17, 64}) {
        SCOPED_TRACE(n);
        const std::vector<Vec3d> points = fixtures::SmoothRandomRow(n, 31 + n);
        SP_NurbsCurve curve(3, static_cast<unsigned>(n), false);
        fixtures::Build(curve, points);
        std::uint64_t state = 12345;
        auto uniform = [&state]() {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            return static_cast<double>(state >> 11) / 9007199254740992.0;
        };
        for (int k = 0; k < 20; ++k) {
            SCOPED_TRACE(k);
            const Vec3d near = curve.SamplePointAt(uniform());
            const Vec3d origin =
                near + Vec3d(uniform() - 0.5, uniform() - 0.5, uniform() - 0.5) * 40.0;
            Vec3d direction(uniform() - 0.5, uniform() - 0.5, uniform() - 0.5);
            direction = direction / direction.Length();
            double t = -1.0;
            Vec3d found;
            ASSERT_TRUE(curve.ClosestPoint(&origin, &direction, &t, &found, 100000.0, nullptr));
            const double d = fixtures::DistanceToLine(found, origin, direction);
            const double best = BruteForceDistance(curve, origin, direction);
            EXPECT_LE(d, best + kLinePrecision) << "t " << t;
        }
    }
}

} // namespace
