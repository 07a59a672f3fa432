/*
 * Finds the minimum of a distance over a curve by a dense scan and local refinement, and measures
 * the curve's size from a scan of its own. Both evaluate the curve through Exact at parameters
 * from 0 to 1. The scan only has to land near a dip; golden-section search then closes in on it.
 */
#include "BruteForce.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace bench {
namespace {
constexpr int kScanPerSpan = 96;
constexpr int kGoldenSteps = 90;        // narrow a bracket of two scan steps below 1e-18
constexpr int kSizeSamples = 4096;      // samples of the curve for its box
constexpr std::size_t kMostMinima = 48; // scan minima refined, nearest first

Vec3d Exact(const SP_NurbsCurve& curve, double t)
{
    Vec3d p;
    Vec3d d1;
    curve.EvaluateD1(t, p, d1, 0, nullptr);
    return p;
}
} // namespace

double BruteForceMinimum(const SP_NurbsCurve& curve, const Distance& distance)
{
    // The scan grows with the curve: 10 vertices at degree 3 give 7 * 96 = 672 steps, so 673
    // samples.
    const int count = kScanPerSpan * std::max(1, curve.VertexCount() - curve.Degree());
    std::vector<double> d(static_cast<std::size_t>(count + 1));
    const auto at = [count](int i) { return static_cast<double>(i) / count; };
    for (int i = 0; i <= count; ++i)
        d[static_cast<std::size_t>(i)] = distance(Exact(curve, at(i)));
    std::vector<std::pair<double, int>> minima;
    for (int i = 0; i <= count; ++i) {
        const double here = d[static_cast<std::size_t>(i)];
        // Ends need only one neighbour and ties pass, so the lowest sample is listed and minima is
        // not left empty.
        if ((i == 0 || here <= d[static_cast<std::size_t>(i - 1)]) &&
            (i == count || here <= d[static_cast<std::size_t>(i + 1)]))
            minima.push_back({here, i});
    }
    std::sort(minima.begin(), minima.end());
    if (minima.size() > kMostMinima)
        minima.resize(kMostMinima);
    const double golden = 0.5 * (std::sqrt(5.0) - 1.0);
    double best = minima.front().first;
    for (const auto& m : minima) {
        double a = at(std::max(0, m.second - 1));
        double b = at(std::min(count, m.second + 1));
        for (int k = 0; k < kGoldenSteps; ++k) {
            const double c = b - golden * (b - a);
            const double e = a + golden * (b - a);
            const double fc = distance(Exact(curve, c));
            const double fe = distance(Exact(curve, e));
            // Each probe counts, so the result never exceeds the lowest scan sample, even if a
            // bracket holds several dips.
            best = std::min(best, std::min(fc, fe));
            if (fc < fe)
                b = e;
            else
                a = c;
        }
    }
    return best;
}

double ExactCurveSize(const SP_NurbsCurve& curve)
{
    // Starting at a curve point keeps the origin from stretching the box.
    Vec3d low = Exact(curve, 0.0);
    Vec3d high = low;
    for (int i = 1; i <= kSizeSamples; ++i) {
        const Vec3d p = Exact(curve, static_cast<double>(i) / kSizeSamples);
        low = Vec3d(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
        high = Vec3d(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
    }
    return (high - low).Length();
}

} // namespace bench
