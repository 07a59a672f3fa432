#include "QZ_Nurbs.h"

void QZ_Nurbs::Translate(Vec3d v, Matrix* start, Matrix* startInverse)
{
    Object::Translate(v, start, startInverse);
}

void QZ_Nurbs::Scale(Vec3d, Matrix*, Matrix*) {}

void QZ_Nurbs::Rotate(Vec3d axis, double angle, Matrix* start, Matrix* startInverse)
{
    Object::Rotate(axis, angle, start, startInverse);
}

void QZ_Nurbs::SetUnitScale() { Object::SetUnitScale(); }
void QZ_Nurbs::TransformEnd() { Object::TransformEnd(); }

BBox3d QZ_Nurbs::PrimBoundBox(FunContext*)
{
    BBox3d box(m_previewPoints[0], m_previewPoints[0]);
    for (const Vec3d& p : m_previewPoints)
        box.Include(p);
    return box;
}
