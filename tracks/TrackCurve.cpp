#include "TrackCurve.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace {
constexpr std::size_t kMinRecords = 4; // the object's smallest curve
constexpr std::size_t kMaxPoints = 64; // the object's largest row
constexpr int kOrder = 3;              // quadratic
} // namespace

bool TrackCurve::Build(const std::vector<Vec3d>& points, bool closed)
{
    if (points.empty() || points.size() > kMaxPoints)
        return false;
    const std::size_t n = points.size();
    const std::size_t records = std::max(n, kMinRecords);
    std::unique_ptr<SP_NurbsCurve> curve(
        new (std::nothrow) SP_NurbsCurve(kOrder, static_cast<unsigned>(records), closed));
    if (!curve)
        return false;
    if (n >= kMinRecords) {
        for (std::size_t i = 0; i < n; ++i)
            curve->SetPoint(static_cast<int>(i), points[i]);
    } else if (n == 1) {
        for (std::size_t r = 0; r < kMinRecords; ++r)
            curve->SetPoint(static_cast<int>(r), points[0]);
    } else {
        // Point i is record i + 1; record 0 repeats the first point and record n + 1 the last.
        curve->SetPoint(0, points.front());
        curve->SetPoint(static_cast<int>(n) + 1, points.back());
        for (std::size_t i = 0; i < n; ++i)
            curve->SetPoint(static_cast<int>(i) + 1, points[i]);
    }
    curve->Rebuild();
    m_curve = std::move(curve);
    return true;
}

double CurveDistance::Distance(const Vec3d& p, double* parameter) const
{
    double t = 0.0;
    Vec3d q;
    if (!m_curve.NearestPoint(p, t, q))
        return std::numeric_limits<double>::infinity();
    if (parameter != nullptr)
        *parameter = t;
    return (q - p).Length();
}

double CurveDistance::Largest(const std::vector<Vec3d>& points) const
{
    double largest = 0.0;
    for (const Vec3d& p : points)
        largest = std::max(largest, Distance(p));
    return largest;
}
