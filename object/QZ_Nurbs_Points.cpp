#include "QZ_Nurbs.h"

#include <new>

SP_NurbsCurve* QZ_Nurbs::NewGlobalCurve()
{
    return new (std::nothrow) SP_NurbsCurve(3, m_numPoints >= 4u ? m_numPoints : 4u, m_closed);
}

void QZ_Nurbs::SetGlobalPoint(int, const Vec3d&) {}
Vec3d QZ_Nurbs::GetGlobalPoint(int) { return Vec3d(); }
void QZ_Nurbs::GetGlobalPointInfo(int, GlobalPointInfo&) {}
void QZ_Nurbs::AddNewPoint(const Vec3d&) {}
void QZ_Nurbs::DeleteActivePoint() {}
void QZ_Nurbs::FlipDirection() {}
