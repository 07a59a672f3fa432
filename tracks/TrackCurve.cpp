/*
 * Builds a curve through a row of points and measures how far positions lie from it.
 */
#include "TrackCurve.h"

#include "PathCurve.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace {
constexpr std::size_t kMaxPoints = 64; // the object's largest row
} // namespace

bool TrackCurve::Build(const std::vector<Vec3d>& points, bool closed)
{
    if (points.empty() || points.size() > kMaxPoints)
        return false;
    std::unique_ptr<SP_NurbsCurve> curve = BuildPathCurve(points, closed);
    if (!curve)
        return false;
    // This destroys the previous curve, so a CurveDistance made from it must not be used after a
    // successful Build.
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
    // Starting at 0 gives 0 for an empty row; one position without a nearest point makes the
    // result infinity.
    double largest = 0.0;
    for (const Vec3d& p : points)
        largest = std::max(largest, Distance(p));
    return largest;
}
