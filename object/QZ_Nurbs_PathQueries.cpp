#include "QZ_Nurbs.h"

double QZ_Nurbs::CurveLength(double, double) const { return 0.0; }
double QZ_Nurbs::CurveLength() const { return 0.0; }
bool QZ_Nurbs::Valid() { return false; }
bool QZ_Nurbs::EvaluatePoint(double, Vec3d&, Vec3d&, Vec3d&) const { return false; }
double QZ_Nurbs::EvaluatePointAtMetricPosition(double, Vec3d&, Vec3d&, Vec3d&) const
{
    return 0.0;
}
bool QZ_Nurbs::GetClosestPoint(const Vec3d&, Vec3d&, double&, double, double, double) const
{
    return false;
}
bool QZ_Nurbs::GetClosestPoint(const Vec3d&, Vec3d&, double&) const { return false; }
