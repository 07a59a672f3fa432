#include "QZ_Nurbs.h"

// Moving and rotating change only the host's transform: the points stay in object space and
// follow in world space.
void QZ_Nurbs::Translate(Vec3d v, Matrix* start, Matrix* startInverse)
{
    Object::Translate(v, start, startInverse);
}

// Deliberate: the object does not let itself be scaled.
void QZ_Nurbs::Scale(Vec3d, Matrix*, Matrix*) {}

void QZ_Nurbs::Rotate(Vec3d axis, double angle, Matrix* start, Matrix* startInverse)
{
    Object::Rotate(axis, angle, start, startInverse);
}

void QZ_Nurbs::SetUnitScale()
{
    Object::SetUnitScale();
}
void QZ_Nurbs::TransformEnd()
{
    Object::TransformEnd();
}

// The box of the preview polyline in object space, as fresh as the last preview preparation:
// before the first one it is the single point (0, 0, 0). The markers are not included.
BBox3d QZ_Nurbs::PrimBoundBox(FunContext*)
{
    const Vec3d* polyline = PreviewPolyline();
    BBox3d box(polyline[0], polyline[0]);
    for (int i = 0; i < kPreviewCount; ++i)
        box.Include(polyline[i]);
    return box;
}
