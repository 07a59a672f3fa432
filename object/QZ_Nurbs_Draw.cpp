#include "QZ_Nurbs.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kMarkerVertices = QZ_Nurbs::kMarkerVertices;
constexpr int kTip = kMarkerVertices - 1; // the last of a marker's vertices

bool Finite(const Vec3d& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Nothing non-finite is handed to OpenGL: a colour component that is not finite becomes 0.
void SetColour(const Color& colour)
{
    const double rgb[3] = {std::isfinite(colour.r) ? colour.r : 0.0,
                           std::isfinite(colour.g) ? colour.g : 0.0,
                           std::isfinite(colour.b) ? colour.b : 0.0};
    glColor3dv(rgb);
}

void Vertex(const Vec3d& v)
{
    glVertex3d(v.x, v.y, v.z);
}

// The curve polyline in index order; a sample that is not finite is left out.
void DrawPolyline(const Vec3d* points, int count)
{
    glBegin(GL_LINE_STRIP);
    for (int i = 0; i < count; ++i)
        if (Finite(points[i]))
            Vertex(points[i]);
    glEnd();
}

bool MarkerFinite(const Vec3d* marker)
{
    for (int k = 0; k < kMarkerVertices; ++k)
        if (!Finite(marker[k]))
            return false;
    return true;
}

// The base outline and the four edges to the tip; with filled, the base as a quad first.
void DrawMarker(const Vec3d* marker, bool filled)
{
    if (filled) {
        glBegin(GL_QUADS);
        for (int k = 0; k < kTip; ++k)
            Vertex(marker[k]);
        glEnd();
    }
    glBegin(GL_LINE_LOOP);
    for (int k = 0; k < kTip; ++k)
        Vertex(marker[k]);
    glEnd();
    glBegin(GL_LINES);
    for (int k = 0; k < kTip; ++k) {
        Vertex(marker[k]);
        Vertex(marker[kTip]);
    }
    glEnd();
}
} // namespace

void QZ_Nurbs::WireDraw(DrawingContext* context)
{
    PreviewObject::DoDefaultWireDraw(context);
}
void QZ_Nurbs::ShadeDraw(DrawingContext* context)
{
    PreviewObject::DoDefaultShadeDraw(context);
}
void QZ_Nurbs::TextureDraw(DrawingContext* context)
{
    ShadeDraw(context);
}

// The wire-frame view: hollow markers, point 0's in the curve colour (it shows where the path
// starts). Markers only for the points the marker buffer was built for: points added since the
// last preview have no marker data yet.
void QZ_Nurbs::OnDefaultWireDraw(DrawingContext*)
{
    if (globalCore.drawingSuppressed != 0 || m_creating)
        return;
    const std::uint32_t n = m_numPoints;
    if (n == 0)
        return;
    SetColour(m_curveColor);
    DrawPolyline(PreviewPolyline(), kPreviewCount);

    const std::uint32_t markers = m_pointMarkers ? std::min(n, m_markerCount) : 0;
    for (std::uint32_t i = 0; i < markers; ++i) {
        const Vec3d* marker = &m_pointMarkers[static_cast<std::size_t>(i) * kMarkerVertices];
        if (!MarkerFinite(marker))
            continue;
        SetColour(i == 0 ? m_curveColor : m_pointsColor);
        DrawMarker(marker, false);
    }
}

// The textured view: filled marker bases, the selected range ("Select Range Low" to "Select
// Range High", signed, ends included) in the curve colour. Lighting stays off on return.
void QZ_Nurbs::OnDefaultTextureDraw(DrawingContext*)
{
    if (globalCore.drawingSuppressed != 0 || m_creating)
        return;
    glDisable(GL_LIGHTING);
    const std::uint32_t n = m_numPoints;
    if (n == 0)
        return;
    SetColour(m_curveColor);
    DrawPolyline(PreviewPolyline(), kPreviewCount);

    const Param* low = GetParam(kSelectLowParam);
    const Param* high = GetParam(kSelectHighParam);
    const std::uint32_t markers = m_pointMarkers ? std::min(n, m_markerCount) : 0;
    for (std::uint32_t i = 0; i < markers; ++i) {
        const Vec3d* marker = &m_pointMarkers[static_cast<std::size_t>(i) * kMarkerVertices];
        if (!MarkerFinite(marker))
            continue;
        const int index = static_cast<int>(i);
        const bool highlighted =
            low != nullptr && high != nullptr && low->GetInt() <= index && index <= high->GetInt();
        SetColour(highlighted ? m_curveColor : m_pointsColor);
        DrawMarker(marker, true);
    }
}
