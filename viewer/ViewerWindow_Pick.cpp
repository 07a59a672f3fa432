#include "ViewerWindow.h"

#include "ObjectAccess.h"
#include "SceneRender.h"

namespace {
constexpr int kMove = 3;      // host mouse event kind
constexpr int kEditLevel = 2; // UI level of the selected object: it edits with the mouse
} // namespace

// The object answers for the nearest thing to the cursor ray, wherever it lies on the ray; the
// window only lets it see what the view shows.
bool ViewerWindow::HitHidden(PreviewObject& object) const
{
    const VexaUIState s = UIState(0);
    Vec3d origin;
    Vec3d direction;
    m_camera.ScreenToRay(s.x, s.y, origin, direction);
    Vec3d hit;
    return object.QuickHit(origin, direction, hit) != 0 && !PointVisible(m_camera, hit);
}

void ViewerWindow::HoverSelected()
{
    PreviewObject* object = m_document.SelectedObject();
    if (object == nullptr)
        return;
    VexaMouseEvent event;
    event.kind = kMove;
    event.state = UIState(kEditLevel);
    if (!HitHidden(*object)) {
        object->HandleUIMouseEvent(event);
        return;
    }
    // Behind the planet or the eye: a hover test without a camera finds nothing, so the hidden
    // point shows no mark and a press there grabs nothing.
    CurrentCameraScope none(nullptr);
    object->HandleUIMouseEvent(event);
}

// A step that would put a point where the view does not show it (behind the planet, across its
// limb, or behind the eye) is replaced by the step at the last cursor position where it was
// seen: the object's drag is a function of the cursor, so that position puts the point back.
void ViewerWindow::DragSelected()
{
    PreviewObject* object = m_document.SelectedObject();
    if (object == nullptr)
        return;
    VexaMouseEvent event;
    event.kind = kMove;
    event.state = UIState(kEditLevel);
    const std::vector<Vec3d> before = WorldPoints(*object);
    object->HandleUIMouseEvent(event);
    const std::vector<Vec3d> after = WorldPoints(*object);
    bool hidden = false;
    for (std::size_t i = 0; i < after.size() && i < before.size(); ++i) {
        const Vec3d moved = after[i] - before[i];
        if (moved.LengthSquared() > 0.0 && !PointVisible(m_camera, after[i]))
            hidden = true;
    }
    if (!hidden) {
        m_seenCursorX = m_cursorX;
        m_seenCursorY = m_cursorY;
        return;
    }
    const double x = m_cursorX;
    const double y = m_cursorY;
    m_cursorX = m_seenCursorX;
    m_cursorY = m_seenCursorY;
    event.state = UIState(kEditLevel);
    object->HandleUIMouseEvent(event);
    m_cursorX = x;
    m_cursorY = y;
}
