#include "CurveFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

using Peer = SP_NurbsCurveTestPeer;

constexpr double kRounding = 1e-12;
// Two places whose one-place curves (17 points open, 16 closed) have runs of equal table entries
// ending where the interpolation between them rounds above the run.
const Vec3d kOnePlace17(-0x1.63dd1378f5e94p+6, 0x1.08b3e8dadae81p+5, 0x1.9a61a435edfafp+4);
const Vec3d kOnePlace16(0x1.2ecd03c9f7bp+5, -0x1.5b06ba8668cb3p+6, -0x1.62b2e647c0601p+6);
const double kFirstMidpoint = std::ldexp(1.0, -27); // the bisection's 27th step from below

// Four evenly spaced collinear points from (0, 0, 0) to (10, 0, 0): the curve is x = 10 t with
// speed 10, so lengths and parameters are known without the code under test.
class StraightCurve : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int i = 0; i < 4; ++i)
            m_curve.SetPoint(i, Vec3d(10.0 * i / 3.0, 0.0, 0.0));
        m_curve.Rebuild();
    }
    SP_NurbsCurve m_curve{3, 4, false};
};

TEST_F(StraightCurve, LengthsAndMetricPositions)
{
    EXPECT_NEAR(m_curve.LengthAt(0.5), 5.0, kRounding * 10);
    EXPECT_NEAR(m_curve.LengthAt(1.0), 10.0, kRounding * 10);
    Vec3d point;
    Vec3d tangent;
    Vec3d bend;
    EXPECT_NEAR(m_curve.ParameterAtLength(2.5, point, tangent, bend), 0.25, 1e-8);
    EXPECT_NEAR((point - Vec3d(2.5, 0, 0)).Length(), 0.0, 1e-7);
    EXPECT_NEAR((tangent - Vec3d(10, 0, 0)).Length(), 0.0, 1e-9);
}

TEST_F(StraightCurve, DistancesBeforeAndBeyondTheCurve)
{
    Vec3d point;
    Vec3d tangent;
    Vec3d bend;
    EXPECT_EQ(m_curve.ParameterAtLength(-3.0, point, tangent, bend), kFirstMidpoint);
    EXPECT_NEAR(point.x, 0.0, 1e-6);
    EXPECT_EQ(m_curve.ParameterAtLength(25.0, point, tangent, bend), 1.0 - kFirstMidpoint);
    EXPECT_NEAR(point.x, 10.0, 1e-6);
    EXPECT_EQ(m_curve.ParameterAtLength(std::nan(""), point, tangent, bend), 1.0 - kFirstMidpoint);
}

TEST_F(StraightCurve, EndOfTheTable)
{
    const std::vector<double>& lengths = Peer::Lengths(m_curve);
    const double last = lengths[m_curve.SampleCount() - 1];
    EXPECT_NEAR(m_curve.LengthAt(1.0), last, kRounding * last);
    EXPECT_EQ(m_curve.LengthAt(1.5), last);
    EXPECT_NEAR(m_curve.TotalLength(), last, 1e-9 * last);
    double whole = 0.0;
    const ParamInterval domain(0.0, 1.0);
    EXPECT_EQ(m_curve.IntervalLength(&whole, 1e-8, &domain), 1);
    EXPECT_EQ(whole, m_curve.TotalLength());
}

TEST_F(StraightCurve, IntervalLengthWithinAndOutsideTheDomain)
{
    // Knots 0 0 .5 1 1: a range inside the first span, one across the knot, one reversed, one
    // beyond the domain.
    struct Case
    {
        double a, b, expected;
    };
    const Case cases[] = {
        {0.1, 0.3, 2.0}, {0.4, 0.7, 3.0}, {0.7, 0.4, 3.0}, {1.2, 3.0, 0.0}, {0.5, 0.5, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a);
        const ParamInterval range(c.a, c.b);
        double length = -1.0;
        EXPECT_EQ(m_curve.IntervalLength(&length, 1e-8, &range), 1);
        EXPECT_NEAR(length, c.expected, kRounding * 10);
    }
}

TEST_F(StraightCurve, InterpolationAtASampleGivesTheSample)
{
    const double step = m_curve.SampleStep();
    for (int i : {0, 1, 2048, 4094, 4095}) {
        SCOPED_TRACE(i);
        Vec3d tangent;
        Vec3d bend;
        const Vec3d p = m_curve.SampleAt(i * step, tangent, bend);
        EXPECT_NEAR((p - Peer::Points(m_curve)[static_cast<std::size_t>(i)]).Length(), 0.0,
                    kRounding * 10);
        EXPECT_NEAR((tangent - Peer::Tangents(m_curve)[static_cast<std::size_t>(i)]).Length(), 0.0,
                    kRounding * 10);
        EXPECT_NEAR(m_curve.LengthAt(i * step), Peer::Lengths(m_curve)[static_cast<std::size_t>(i)],
                    kRounding * 10);
        EXPECT_EQ(m_curve.SamplePointAt(i * step), p);
    }
}

// Parameters outside [0, 1]: slightly below 0 extrapolates from the first two samples; from one
// step below 0, at or past the end, not a number, or too large for the sample index, the last
// sample.
TEST_F(StraightCurve, ParametersOutsideTheDomain)
{
    const double step = m_curve.SampleStep();
    EXPECT_NEAR(m_curve.LengthAt(-0.5 * step), -5.0 * step, kRounding);
    const Vec3d end = Peer::Points(m_curve)[m_curve.SampleCount() - 1];
    const double last = Peer::Lengths(m_curve)[m_curve.SampleCount() - 1];
    for (double t : {-step, -1.0, 1.0 + step, 1e12, 1e300, std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity(), std::nan("")}) {
        SCOPED_TRACE(t);
        EXPECT_EQ(m_curve.LengthAt(t), last);
        EXPECT_EQ(m_curve.SamplePointAt(t), end);
        int lo = 0;
        int hi = 0;
        EXPECT_TRUE(m_curve.LookupSample(t, lo, hi));
        EXPECT_EQ(lo, 4095);
        EXPECT_EQ(hi, 4095);
    }
}

// Samples not computed are computed when first looked up: the length of sample lo by one
// integration from 0 (its neighbour is not ready), the next one from it; only sample lo's point
// enters the box.
TEST_F(StraightCurve, LookupComputesMissingSamples)
{
    Peer::ForgetSamples(m_curve);
    std::vector<std::uint8_t>& ready = Peer::Ready(m_curve);
    const double step = m_curve.SampleStep();
    const double t = 1000.5 * step;
    EXPECT_NEAR(m_curve.LengthAt(t), 10.0 * t, kRounding * 10);
    EXPECT_EQ(ready[1000], 1);
    EXPECT_EQ(ready[1001], 1);
    EXPECT_EQ(ready[999], 0);
    EXPECT_EQ(ready[1002], 0);
    EXPECT_NEAR(Peer::Lengths(m_curve)[1000], 10000.0 * step, kRounding * 10);
    EXPECT_NEAR(Peer::Lengths(m_curve)[1001], 10010.0 * step, kRounding * 10);
    // The bend table holds the exact second derivative there: zero on a line of constant speed.
    EXPECT_NEAR(Peer::Bends(m_curve)[1000].Length(), 0.0, kRounding * 100);
}

// The 27-step bisection on the interpolated length table, step by step, as it is defined.
double PlainBisection(SP_NurbsCurve& curve, double s)
{
    double lo = 0.0;
    double hi = 1.0;
    double mid = 0.0;
    while (std::fabs(hi - lo) > 1e-8) {
        mid = (lo + hi) * 0.5;
        if (curve.LengthAt(mid) >= s)
            hi = mid;
        else
            lo = mid;
    }
    return mid;
}

// Sixty-three points at one place and one 100 units away: the coincident records give uniform
// parameters, and the whole length lies in the last span, in table steps some sixty times as
// long as the mean one.
std::vector<Vec3d> StackedThenFar()
{
    std::vector<Vec3d> points(63, Vec3d(1.0, 2.0, 3.0));
    points.push_back(Vec3d(101.0, 2.0, 3.0));
    return points;
}

// Points out and back along a line: the speed falls to zero at each turn, where table steps are
// some 1e-8 of the total length, and the interpolation's rounding spans many midpoints.
std::vector<Vec3d> Hairpins(int n)
{
    std::vector<Vec3d> points;
    for (int i = 0; i < n; ++i)
        points.push_back(Vec3d(i % 2 == 0 ? 0.0 : 10.0, 0.0, 0.0));
    return points;
}

// The table steps of a curve, shortest first, with their first entries k: lengths[k + 1] -
// lengths[k], steps of no length left out.
std::vector<std::pair<double, std::uint32_t>> StepsByLength(const std::vector<double>& lengths,
                                                            std::uint32_t n)
{
    std::vector<std::pair<double, std::uint32_t>> steps;
    for (std::uint32_t k = 0; k + 1 < n; ++k) {
        if (lengths[k + 1] > lengths[k])
            steps.push_back({lengths[k + 1] - lengths[k], k});
    }
    std::sort(steps.begin(), steps.end());
    return steps;
}

TEST(SP_NurbsCurveLength, ParameterAtLengthIsThePlainBisectionToTheBit)
{
    struct Row
    {
        std::string name;
        std::vector<Vec3d> points;
        bool closed;
    };
    const std::vector<Row> rows = {
        {"helix 64", fixtures::HelixRow(64), false},
        {"planet 64", fixtures::PlanetRow(64), false},
        {"random 17", fixtures::SmoothRandomRow(17, 4), false},
        {"straight",
         {Vec3d(0, 0, 0), Vec3d(10.0 / 3, 0, 0), Vec3d(20.0 / 3, 0, 0), Vec3d(10, 0, 0)},
         false},
        {"two points", {Vec3d(5, 5, 5), Vec3d(5, 5, 5), Vec3d(9, 5, 5), Vec3d(9, 5, 5)}, false},
        {"one place", std::vector<Vec3d>(4, Vec3d(1, 2, 3)), false},
        {"stacked then far", StackedThenFar(), false},
        {"loop helix 64", fixtures::HelixRow(64), true},
        {"loop planet 64", fixtures::PlanetRow(64), true}, // uneven speed: the length index first
        {"loop planet ring 12", fixtures::PlanetRing(12), true},
        {"loop square", {Vec3d(0, 0, 0), Vec3d(10, 0, 0), Vec3d(10, 10, 0), Vec3d(0, 10, 0)}, true},
        {"loop one place", std::vector<Vec3d>(3, Vec3d(1, 2, 3)), true},
        // All points at one place: the lengths are rounding noise of the solve, with runs of
        // equal entries that end in a step many times their own length.
        {"one place 17", std::vector<Vec3d>(17, kOnePlace17), false},
        {"loop one place 16", std::vector<Vec3d>(16, kOnePlace16), true},
        {"hairpins 16", Hairpins(16), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SP_NurbsCurve curve(3, static_cast<unsigned>(row.points.size()), row.closed);
        fixtures::Build(curve, row.points);
        const std::vector<double>& lengths = Peer::Lengths(curve);
        const std::uint32_t n = curve.SampleCount();
        const double total = lengths[n - 1];
        std::vector<double> distances = {0.0,         total,       -1.0,
                                         total * 1.5, total * 0.5, std::nextafter(total, 0.0)};
        for (std::uint32_t i = 1; i < n; i += n / 97) {
            distances.push_back(lengths[i]); // ties with a table entry
            distances.push_back(std::nextafter(lengths[i], 0.0));
            distances.push_back(0.5 * (lengths[i - 1] + lengths[i]));
        }
        for (int k = 0; k < 500; ++k)
            distances.push_back(total * std::fmod(0.6180339887498949 * k, 1.0));
        // Near ties with a table entry, a few roundings of the total length away on either side.
        for (std::uint32_t i = 1; i < n; i += n / 89) {
            for (double ulps : {1.0, 3.0, 40.0, 1e4}) {
                const double away = ulps * total * 0x1p-52;
                distances.push_back(lengths[i] + away);
                distances.push_back(lengths[i] - away);
            }
        }
        // Lengths at bisection midpoints (multiples of 2^-27), and their neighbours: the crossing
        // lies on or next to a midpoint, where the table alone cannot decide the step.
        for (int k = 0; k < 400; ++k) {
            const double t =
                std::floor(std::fmod(0.7548776662466927 * (k + 1), 1.0) * 0x1p27) * 0x1p-27;
            const double at = curve.LengthAt(t);
            distances.push_back(at);
            for (double ulps : {1.0, 2.0, 8.0, 64.0, 1e3}) {
                distances.push_back(at + ulps * total * 0x1p-52);
                distances.push_back(at - ulps * total * 0x1p-52);
            }
        }
        // One, two and three doubles past the end of a run of equal entries and before the start
        // of one: the interpolation between two equal entries rounds to either neighbour.
        for (std::uint32_t k = 1; k + 2 < n; ++k) {
            const bool runEnds = lengths[k - 1] == lengths[k] && lengths[k] < lengths[k + 1];
            const bool runStarts = lengths[k] < lengths[k + 1] && lengths[k + 1] == lengths[k + 2];
            double past = lengths[k];
            double before = lengths[k + 1];
            for (int i = 0; i < 3; ++i) {
                past = std::nextafter(past, total);
                before = std::nextafter(before, 0.0);
                if (runEnds)
                    distances.push_back(past);
                if (runStarts)
                    distances.push_back(before);
            }
        }
        // Midpoints in the shortest steps, where the margin around the crossing is widest, and
        // in the longest, where it is narrowest.
        const std::vector<std::pair<double, std::uint32_t>> steps = StepsByLength(lengths, n);
        const double step = curve.SampleStep();
        for (std::size_t j = 0; j < steps.size() && j < 16; ++j) {
            for (const std::uint32_t k : {steps[j].second, steps[steps.size() - 1 - j].second}) {
                for (int i = 0; i < 24; ++i) {
                    const double t = std::floor((k + (i + 0.5) / 24.0) * step * 0x1p27) * 0x1p-27;
                    const double at = curve.LengthAt(t);
                    for (double ulps : {0.0, 1.0, 2.0, 8.0}) {
                        distances.push_back(at + ulps * total * 0x1p-52);
                        distances.push_back(at - ulps * total * 0x1p-52);
                    }
                }
            }
        }
        // Midpoints whose interpolation rounds more than a unit away from the exact blend of its
        // two entries (in long double): the next double beyond it lies on the other side of the
        // exact crossing, just short of the midpoint, and the midpoint must still be interpolated.
        for (int k = 0; k < 100000; ++k) {
            const double t =
                std::floor(std::fmod(0.5698402909980532 * (k + 1), 1.0) * 0x1p27) * 0x1p-27;
            const std::uint32_t lo = static_cast<std::uint32_t>(t / step);
            if (lo + 1 >= n)
                continue;
            const long double f = (static_cast<long double>(t) - lo * step) / step;
            const long double blend = (1 - f) * lengths[lo] + f * lengths[lo + 1];
            const double at = curve.LengthAt(t);
            if (blend - at > std::nextafter(at, total) - at)
                distances.push_back(std::nextafter(at, total));
            if (at - blend > at - std::nextafter(at, 0.0))
                distances.push_back(std::nextafter(at, 0.0));
        }
        for (double s : distances) {
            const double expected = PlainBisection(curve, s);
            Vec3d point;
            Vec3d tangent;
            Vec3d bend;
            const double t = curve.ParameterAtLength(s, point, tangent, bend);
            ASSERT_EQ(t, expected) << "s = " << s;
            Vec3d expectedTangent;
            Vec3d expectedBend;
            ASSERT_EQ(point, curve.SampleAt(expected, expectedTangent, expectedBend));
            ASSERT_EQ(tangent, expectedTangent);
            ASSERT_EQ(bend, expectedBend);
        }
    }
}

TEST(SP_NurbsCurveLength, ParameterAtLengthOnTablesNotBuiltFillsThem)
{
    // Before any rebuild the tables are computed as they are looked up, and the answer is the
    // plain bisection's, also once the last sample is known (the table is then far from a
    // running sum: zero between the samples looked up).
    SP_NurbsCurve curve(3, 4, false);
    fixtures::Build(curve, fixtures::SmoothRandomRow(4, 9));
    Peer::ForgetSamples(curve);
    curve.LengthAt(1.0);
    Vec3d point;
    Vec3d tangent;
    Vec3d bend;
    SP_NurbsCurve twin(3, 4, false);
    fixtures::Build(twin, fixtures::SmoothRandomRow(4, 9));
    const double s = 0.3 * twin.LengthAt(1.0);
    EXPECT_NEAR(curve.ParameterAtLength(s, point, tangent, bend), PlainBisection(twin, s), 1e-8);
}

// The arc length by composite Simpson's rule over 2^16 panels per knot span of the container's
// own evaluation: a quadrature of its own, fine enough for a speed that dips to 1e-4 of its
// mean within a span (the error falls as the fourth power of the panel width).
double SimpsonLength(const SP_NurbsCurve& curve)
{
    constexpr int kPanels = 1 << 16;
    const auto speed = [&](double t) {
        Vec3d point;
        Vec3d d1;
        curve.EvaluateD1(t, point, d1, 0, nullptr);
        return d1.Length();
    };
    const double* knots = curve.Knots();
    double total = 0.0;
    for (int i = curve.Degree(); i < curve.VertexCount(); ++i) {
        const double a = knots[i - 1];
        const double b = knots[i];
        if (!(a < b))
            continue;
        const double h = (b - a) / kPanels;
        double sum = speed(a) + speed(b);
        for (int k = 1; k < kPanels; ++k)
            sum += (k % 2 == 1 ? 4.0 : 2.0) * speed(a + k * h);
        total += sum * h / 3.0;
    }
    return total;
}

// Hairpins, where whole spans hold a reversal the integrator does not converge on at once: the
// total is the tables' last entry (a sum of converged sample steps) and the independent
// quadrature's, to the integration's stated accuracy.
TEST(SP_NurbsCurveLength, TotalLengthOfHairpinsMatchesTheTables)
{
    std::vector<Vec3d> zigzag; // x = 0, 10, 0, ... with y = 0.01 i: seven reversals
    for (int i = 0; i < 8; ++i)
        zigzag.push_back(Vec3d(i % 2 == 0 ? 0.0 : 10.0, 0.01 * i, 0.0));
    // Out along a 500 km arc on the planet and back beside it, 10 m higher.
    const std::vector<Vec3d> arc = fixtures::PlanetRow(5);
    std::vector<Vec3d> reversal(arc.begin(), arc.end());
    for (auto p = arc.rbegin() + 1; p != arc.rend(); ++p)
        reversal.push_back(*p * (1.0 + 10.0 / p->Length()));
    struct Row
    {
        const char* name;
        std::vector<Vec3d> points;
    };
    const Row rows[] = {{"zigzag", zigzag}, {"planet reversal", reversal}};
    constexpr double kUnreachableAccuracy = 1e-5; // relative: the halvings' budget spent
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SP_NurbsCurve curve(3, static_cast<unsigned>(row.points.size()), false);
        fixtures::Build(curve, row.points);
        const double last = Peer::Lengths(curve)[curve.SampleCount() - 1];
        const double total = curve.TotalLength();
        EXPECT_NEAR(total, last, kLengthAccuracy * last);
        EXPECT_NEAR(total, SimpsonLength(curve), kLengthAccuracy * last);
        // No piece converges at a tolerance of 0: the halving stops at its bounds and still
        // answers, nearer than the unhalved estimates (1.8e-4 and 1.4e-4 of the total off).
        double unreachable = -1.0;
        EXPECT_EQ(curve.IntervalLength(&unreachable, 0.0, nullptr), 1);
        EXPECT_NEAR(unreachable, total, kUnreachableAccuracy * last);
    }
}

} // namespace
