/*
 * Checks the Nurbs container, the two free functions that evaluate a span and find it, and
 * ParamInterval. Expected values come from hand calculation or from geometry such as the unit
 * circle, not from a second evaluator. The fixture curve has two quadratic pieces with simple
 * closed forms, which the tests of derivatives, domain ends and span hints share. Refused calls
 * are also checked for leaving their outputs as they were.
 */
#include "Nurbs.h"
#include "SpanEvaluation.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Fits values near 1; tests multiply it where larger terms or derivatives magnify the rounding.
constexpr double kRounding = 1e-14;

TEST(Nurbs, DefaultIsEmpty)
{
    Nurbs n;
    EXPECT_EQ(n.Order(), 0);
    EXPECT_EQ(n.Degree(), 0); // not -1
    EXPECT_EQ(n.VertexCount(), 0);
    EXPECT_EQ(n.Dimension(), 0);
    EXPECT_EQ(n.KnotAt(0), 0.0);
    // Set to a recognizable value, so the comparison after the refused read shows that p was not
    // written.
    Vec3d p(1, 2, 3);
    EXPECT_FALSE(n.GetVertex(0, p));
    EXPECT_EQ(p, Vec3d(1, 2, 3));
    EXPECT_FALSE(n.SetVertex(0, p));
    EXPECT_FALSE(n.SetKnotAt(0, 1.0));
    double out[6];
    EXPECT_FALSE(n.EvaluateAt(0.5, 1, 3, out, 0, nullptr));
}

TEST(Nurbs, AllocateChecksTheShape)
{
    Nurbs n;
    EXPECT_TRUE(n.Allocate(3, true, 3, 4));
    // The knot count is order + vertices - 2, here 3 + 4 - 2 = 5, so the valid knot indices are 0
    // to 4.
    EXPECT_EQ(n.KnotCount(), 5);
    EXPECT_EQ(n.Degree(), 2);
    EXPECT_FALSE(n.Allocate(3, true, 3, 2)); // fewer vertices than the order
    EXPECT_FALSE(n.Allocate(0, true, 3, 4));
    EXPECT_FALSE(n.Allocate(3, true, 1, 4));
    EXPECT_EQ(n.VertexCount(), 4); // a refused shape changes nothing
    EXPECT_FALSE(n.SetKnotAt(5, 1.0));
    EXPECT_FALSE(n.SetKnotAt(-1, 1.0));
    EXPECT_TRUE(n.SetKnotAt(4, 1.0));
}

TEST(Nurbs, ReservingKeepsOrReplacesStorage)
{
    Nurbs n;
    // Order 2 with 2 vertices needs 2 knots, so the request for 1 below is the smaller one and the
    // request for 100 the larger.
    ASSERT_TRUE(n.Allocate(3, false, 2, 2));
    ASSERT_TRUE(n.SetKnotAt(0, 0.25));
    const double* knots = n.Knots();
    EXPECT_TRUE(n.ReserveKnots(1)); // smaller: kept with its values
    EXPECT_EQ(n.Knots(), knots);
    EXPECT_EQ(n.KnotAt(0), 0.25);
    // The old pointer in knots must not be read after this call, and the test does not rely on
    // values surviving the growth.
    EXPECT_TRUE(n.ReserveKnots(100)); // larger: a new array
    EXPECT_NE(n.Knots(), nullptr);
}

TEST(Nurbs, VerticesAndWeights)
{
    Nurbs rational;
    ASSERT_TRUE(rational.Allocate(3, true, 3, 4));
    ASSERT_TRUE(rational.SetVertexWeight(1, 2.0));
    ASSERT_TRUE(rational.SetVertex(1, Vec3d(1, 2, 3))); // resets the weight to 1
    Vec3d p;
    ASSERT_TRUE(rational.GetVertex(1, p));
    EXPECT_EQ(p, Vec3d(1, 2, 3));
    // Only the weight changes, while reading divides by it: stored (1, 2, 3) with weight 2 reads
    // as (0.5, 1, 1.5).
    ASSERT_TRUE(rational.SetVertexWeight(1, 2.0)); // coordinates are not rescaled
    ASSERT_TRUE(rational.GetVertex(1, p));
    EXPECT_EQ(p, Vec3d(0.5, 1, 1.5));
    // A zero weight can be stored but not divided by, so reading fails and p keeps its last value.
    ASSERT_TRUE(rational.SetVertexWeight(1, 0.0));
    EXPECT_FALSE(rational.GetVertex(1, p));
    EXPECT_EQ(p, Vec3d(0.5, 1, 1.5));

    Nurbs plain;
    ASSERT_TRUE(plain.Allocate(2, false, 2, 2));
    // A curve without weights accepts only the weight it implies, 1.
    EXPECT_TRUE(plain.SetVertexWeight(0, 1.0));
    EXPECT_FALSE(plain.SetVertexWeight(0, 2.0));
    ASSERT_TRUE(plain.SetVertex(0, Vec3d(4, 5, 6)));
    ASSERT_TRUE(plain.GetVertex(0, p));
    EXPECT_EQ(p, Vec3d(4, 5, 0)); // two coordinates only
}

// Quadratic, clamped, knots 0 0 0.5 1 1 (textbook 0 0 0 .5 1 1 1), vertices on the x axis at
// x = 0, 1, 2, 4. By hand: the derivative's vertices are 2 (V1 - V0) / .5 = 4, 2 (V2 - V1) / 1 = 2
// and 2 (V3 - V2) / .5 = 8, so x' = 4 - 4t on [0, .5] and 12t - 4 on [.5, 1].
class FourVertexQuadratic : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_curve.Allocate(3, true, 3, 4));
        const double knots[] = {0.0, 0.0, 0.5, 1.0, 1.0};
        for (int i = 0; i < 5; ++i)
            m_curve.SetKnotAt(i, knots[i]);
        const double xs[] = {0.0, 1.0, 2.0, 4.0};
        for (int i = 0; i < 4; ++i)
            m_curve.SetVertex(i, Vec3d(xs[i], 0.0, 0.0));
    }
    // Both pieces give x = 1.5 and x' = 2 at t = 0.5, but x'' jumps from -4 to 12 there. The knot
    // itself belongs to the right piece, as in an evaluation with side 0.
    static void Expected(double t, double& x, double& d1, double& d2)
    {
        if (t < 0.5) {
            x = 4.0 * t - 2.0 * t * t;
            d1 = 4.0 - 4.0 * t;
            d2 = -4.0;
        } else {
            x = 6.0 * t * t - 4.0 * t + 2.0;
            d1 = 12.0 * t - 4.0;
            d2 = 12.0;
        }
    }
    Nurbs m_curve;
};

TEST_F(FourVertexQuadratic, EvaluatesPointAndDerivatives)
{
    // 0.4999 and 0.5 lie on either side of the jump in x'', so taking the wrong span shows up in
    // out[6].
    for (double t : {0.0, 0.1, 0.25, 0.4999, 0.5, 0.75, 1.0}) {
        SCOPED_TRACE(t);
        double out[9];
        ASSERT_TRUE(m_curve.EvaluateAt(t, 2, 3, out, 0, nullptr));
        double x, d1, d2;
        Expected(t, x, d1, d2);
        // With stride 3 the point starts at out[0], the first derivative at out[3] and the second
        // at out[6].
        EXPECT_NEAR(out[0], x, kRounding * 4);
        EXPECT_NEAR(out[3], d1, kRounding * 16);
        EXPECT_NEAR(out[6], d2, kRounding * 16);
        EXPECT_EQ(out[1], 0.0);
    }
}

TEST_F(FourVertexQuadratic, EndOfDomainUsesTheLastSpan)
{
    double out[3];
    // The hint is read as a guess and written back as the span used, counted from 0 at the start
    // of the domain, so the curve's spans are 0 and 1.
    int hint = 0;
    ASSERT_TRUE(m_curve.EvaluateAt(1.0, 0, 3, out, 0, &hint));
    EXPECT_EQ(hint, 1);
    EXPECT_NEAR(out[0], 4.0, kRounding); // the last vertex
    ASSERT_TRUE(m_curve.EvaluateAt(0.5, 0, 3, out, 0, &hint));
    EXPECT_EQ(hint, 1); // on the interior knot: the span to the right
    ASSERT_TRUE(m_curve.EvaluateAt(0.5, 0, 3, out, -1, &hint));
    EXPECT_EQ(hint, 0); // negative side: the span to the left
}

TEST_F(FourVertexQuadratic, HintIsOnlyAGuess)
{
    // Only 0 and 1 are real spans. 0 is valid but wrong for t = 0.75, 1 is right, and the others
    // are out of range.
    for (int guess : {-5, 0, 1, 2, 3, 1000}) {
        SCOPED_TRACE(guess);
        int hint = guess;
        double out[3];
        ASSERT_TRUE(m_curve.EvaluateAt(0.75, 0, 3, out, 0, &hint));
        EXPECT_EQ(hint, 1);
        double x, d1, d2;
        Expected(0.75, x, d1, d2);
        EXPECT_NEAR(out[0], x, kRounding * 4);
    }
}

TEST(NurbsSpanEvaluation, RationalSpanByTheQuotientRule)
{
    // Quarter circle: vertices (1,0), (1,1), (0,1), weights 1, sqrt(1/2), 1, knots 0 0 1 1.
    // The point lies on the unit circle; its derivative is tangent to it.
    const double w = std::sqrt(0.5);
    // Four doubles a vertex, x, y and z already multiplied by the weight, then the weight; the
    // middle vertex (1, 1) is therefore stored as w, w, 0, w.
    const double cv[] = {1.0, 0.0, 0.0, 1.0, w, w, 0.0, w, 0.0, 1.0, 0.0, 1.0};
    const double knots[] = {0.0, 0.0, 1.0, 1.0};
    for (double t : {0.0, 0.3, 0.5, 1.0}) {
        SCOPED_TRACE(t);
        double out[9];
        ASSERT_TRUE(EvaluateNurbsSpan(3, true, 3, knots, 4, cv, 2, t, 3, out));
        EXPECT_NEAR(out[0] * out[0] + out[1] * out[1], 1.0, kRounding);
        // These identities hold for any motion on the circle, so they test the derivatives without
        // needing the parametrization's formula.
        EXPECT_NEAR(out[0] * out[3] + out[1] * out[4], 0.0, kRounding); // d/dt |C|^2 = 0
        // d2/dt2 |C|^2 = 2 (|C'|^2 + C . C'') = 0.
        EXPECT_NEAR(out[3] * out[3] + out[4] * out[4] + out[0] * out[6] + out[1] * out[7], 0.0,
                    1e-13);
    }
    // At t = 0 the derivative is 2 w (P1 - P0) / 1 = (0, 2w).
    double out[6];
    // Degree 2 times the weight ratio w / 1 times (0, 1) gives about 1.414, which checks the
    // derivative's length as well as its direction.
    ASSERT_TRUE(EvaluateNurbsSpan(3, true, 3, knots, 4, cv, 1, 0.0, 3, out));
    EXPECT_NEAR(out[3], 0.0, kRounding);
    EXPECT_NEAR(out[4], 2.0 * w, kRounding);
}

TEST(NurbsSpanEvaluation, RefusesWhatItCannotEvaluate)
{
    const double cv[] = {0.0, 1.0, 2.0};
    // For order 3 the span evaluated lies between knots 1 and 2, here both 0.5, so its width is
    // zero and the basis would divide by it.
    const double emptySpan[] = {0.0, 0.5, 0.5, 1.0};
    double out[3] = {7.0, 7.0, 7.0};
    EXPECT_FALSE(EvaluateNurbsSpan(1, false, 3, emptySpan, 1, cv, 0, 0.5, 1, out));
    const double knots[] = {0.0, 0.0, 1.0, 1.0};
    EXPECT_FALSE(EvaluateNurbsSpan(1, false, 3, knots, 1, cv, 0, 0.5, 0, out)); // stride
    EXPECT_FALSE(EvaluateNurbsSpan(1, false, 1, knots, 1, cv, 0, 0.5, 1, out)); // order
    // Still the starting value, so none of the three refusals wrote to out.
    EXPECT_EQ(out[0], 7.0);
}

TEST(NurbsSpanSearch, SkipsEmptySpansAndClampsOutsideTheDomain)
{
    // Order 3, 6 vertices: knots 0 0 .5 .5 1 1 1 -> spans [0,.5], [.5,.5] (empty), [.5,1], [1,1].
    const double knots[] = {0.0, 0.0, 0.5, 0.5, 1.0, 1.0, 1.0};
    // The last argument is the guess and the one before it the side. Spans 1 and 3 are empty, so
    // they may serve as guesses but are not given as answers.
    EXPECT_EQ(FindKnotSpan(3, 6, knots, -1.0, 0, 0), 0);
    EXPECT_EQ(FindKnotSpan(3, 6, knots, 0.25, 0, 3), 0);
    // 0.5 is a double knot: side 0 passes over the empty span 1 to span 2, while side -1 in the
    // next check goes back to span 0.
    EXPECT_EQ(FindKnotSpan(3, 6, knots, 0.5, 0, 0), 2);
    EXPECT_EQ(FindKnotSpan(3, 6, knots, 0.5, -1, 0), 0);
    EXPECT_EQ(FindKnotSpan(3, 6, knots, 1.0, 0, 0), 2); // last non-empty span
    EXPECT_EQ(FindKnotSpan(3, 6, knots, 7.0, 0, 1), 2);
    // A NaN compares false with every knot, yet must still yield a usable span.
    EXPECT_EQ(FindKnotSpan(3, 6, knots, std::nan(""), 0, 1), 2);
}

TEST(ParamInterval, OrdersItsEnds)
{
    ParamInterval r(0.75, 0.2);
    EXPECT_EQ(r.Min(), 0.2);
    EXPECT_EQ(r.Max(), 0.75);
    // Equal ends are accepted and give an interval of zero width.
    r.Set(0.3, 0.3);
    EXPECT_EQ(r.Min(), 0.3);
    EXPECT_EQ(r.Max(), 0.3);
}

} // namespace
