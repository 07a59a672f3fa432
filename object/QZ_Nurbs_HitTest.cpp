#include "QZ_Nurbs.h"

int QZ_Nurbs::FastHit(const Vec3d&, const Vec3d&, Vec3d&, int& pointIndex, int& insertIndex)
{
    pointIndex = -1;
    insertIndex = 0;
    return 0;
}

int QZ_Nurbs::QuickHit(const Vec3d&, const Vec3d&, Vec3d&) { return 0; }
