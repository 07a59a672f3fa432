#include "QZ_Nurbs.h"

#include <cmath>

namespace {
constexpr double kDefaultMaxDistance = 100000.0; // scene units from the search line
// Relative to the size of the coordinates involved: a smaller offset between p and its doubled
// image is rounding of the transforms, not a direction.
constexpr double kDirectionTolerance = 1e-12;

// Direction of the search line through p (object space): from the image of the world origin
// towards p, found as the transform's image of p doubled and mapped back. False where the line
// has no direction (p at the image of the world origin, to rounding) or the coordinates have no
// value.
bool SearchDirection(const Vec3d& p, const Matrix& transform, const Matrix& inverse, Vec3d& dir)
{
    Vec3d q = p * transform;
    q = q * 2.0;
    q *= inverse;
    const Vec3d offset = q - p;
    const double length = offset.Length();
    const double scale = p.Length() + q.Length();
    if (!(length > kDirectionTolerance * scale) || !std::isfinite(length))
        return false;
    dir = offset / length;
    return true;
}
} // namespace

// Lengths are measured from parameter 0 in scene units; b < a gives a negative length.
double QZ_Nurbs::CurveLength(double a, double b) const
{
    if (!m_globalCurve)
        return 0.0;
    const double lengthToB = m_globalCurve->LengthAt(b);
    const double lengthToA = m_globalCurve->LengthAt(a);
    return lengthToB - lengthToA;
}

double QZ_Nurbs::CurveLength() const
{
    if (!m_globalCurve)
        return 0.0;
    return m_globalCurve->LengthAt(kCurveEnd);
}

bool QZ_Nurbs::Valid()
{
    return m_globalCurve && m_globalCurve->Dimension() != 0;
}

// Point, first derivative (scene units per unit t) and bend at t, interpolated from the tables.
bool QZ_Nurbs::EvaluatePoint(double t, Vec3d& point, Vec3d& tangent, Vec3d& bend) const
{
    if (!m_globalCurve)
        return false;
    point = m_globalCurve->SampleAt(t, tangent, bend);
    return true;
}

// s is a distance from the curve's start in scene units; the result is a curve parameter.
double QZ_Nurbs::EvaluatePointAtMetricPosition(double s, Vec3d& point, Vec3d& tangent,
                                               Vec3d& bend) const
{
    if (!m_globalCurve)
        return 0.0;
    return m_globalCurve->ParameterAtLength(s, point, tangent, bend);
}

// p is compared with the curve in object space, without transforming it; the searched line
// runs through p and the image of the world origin. The range may be given in either order.
bool QZ_Nurbs::GetClosestPoint(const Vec3d& p, Vec3d& closest, double& t, double maxDistance,
                               double rangeStart, double rangeEnd) const
{
    const ParamInterval range(rangeStart, rangeEnd);
    if (!m_globalCurve)
        return false;
    Vec3d dir;
    if (!SearchDirection(p, m_transform, m_inverseTransform, dir))
        return false;
    return m_globalCurve->ClosestPoint(&p, &dir, &t, &closest, maxDistance, &range);
}

bool QZ_Nurbs::GetClosestPoint(const Vec3d& p, Vec3d& closest, double& t) const
{
    if (!m_globalCurve)
        return false;
    Vec3d dir;
    if (!SearchDirection(p, m_transform, m_inverseTransform, dir))
        return false;
    return m_globalCurve->ClosestPoint(&p, &dir, &t, &closest, kDefaultMaxDistance, nullptr);
}
