/*
 * Finds the smallest distance to a curve, and the curve's box, by evaluating the curve directly at
 * many parameters. ExactCurvePoint supplies the positions; BruteForceMinimum scans with it,
 * collects the local minima of the scan and narrows a bracket around those it keeps. Nothing is
 * stored between calls.
 */
#include "NearestBruteForce.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {
constexpr int kScanPerSpan = 96;       // brute-force scan samples per knot span
constexpr int kGoldenSteps = 90;       // narrow a bracket of up to 2 / kScanPerSpan below 1e-18
constexpr int kMostRefinedMinima = 48; // scan minima refined, nearest first
constexpr int kBoxSamples = 4096;      // steps of the scan for the curve's box
} // namespace

Vec3d ExactCurvePoint(const SP_NurbsCurve& curve, double t)
{
    Vec3d p;
    Vec3d d1;
    curve.EvaluateD1(t, p, d1, 0, nullptr);
    return p;
}

double BruteForceMinimum(const SP_NurbsCurve& curve, const CurveDistanceFunction& distance,
                         double tmin, double tmax)
{
    const int spans = std::max(1, curve.VertexCount() - curve.Degree());
    const int count = kScanPerSpan * spans;
    std::vector<double> d(static_cast<std::size_t>(count + 1));
    const auto at = [&](int i) { return tmin + (tmax - tmin) * i / count; };
    for (int i = 0; i <= count; ++i)
        d[static_cast<std::size_t>(i)] = distance(ExactCurvePoint(curve, at(i)));
    if (!(tmax > tmin))
        return d[0];
    std::vector<std::pair<double, int>> minima;
    for (int i = 0; i <= count; ++i) {
        // Ties count on both sides, so a flat run yields each of its samples. Barring NaN, the
        // scan's smallest value qualifies, so minima is not empty when front() is read.
        const double here = d[static_cast<std::size_t>(i)];
        if ((i == 0 || here <= d[static_cast<std::size_t>(i - 1)]) &&
            (i == count || here <= d[static_cast<std::size_t>(i + 1)]))
            minima.push_back({here, i});
    }
    std::sort(minima.begin(), minima.end());
    if (minima.size() > static_cast<std::size_t>(kMostRefinedMinima))
        minima.resize(kMostRefinedMinima);
    const double golden = 0.5 * (std::sqrt(5.0) - 1.0);
    double best = minima.front().first;
    for (const auto& m : minima) {
        double a = at(std::max(0, m.second - 1));
        double b = at(std::min(count, m.second + 1));
        // c and e divide [a, b] at 0.382 and 0.618. Golden squared is 1 - golden, so an old inner
        // point is reused: from [0, 1], cutting at 0.618 makes 0.382 the new e, and only c = 0.236
        // is evaluated.
        double c = b - golden * (b - a);
        double e = a + golden * (b - a);
        double fc = distance(ExactCurvePoint(curve, c));
        double fe = distance(ExactCurvePoint(curve, e));
        for (int k = 0; k < kGoldenSteps && b - a > 0.0; ++k) {
            if (fc < fe) {
                b = e;
                e = c;
                fe = fc;
                c = b - golden * (b - a);
                fc = distance(ExactCurvePoint(curve, c));
            } else {
                a = c;
                c = e;
                fc = fe;
                e = a + golden * (b - a);
                fe = distance(ExactCurvePoint(curve, e));
            }
            // A bracket may hold more than one dip, so the best value seen counts, not the last
            // one.
            best = std::min(best, std::min(fc, fe));
        }
    }
    return best;
}

void ExactCurveBox(const SP_NurbsCurve& curve, Vec3d& low, Vec3d& high)
{
    low = ExactCurvePoint(curve, 0.0);
    high = low;
    for (int i = 1; i <= kBoxSamples; ++i) {
        // Dividing by 4096, a power of two, is exact, so the last step is t = 1 itself. Between
        // samples the curve can bulge slightly past this box.
        const Vec3d p = ExactCurvePoint(curve, static_cast<double>(i) / kBoxSamples);
        low = Vec3d(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
        high = Vec3d(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
    }
}
