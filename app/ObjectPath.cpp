/*
 * Evaluates the curve at a distance and converts point and tangent to world space; the bend is
 * discarded.
 */
#include "ObjectPath.h"

#include "ObjectAccess.h"

void ObjectPath::Sample(double s, Vec3d& point, Vec3d& tangent) const
{
    Vec3d p, d, bend;
    m_object.EvaluatePointAtMetricPosition(s, p, d, bend);
    point = ToWorld(m_object, p);
    tangent = DirectionToWorld(m_object, d);
}
