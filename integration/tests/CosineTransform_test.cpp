#include "Integrator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRounding = 1e-14; // relative to the sum of |a[j]|: a few roundings per term

// y[k] = sum_j a[j] cos(pi j k / n), summed directly in long double.
std::vector<double> DirectTransform(const std::vector<double>& a, int n)
{
    std::vector<double> y(static_cast<std::size_t>(n + 1));
    for (int k = 0; k <= n; ++k) {
        long double sum = 0.0L;
        for (int j = 0; j <= n; ++j)
            sum += static_cast<long double>(a[static_cast<std::size_t>(j)]) *
                   std::cos(static_cast<long double>(kPi) * j * k / n);
        y[static_cast<std::size_t>(k)] = static_cast<double>(sum);
    }
    return y;
}

TEST(CosineTransform, MatchesTheDefiningSumsForEveryPowerOfTwo)
{
    for (int n : {1, 2, 4, 8, 16, 32, 64, 256}) {
        SCOPED_TRACE(n);
        std::vector<double> a(static_cast<std::size_t>(n + 1));
        double size = 0.0;
        for (int j = 0; j <= n; ++j) {
            a[static_cast<std::size_t>(j)] = std::sin(1.7 * j + 0.3) + 0.25 * j;
            size += std::fabs(a[static_cast<std::size_t>(j)]);
        }
        const std::vector<double> expected = DirectTransform(a, n);
        Integrator::CosineTransform(n, std::cos(kPi / n), std::sin(kPi / n), a.data());
        for (int k = 0; k <= n; ++k)
            EXPECT_NEAR(a[static_cast<std::size_t>(k)], expected[static_cast<std::size_t>(k)],
                        kRounding * size)
                << "k = " << k;
    }
}

// Only powers of two are defined: other sizes leave the values as they were.
TEST(CosineTransform, LeavesOtherSizesUnchanged)
{
    for (int n : {0, -2, 3, 6, 12}) {
        SCOPED_TRACE(n);
        std::vector<double> a = {0.5, -1.25, 2.0, 3.5,   -0.75, 1.0, 0.25,
                                 4.0, -2.5,  1.5, 0.125, -3.0,  2.25};
        const std::vector<double> before = a;
        Integrator::CosineTransform(n, 0.5, 0.5, a.data());
        EXPECT_EQ(a, before);
    }
}

TEST(CosineTransform, GivesTheTwoIntervalWeightsByHand)
{
    // v = (h/2, h/(1-4), h/(1-16)/2) with h = 1/2: c[0] = 1/15, c[1] = 4/15, c[2] = 2/5.
    double a[3] = {0.25, -1.0 / 6.0, -1.0 / 60.0};
    Integrator::CosineTransform(2, 0.0, 1.0, a);
    EXPECT_NEAR(a[0], 1.0 / 15.0, 1e-16);
    EXPECT_NEAR(a[1], 4.0 / 15.0, 1e-16);
    EXPECT_NEAR(a[2], 2.0 / 5.0, 1e-16);
}

} // namespace
