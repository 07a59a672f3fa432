#include "QZ_Nurbs.h"

QZ_Nurbs::QZ_Nurbs(const QZ_Nurbs& other) : PreviewObject(other) {}
QZ_Nurbs& QZ_Nurbs::operator=(const QZ_Nurbs& other)
{
    PreviewObject::operator=(other);
    return *this;
}
Plugged* QZ_Nurbs::Clone(int a, int b) { return PreviewObject::Clone(a, b); }
