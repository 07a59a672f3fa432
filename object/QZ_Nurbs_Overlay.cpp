#include "QZ_Nurbs.h"

#include <GL/gl.h>

#include <cmath>

namespace {
// Offsets from the marker's pixel position, in pixels of the view (y runs down).
struct Offset
{
    double dx;
    double dy;
};

// The corner strokes of the insert and delete symbols, as segments. The last one is shorter on
// purpose: it leaves room for the small plus or minus sign centred at (9, 9).
constexpr Offset kCornerStrokes[] = {{-10, -10}, {-2, -2}, {10, -10}, {2, -2},
                                     {-10, 10},  {-2, 2},  {6, 6},    {2, 2}};
constexpr Offset kPlusSign[] = {{13, 9}, {5, 9}, {9, 13}, {9, 5}};
constexpr Offset kMinusSign[] = {{13, 9}, {5, 9}};
constexpr Offset kLargeSquare[] = {{-15, -15}, {15, -15}, {15, 15}, {-15, 15}};
constexpr Offset kSmallSquare[] = {{-8, -8}, {8, -8}, {8, 8}, {-8, 8}};
constexpr Offset kSphereTrapezoid[] = {{-20, -10}, {20, -10}, {10, 10}, {-10, 10}};
constexpr Offset kSphereVertical[] = {{0, -9}, {0, 10}};
constexpr Offset kPlainVertical[] = {{0, -14}, {0, 15}};
constexpr Offset kHorizontal[] = {{-14, 0}, {15, 0}};
constexpr Offset kRing[] = {{-12, 4}, {-4, 12}, {4, 12},   {12, 4},
                            {12, -4}, {4, -12}, {-4, -12}, {-12, -4}};

constexpr float kTranslucent = 0.25f; // alpha of the highlight shapes
constexpr int kRingsLevel = 2;        // UI level from which the point rings are shown

template <std::size_t N> void Vertices(double x, double y, const Offset (&offsets)[N])
{
    for (const Offset& o : offsets)
        glVertex2d(x + o.dx, y + o.dy);
}

template <std::size_t N>
void Lines(double x, double y, float r, float g, float b, const Offset (&offsets)[N])
{
    glColor3f(r, g, b);
    glBegin(GL_LINES);
    Vertices(x, y, offsets);
    glEnd();
}

template <std::size_t N>
void TranslucentQuad(double x, double y, float r, float g, float b, const Offset (&offsets)[N])
{
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(r, g, b, kTranslucent);
    glBegin(GL_QUADS);
    Vertices(x, y, offsets);
    glEnd();
}
} // namespace

// Drawn in the host's overlay coordinates: pixels of the view, (0, 0) top-left, y down. Only
// reads the editing state the mouse handler left. GL_BLEND and GL_LIGHTING are as they were on
// return, whatever was drawn; the blend function and current colour are left as set here.
void QZ_Nurbs::Draw2DUI(DrawingContext* context)
{
    if (context == nullptr || context->uiState.level <= 0)
        return;
    const bool lightingWasOn = glIsEnabled(GL_LIGHTING) == GL_TRUE;
    const bool blendWasOn = glIsEnabled(GL_BLEND) == GL_TRUE;
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);

    const double x = context->viewportWidth * m_markerScreenPos.x;
    const double y = context->viewportHeight * m_markerScreenPos.y;
    if (m_mouseOver && std::isfinite(x) && std::isfinite(y))
        DrawFeedbackMarker(x, y, context->uiState);
    const Camera* camera = globalCore.currentCamera;
    const VexaUIState& s = context->uiState;
    if (s.level >= kRingsLevel && s.modifiers.keyA && s.modifiers.keyB && m_globalCurve &&
        camera != nullptr)
        DrawPointRings(*context, *camera);

    if (blendWasOn)
        glEnable(GL_BLEND);
    else
        glDisable(GL_BLEND);
    if (lightingWasOn)
        glEnable(GL_LIGHTING);
}

// What a press would do at the hovered place (pixel x, y): insert (a plus), delete (a minus),
// or move (the move cursor, the sphere move's with keyA).
void QZ_Nurbs::DrawFeedbackMarker(double x, double y, const VexaUIState& s)
{
    const bool keyA = s.modifiers.keyA;
    const bool keyB = s.modifiers.keyB;
    const std::uint32_t n = m_numPoints;
    if (m_hitPoint == -1) {
        if (n < kMaxPoints && keyB) {
            Lines(x, y, 0.0f, 0.0f, 0.0f, kPlusSign);
            Lines(x, y, 0.0f, 1.0f, 0.0f, kCornerStrokes);
            TranslucentQuad(x, y, 1.0f, 1.0f, 0.0f, kLargeSquare);
        } else {
            TranslucentQuad(x, y, 1.0f, 1.0f, 0.0f, kSmallSquare);
        }
        return;
    }
    if (keyB && n > kMinPoints) {
        Lines(x, y, 0.0f, 0.0f, 0.0f, kMinusSign);
        Lines(x, y, 1.0f, 0.0f, 0.0f, kCornerStrokes);
        TranslucentQuad(x, y, 0.0f, 1.0f, 1.0f, kLargeSquare);
        return;
    }
    // The move cursor: black when the last sphere-drag step failed.
    glBegin(GL_LINES);
    if (m_dragFailed)
        glColor3f(0.0f, 0.0f, 0.0f);
    else if (keyA)
        glColor3f(1.0f, 0.0f, 0.0f);
    else
        glColor3f(0.0f, 0.0f, 1.0f);
    if (keyA)
        Vertices(x, y, kSphereVertical);
    else
        Vertices(x, y, kPlainVertical);
    if (!m_dragFailed)
        glColor3f(0.0f, 1.0f, 0.0f);
    Vertices(x, y, kHorizontal);
    glEnd();
    if (keyA)
        TranslucentQuad(x, y, 1.0f, 1.0f, 0.0f, kSphereTrapezoid);
    else
        TranslucentQuad(x, y, 1.0f, 1.0f, 0.0f, kLargeSquare);
}

// A ring at every user point; a point the camera cannot project (at or behind the eye plane)
// gets none.
void QZ_Nurbs::DrawPointRings(const DrawingContext& context, const Camera& camera)
{
    glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
    for (std::uint32_t i = 0; i < m_numPoints; ++i) {
        Vec2d screen;
        if (!camera.WorldToScreen(GetGlobalPoint(static_cast<int>(i)) * m_transform, screen))
            continue;
        const double px = context.viewportWidth * screen.x;
        const double py = context.viewportHeight * screen.y;
        if (!std::isfinite(px) || !std::isfinite(py))
            continue;
        glBegin(GL_LINE_LOOP);
        Vertices(px, py, kRing);
        glEnd();
    }
}
