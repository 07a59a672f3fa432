#include "ViewerWindow.h"

#include "SceneRender.h"

#include <GLFW/glfw3.h>
#include <imgui.h>

#include <cmath>
#include <limits>

namespace {
constexpr int kPress = 0; // host mouse event kinds
constexpr int kRelease = 1;
constexpr int kMove = 3;
constexpr int kEditLevel = 2;            // UI level of the selected object: it edits with the mouse
constexpr double kOrbitPerPixel = 0.005; // radians per screen coordinate of cursor travel
constexpr double kZoomPerStep = 1.2;     // distance factor per wheel step
constexpr int kButtonCount = 3;          // left, right, middle

// Sphere around the world origin: the near intersection of a ray (unit direction) from outside.
bool RayOnPlanet(const Vec3d& origin, const Vec3d& direction, double radius, Vec3d& p)
{
    const double t0 = -direction.Dot(origin);
    const double excess = radius * radius - (origin + direction * t0).LengthSquared();
    if (excess < 0.0 || t0 < 0.0 || origin.LengthSquared() <= radius * radius)
        return false;
    p = origin + direction * (t0 - std::sqrt(excess));
    return true;
}
} // namespace

VexaUIState ViewerWindow::UIState(int level) const
{
    VexaUIState state;
    state.x = m_windowWidth > 0 ? m_cursorX / m_windowWidth : 0.0;
    state.y = m_windowHeight > 0 ? m_cursorY / m_windowHeight : 0.0;
    state.modifiers.keyA = m_shift;
    state.modifiers.keyB = m_ctrl;
    state.level = level;
    return state;
}

void ViewerWindow::SendToSelected(int kind)
{
    PreviewObject* object = m_document.SelectedObject();
    if (object == nullptr)
        return;
    VexaMouseEvent event;
    event.kind = kind;
    event.state = UIState(kEditLevel);
    object->HandleUIMouseEvent(event);
}

void ViewerWindow::OnCursor(double x, double y)
{
    if (m_scripted && !m_delivering)
        return;
    const double dx = x - m_cursorX;
    const double dy = y - m_cursorY;
    m_cursorX = x;
    m_cursorY = y;
    switch (m_drag) {
    case Drag::Orbit:
        m_orbit.Orbit(dx * kOrbitPerPixel, dy * kOrbitPerPixel);
        UpdateCamera();
        return;
    case Drag::Pan:
        if (m_windowWidth > 0 && m_windowHeight > 0)
            m_orbit.Pan(dx / m_windowWidth, dy / m_windowHeight,
                        static_cast<double>(m_windowWidth) / m_windowHeight);
        UpdateCamera();
        return;
    case Drag::Create: {
        Vec3d p;
        if (SurfaceUnderCursor(p) && m_creating < m_document.Objects().size()) {
            m_createLast = p;
            m_document.Objects()[m_creating]->MouseDrag(p, &globalCore.currentContext);
        }
        return;
    }
    case Drag::Edit:
        DragSelected();
        return;
    case Drag::None:
        break;
    }
    // Hover follows every move that the panel does not take.
    if (m_tool == Tool::Select && !ImGui::GetIO().WantCaptureMouse)
        HoverSelected();
}

bool ViewerWindow::SurfaceUnderCursor(Vec3d& p) const
{
    const VexaUIState s = UIState(0);
    Vec3d origin;
    Vec3d direction;
    m_camera.ScreenToRay(s.x, s.y, origin, direction);
    return RayOnPlanet(origin, direction, globalCore.PlanetRadius(), p);
}

void ViewerWindow::SelectUnderCursor()
{
    const VexaUIState s = UIState(0);
    Vec3d origin;
    Vec3d direction;
    m_camera.ScreenToRay(s.x, s.y, origin, direction);
    int nearest = EditDocument::kNoSelection;
    double nearestDistance = std::numeric_limits<double>::infinity();
    const std::vector<PreviewObject*>& objects = m_document.Objects();
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (static_cast<int>(i) == m_document.Selected())
            continue;
        Vec3d hit;
        if (objects[i]->QuickHit(origin, direction, hit) == 0 || !PointVisible(m_camera, hit))
            continue;
        const double distance = (hit - origin).Length();
        if (distance < nearestDistance) {
            nearestDistance = distance;
            nearest = static_cast<int>(i);
        }
    }
    if (nearest == EditDocument::kNoSelection)
        return;
    m_document.Select(nearest);
    HoverSelected(); // the new selection learns what lies under the cursor
}

void ViewerWindow::PressLeft()
{
    if (m_alt) {
        m_drag = Drag::Orbit;
        return;
    }
    if (m_tool == Tool::NewPath) {
        Vec3d p;
        if (!SurfaceUnderCursor(p)) {
            Report("a new path starts on the globe: press on the planet's surface");
            return;
        }
        std::string error;
        PreviewObject* made = m_document.CreateObject(error);
        if (made == nullptr) {
            Report("cannot make a new path: " + error);
            return;
        }
        m_creating = m_document.Objects().size() - 1;
        m_createLast = p;
        made->MouseDown(p, &globalCore.currentContext, Matrix::Identity());
        m_drag = Drag::Create;
        return;
    }
    const int selected = m_document.Selected();
    // A press over a part of the selected path that the view does not show is a press away
    // from it: the object never sees it.
    if (selected != EditDocument::kNoSelection && !HitHidden(*m_document.SelectedObject())) {
        m_document.BeginEdit(static_cast<std::size_t>(selected));
        VexaMouseEvent event;
        event.kind = kPress;
        event.state = UIState(kEditLevel);
        if (m_document.SelectedObject()->HandleUIMouseEvent(event)) {
            m_drag = Drag::Edit;
            m_seenCursorX = m_cursorX;
            m_seenCursorY = m_cursorY;
            return;
        }
        // A press away from the selected path: no drag; the press may have changed nothing, and
        // an insertion or deletion ends right here.
        m_document.EndEdit();
    }
    SelectUnderCursor();
}

void ViewerWindow::ReleaseLeft()
{
    const Drag drag = m_drag;
    m_drag = Drag::None;
    if (drag == Drag::Edit) {
        SendToSelected(kRelease);
        m_document.EndEdit();
        return;
    }
    if (drag != Drag::Create || m_creating >= m_document.Objects().size())
        return;
    PreviewObject* made = m_document.Objects()[m_creating];
    Vec3d p;
    if (SurfaceUnderCursor(p))
        m_createLast = p;
    made->MouseUp(m_createLast, &globalCore.currentContext);
    if (!made->Valid() || !(made->CurveLength() > 0.0)) {
        m_document.DiscardObject(m_creating);
        Report("no path made: drag across the globe from the path's start to its end");
        return;
    }
    m_document.AddedObject(m_creating);
    m_tool = Tool::Select;
    m_status = "new path \"" + made->Name() + "\"";
}

void ViewerWindow::OnButton(int button, int action, int mods)
{
    if (m_scripted && !m_delivering)
        return;
    if (button >= 0 && button < kButtonCount)
        m_buttons[button] = action == GLFW_PRESS;
    m_shift = (mods & GLFW_MOD_SHIFT) != 0;
    m_ctrl = (mods & GLFW_MOD_CONTROL) != 0;
    m_alt = (mods & GLFW_MOD_ALT) != 0;
    if (action == GLFW_PRESS) {
        if (m_drag != Drag::None || ImGui::GetIO().WantCaptureMouse || m_question != Question::None)
            return;
        if (button == GLFW_MOUSE_BUTTON_LEFT)
            PressLeft();
        else if (button == GLFW_MOUSE_BUTTON_MIDDLE)
            m_drag = m_shift ? Drag::Pan : Drag::Orbit;
        return;
    }
    if (button == GLFW_MOUSE_BUTTON_LEFT && m_drag != Drag::Pan)
        ReleaseLeft();
    else if (button == GLFW_MOUSE_BUTTON_MIDDLE && (m_drag == Drag::Orbit || m_drag == Drag::Pan))
        m_drag = Drag::None;
}

void ViewerWindow::OnScroll(double steps)
{
    if (m_scripted && !m_delivering)
        return;
    if (ImGui::GetIO().WantCaptureMouse || m_drag != Drag::None)
        return;
    const VexaUIState s = UIState(0);
    m_orbit.ZoomToward(s.x, s.y, std::pow(kZoomPerStep, steps), m_camera);
    UpdateCamera();
}

void ViewerWindow::OnKey(int key, int action, int mods)
{
    if (m_scripted && !m_delivering)
        return;
    const bool down = action != GLFW_RELEASE;
    // The modifiers follow the keys themselves: GLFW's mods lag behind by one event.
    if (key == GLFW_KEY_LEFT_SHIFT || key == GLFW_KEY_RIGHT_SHIFT)
        m_shift = down;
    else if (key == GLFW_KEY_LEFT_CONTROL || key == GLFW_KEY_RIGHT_CONTROL)
        m_ctrl = down;
    else if (key == GLFW_KEY_LEFT_ALT || key == GLFW_KEY_RIGHT_ALT)
        m_alt = down;
    else if (action == GLFW_PRESS && !ImGui::GetIO().WantTextInput &&
             m_question == Question::None && !m_askOpenName && !m_askSaveName)
        Shortcut(key, (mods & GLFW_MOD_SHIFT) != 0);
}

void ViewerWindow::Shortcut(int key, bool shift)
{
    if (m_ctrl) {
        if (key == GLFW_KEY_Z && !shift)
            Undo();
        else if ((key == GLFW_KEY_Z && shift) || key == GLFW_KEY_Y)
            Redo();
        else if (key == GLFW_KEY_S && !shift)
            SaveCurrent();
        else if (key == GLFW_KEY_S)
            AskSaveAs();
        else if (key == GLFW_KEY_O)
            AskOpen();
        else if (key == GLFW_KEY_Q)
            OnClose();
        return;
    }
    if (m_drag != Drag::None)
        return;
    switch (key) {
    case GLFW_KEY_N:
        m_tool = m_tool == Tool::NewPath ? Tool::Select : Tool::NewPath;
        break;
    case GLFW_KEY_ESCAPE:
        m_tool = Tool::Select;
        break;
    case GLFW_KEY_F:
        FrameAll();
        break;
    case GLFW_KEY_PERIOD:
        FrameSelected();
        break;
    case GLFW_KEY_V:
        m_textured = !m_textured;
        break;
    case GLFW_KEY_DELETE:
        if (m_document.SelectedObject() != nullptr)
            m_document.Delete(static_cast<std::size_t>(m_document.Selected()));
        break;
    default:
        break;
    }
}

void ViewerWindow::Undo()
{
    std::string error;
    if (m_drag != Drag::None)
        return;
    if (!m_document.CanUndo()) {
        m_status = "nothing to undo";
        return;
    }
    if (!m_document.Undo(error))
        Report("undo failed: " + error);
}

void ViewerWindow::Redo()
{
    std::string error;
    if (m_drag != Drag::None)
        return;
    if (!m_document.CanRedo()) {
        m_status = "nothing to redo";
        return;
    }
    if (!m_document.Redo(error))
        Report("redo failed: " + error);
}

void ViewerWindow::SaveCurrent()
{
    if (m_document.Path().empty())
        AskSaveAs();
    else
        SaveAs(m_document.Path());
}
