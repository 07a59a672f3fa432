#include "Integrator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kAccuracy = 1e-8; // what the arc-length code asks
constexpr double kRounding = 1e-14;
constexpr int kTableSize = 110;

// x^p, counting its calls.
class CountingMonomial : public IntegratorFunction
{
public:
    explicit CountingMonomial(int power) : m_power(power) {}
    double Value(double x, void*) override
    {
        ++m_calls;
        return std::pow(x, m_power);
    }
    int Calls() const { return m_calls; }

private:
    int m_power;
    int m_calls = 0;
};

// Any function of x, counting calls and checking the context handed through.
class CountingFunction : public IntegratorFunction
{
public:
    explicit CountingFunction(double (*f)(double)) : m_f(f) {}
    double Value(double x, void* context) override
    {
        ++m_calls;
        m_lastContext = context;
        return m_f(x);
    }
    int Calls() const { return m_calls; }
    void* LastContext() const { return m_lastContext; }

private:
    double (*m_f)(double);
    int m_calls = 0;
    void* m_lastContext = nullptr;
};

struct MonomialCase
{
    int power;
    int expectedCalls;
};
class ExactMonomials : public ::testing::TestWithParam<MonomialCase>
{
};

TEST_P(ExactMonomials, IntegratesOnUnitIntervalWithinBudget)
{
    const MonomialCase c = GetParam();
    CountingMonomial f(c.power);
    Integrator integrator(&f);
    double err = 0.0;
    const double value = integrator.Integrate(nullptr, 0.0, 1.0, kAccuracy, &err);
    EXPECT_NEAR(value, 1.0 / (c.power + 1), kRounding); // integral of x^p over [0, 1] by hand
    EXPECT_GT(err, 0.0);                                // converged
    EXPECT_EQ(f.Calls(), c.expectedCalls);              // cost is part of the contract
}
// Degree up to 5 is exact at every level: the first refinement already agrees. Degrees 6 to 11
// need the second.
INSTANTIATE_TEST_SUITE_P(Integrator, ExactMonomials,
                         ::testing::Values(MonomialCase{0, 9}, MonomialCase{1, 9},
                                           MonomialCase{2, 9}, MonomialCase{3, 9},
                                           MonomialCase{4, 9}, MonomialCase{5, 9},
                                           MonomialCase{6, 17}, MonomialCase{7, 17},
                                           MonomialCase{8, 17}, MonomialCase{9, 17},
                                           MonomialCase{10, 17}, MonomialCase{11, 17}));

TEST(Integrator, ExponentialIsCorrectToFourteenDigitsAfterNineCalls)
{
    CountingFunction f([](double x) { return std::exp(x); });
    Integrator integrator(&f);
    double err = 0.0;
    int context = 7;
    const double value = integrator.Integrate(&context, 0.0, 1.0, kAccuracy, &err);
    EXPECT_NEAR(value, std::exp(1.0) - 1.0, 1e-14 * (std::exp(1.0) - 1.0));
    EXPECT_GT(err, 0.0);
    EXPECT_EQ(f.Calls(), 9);
    EXPECT_EQ(f.LastContext(), &context);
}

// x^3.2 has no fourth derivative at 0. At 17 points both convergence tests pass, the raw-sum
// test by less than the factor 4 its weight shrinks by per level: that weight decides that the
// 17-point value is taken. Exact value 1 / 4.2 by hand.
TEST(Integrator, FractionalPowerStopsAtSeventeenCallsOnBothTests)
{
    CountingFunction f([](double x) { return std::pow(x, 3.2); });
    Integrator integrator(&f);
    double err = 0.0;
    const double value = integrator.Integrate(nullptr, 0.0, 1.0, kAccuracy, &err);
    EXPECT_NEAR(value, 1.0 / 4.2, 1e-9);
    EXPECT_GT(err, 0.0);
    EXPECT_EQ(f.Calls(), 17);
}

// 1 / (1 + c x^2) on [0, 1] near the bounds of the first refinement's two tests:
// 20 |I9 - I5| against sqrt(eps) eref and |R9 - 2 R5| / 16 against eps eref (eref half the sum
// of |f| over the five points, the ends halved). Each case lies 14 to 52 % from the bound that
// decides it, so a test whose factor were halved or doubled would stop a level sooner or later.
// Exact value atan(sqrt(c)) / sqrt(c) by hand.
TEST(Integrator, FirstRefinementStopsOnBothTestsNearTheirBounds)
{
    struct Case
    {
        double c;
        double eps;
        int calls;
    };
    const Case cases[] = {
        {6.0, 5e-4, 9},  // at 0.85 of the first bound and 0.58 of the second: taken
        {2.0, 5e-6, 17}, // at 1.14 times the first bound: refused
        {1.0, 1e-6, 17}, // at 0.76 of the first bound, 2.1 times the second: refused
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.c);
        struct Bell : IntegratorFunction
        {
            double c = 0.0;
            int calls = 0;
            double Value(double x, void*) override
            {
                ++calls;
                return 1.0 / (1.0 + c * x * x);
            }
        } f;
        f.c = c.c;
        Integrator integrator(&f);
        double err = 0.0;
        const double value = integrator.Integrate(nullptr, 0.0, 1.0, c.eps, &err);
        const double exact = std::atan(std::sqrt(c.c)) / std::sqrt(c.c);
        EXPECT_EQ(f.calls, c.calls);
        EXPECT_GT(err, 0.0);
        EXPECT_NEAR(value, exact, std::sqrt(c.eps) * exact);
    }
}

// Integrands the first refinement takes exactly: a constant (the 9-point sums are exactly twice
// the 5-point ones) and zero (both tests at their bound 0, which they accept). The error reported
// on convergence is eps eref |b - a|, eref half the sum of |f| over the five points with the ends
// halved: 4 for the constant 2 (1 + 2 + 2 + 1 + 2, halved).
TEST(Integrator, ConstantsConvergeAtNinePointsAndReportTheAskedError)
{
    CountingFunction two([](double) { return 2.0; });
    Integrator integrator(&two);
    double err = 0.0;
    EXPECT_DOUBLE_EQ(integrator.Integrate(nullptr, 0.0, 3.0, kAccuracy, &err), 6.0);
    EXPECT_EQ(two.Calls(), 9);
    EXPECT_EQ(err, kAccuracy * 4.0 * 3.0);

    CountingFunction zero([](double) { return 0.0; });
    Integrator nothing(&zero);
    err = -1.0;
    EXPECT_EQ(nothing.Integrate(nullptr, 0.0, 1.0, kAccuracy, &err), 0.0);
    EXPECT_EQ(zero.Calls(), 9);
    EXPECT_EQ(err, 0.0);
}

TEST(Integrator, KinkAndPeakUseAllThirtyThreeCallsAndReportFailure)
{
    struct Case
    {
        double (*f)(double);
        double a, b, exact;
    };
    const Case cases[] = {
        // |x - 0.3| on [0, 1]: 0.3^2 / 2 + 0.7^2 / 2.
        {[](double x) { return std::fabs(x - 0.3); }, 0.0, 1.0, 0.29},
        // 1 / (1 + 25 x^2) on [-1, 1]: (2 / 5) atan(5).
        {[](double x) { return 1.0 / (1.0 + 25.0 * x * x); }, -1.0, 1.0, 0.4 * std::atan(5.0)},
        // x^1.3 on [0, 1]: 1 / 2.3. The error estimate would take the 9-point value; the raw-sum
        // test refuses it and every later level.
        {[](double x) { return std::pow(x, 1.3); }, 0.0, 1.0, 1.0 / 2.3},
    };
    for (const Case& c : cases) {
        CountingFunction f(c.f);
        Integrator integrator(&f);
        double err = 0.0;
        const double value = integrator.Integrate(nullptr, c.a, c.b, kAccuracy, &err);
        EXPECT_EQ(f.Calls(), 33);
        EXPECT_LT(err, 0.0);
        EXPECT_NEAR(value, c.exact, 1e-2 * c.exact); // still the 33-point estimate
    }
}

TEST(Integrator, ReversedBoundsNegateAndEqualBoundsGiveZero)
{
    CountingFunction f([](double x) { return std::exp(x); });
    Integrator integrator(&f);
    double err = -1.0;
    const double reversed = integrator.Integrate(nullptr, 1.0, 0.0, kAccuracy, &err);
    EXPECT_NEAR(reversed, -(std::exp(1.0) - 1.0), 1e-14 * std::exp(1.0));
    EXPECT_GT(err, 0.0);

    CountingFunction g([](double x) { return std::exp(x); });
    Integrator empty(&g);
    err = -1.0;
    EXPECT_EQ(empty.Integrate(nullptr, 0.5, 0.5, kAccuracy, &err), 0.0);
    EXPECT_EQ(err, 0.0);
    EXPECT_EQ(g.Calls(), 9);
}

TEST(Integrator, NotANumberPropagates)
{
    CountingFunction f([](double) { return std::nan(""); });
    Integrator integrator(&f);
    double err = 0.0;
    EXPECT_TRUE(std::isnan(integrator.Integrate(nullptr, 0.0, 1.0, kAccuracy, &err)));
    EXPECT_EQ(f.Calls(), 33);
}

TEST(IntegratorWeightTable, HoldsTheTwoIntervalBlockByHand)
{
    std::vector<double> table(kTableSize, 0.0);
    Integrator::BuildWeightTable(100, table.data());
    EXPECT_NEAR(table[100], 1.0 - std::cos(kPi / 4), 1e-16);
    EXPECT_NEAR(table[99], 1.0 / 15.0, 1e-16);
    EXPECT_NEAR(table[98], 2.0 / 5.0, 1e-16);
    EXPECT_NEAR(table[97], 4.0 / 15.0, 1e-16);
    // Block tops of the levels 4, 8 and 16 hold their sampling offsets 1 - cos(pi / 2n).
    EXPECT_NEAR(table[96], 1.0 - std::cos(kPi / 8), 1e-16);
    EXPECT_NEAR(table[90], 1.0 - std::cos(kPi / 16), 1e-16);
    EXPECT_NEAR(table[80], 1.0 - std::cos(kPi / 32), 1e-16);
}

TEST(IntegratorWeightTable, EveryLevelIntegratesConstantsAndOrdersItsWeights)
{
    // Level n (top k, N = 2n intervals): c[0] + 2 (c[1] + ... + c[n-1]) + c[n] = 1, the rule's
    // value for f = 1 per unit length; the weights lie at k - 1 (c[0]), k - 2 (c[n]), then the
    // odd multiples of n/2, n/4, ..., 1. Checked against the weights computed from their
    // definition.
    std::vector<double> table(kTableSize, 0.0);
    Integrator::BuildWeightTable(100, table.data());
    const int tops[] = {100, 96, 90, 80};
    int n = 2;
    for (int top : tops) {
        SCOPED_TRACE(n);
        std::vector<double> c(static_cast<std::size_t>(n + 1));
        const double h = 1.0 / n;
        for (int m = 0; m <= n; ++m) {
            long double sum = h / 2.0;
            for (int j = 1; j <= n; ++j) {
                long double v = h / (1.0 - 4.0 * j * j);
                if (j == n)
                    v /= 2;
                sum += v * std::cos(static_cast<long double>(kPi) * j * m / n);
            }
            c[static_cast<std::size_t>(m)] = static_cast<double>(sum);
        }
        std::vector<int> order = {0, n};
        for (int m0 = n / 2; m0 >= 1; m0 /= 2)
            for (int m = m0; m <= n - m0; m += 2 * m0)
                order.push_back(m);
        double total = 0.0;
        for (std::size_t p = 0; p < order.size(); ++p) {
            const double weight = table[static_cast<std::size_t>(top) - 1 - p];
            EXPECT_NEAR(weight, c[static_cast<std::size_t>(order[p])], kRounding);
            total += (order[p] == 0 || order[p] == n) ? weight : 2 * weight;
        }
        EXPECT_NEAR(total, 1.0, kRounding);
        n *= 2;
    }
}

TEST(IntegratorWeightTable, ShortTablesGetNothing)
{
    std::vector<double> table(kTableSize, -1.0);
    Integrator::BuildWeightTable(5, table.data());
    for (double v : table)
        EXPECT_EQ(v, -1.0);
}

TEST(IntegratorWeightTable, SharedTableIsTheBuiltOne)
{
    std::vector<double> table(kTableSize, 0.0);
    Integrator::BuildWeightTable(100, table.data());
    const double* shared = Integrator::SharedWeights();
    for (int i = 63; i <= 100; ++i)
        EXPECT_EQ(shared[i], table[static_cast<std::size_t>(i)]) << i;
}

TEST(Integrator, IntegratorsDoNotShareTheirWorkArea)
{
    // One integration inside another's integrand: each integrator has its own sample sums.
    struct Outer : IntegratorFunction
    {
        double Value(double x, void*) override
        {
            CountingMonomial inner(2);
            Integrator integrator(&inner);
            double err = 0.0;
            return x * integrator.Integrate(nullptr, 0.0, 1.0, kAccuracy, &err); // x / 3
        }
    } outer;
    Integrator integrator(&outer);
    double err = 0.0;
    EXPECT_NEAR(integrator.Integrate(nullptr, 0.0, 1.0, kAccuracy, &err), 1.0 / 6.0, kRounding);
}

} // namespace
