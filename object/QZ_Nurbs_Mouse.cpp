#include "QZ_Nurbs.h"

namespace {
constexpr int kHandled = 1;
}

int QZ_Nurbs::MouseDown(Vec3d position, FunContext*, const Matrix& transform)
{
    m_storedVector = Vec3d(0.0, 0.0, 0.0);
    m_transform = transform;
    m_inverseTransform = transform;
    m_inverseTransform.Invert();
    m_createStart = position;
    return kHandled;
}

int QZ_Nurbs::MouseDrag(Vec3d, FunContext*) { return kHandled; }

int QZ_Nurbs::MouseUp(Vec3d position, FunContext*)
{
    m_createEnd = position;
    Object::Translate((m_createStart + position) * 0.5, nullptr, nullptr);
    m_createStart *= m_inverseTransform;
    m_createEnd *= m_inverseTransform;
    m_creating = false;
    Update(-1, &globalCore.currentContext);
    return kHandled;
}

bool QZ_Nurbs::HandleUIMouseEvent(VexaMouseEvent) { return false; }
