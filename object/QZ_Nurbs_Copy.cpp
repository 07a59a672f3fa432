#include "QZ_Nurbs.h"

#include <algorithm>
#include <new>

namespace {
// Writes user points 0 … count − 1 of source into target, unchanged (object space). Both go
// through the host's accessors, so the index convention for fewer than four points applies on
// each side. Reading changes nothing in source.
void CopyPoints(const PreviewObject& source, PreviewObject& target, std::uint32_t count)
{
    auto& reader = const_cast<PreviewObject&>(source);
    for (std::uint32_t i = 0; i < count; ++i)
        target.SetGlobalPoint(static_cast<int>(i), reader.GetGlobalPoint(static_cast<int>(i)));
}
} // namespace

void QZ_Nurbs::CopyPreviewPolyline(const QZ_Nurbs& other)
{
    if (!other.m_previewPoints) {
        m_previewPoints.reset();
        return;
    }
    if (!m_previewPoints)
        m_previewPoints.reset(new (std::nothrow) Vec3d[kPreviewCount]);
    if (m_previewPoints)
        std::copy(other.m_previewPoints.get(), other.m_previewPoints.get() + kPreviewCount,
                  m_previewPoints.get());
}

// A curve of this object's own for the other's points (m_numPoints and m_closed already copied),
// or none where the other has none or memory is short for it.
void QZ_Nurbs::CopyCurve(const QZ_Nurbs& other)
{
    m_globalCurve.reset();
    if (!other.m_globalCurve)
        return;
    m_globalCurve.reset(NewGlobalCurve());
    if (!m_globalCurve)
        return;
    CopyPoints(other, *this, m_numPoints);
    if (!m_globalCurve->Rebuild())
        m_globalCurve.reset(); // short of memory, as when no curve could be made
}

// A copy holds its own curve, made for the other object's count and closed flag and built from
// its points, and no marker buffer (the next preview makes one). Without memory for the curve
// the copy has none.
QZ_Nurbs::QZ_Nurbs(const QZ_Nurbs& other)
    : PreviewObject(other), QZ_NurbsState(other), m_markerCount(0)
{
    CopyPreviewPolyline(other);
    CopyCurve(other);
}

QZ_Nurbs& QZ_Nurbs::operator=(const QZ_Nurbs& other)
{
    if (this == &other)
        return *this;
    PreviewObject::operator=(other);
    QZ_NurbsState::operator=(other);
    CopyPreviewPolyline(other);
    m_pointMarkers.reset();
    m_markerCount = 0;
    CopyCurve(other);
    return *this;
}

// The base makes the new object through the registered factory and carries over the name, the
// transform and the parameter values; the clone then gets a curve of its own with this object's
// points. It starts as a placed object with the preview data and caches of a new one.
Plugged* QZ_Nurbs::Clone(int a, int b)
{
    Plugged* made = PreviewObject::Clone(a, b);
    auto* clone = dynamic_cast<QZ_Nurbs*>(made);
    if (clone == nullptr) {
        delete made; // an object of another class is of no use to the caller
        return nullptr;
    }
    clone->m_storedVector = m_storedVector;
    clone->m_creating = false;
    clone->m_numPoints = m_numPoints;
    clone->m_closed = m_closed;
    if (m_globalCurve) {
        clone->m_globalCurve.reset(NewGlobalCurve());
        if (!clone->m_globalCurve) {
            delete clone; // a clone without its points would be a different object
            return nullptr;
        }
        CopyPoints(*this, *clone, m_numPoints);
        if (!clone->m_globalCurve->Rebuild()) {
            delete clone; // short of memory for the dense solve: the same refusal
            return nullptr;
        }
    }
    return clone;
}
