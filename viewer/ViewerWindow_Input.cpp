#include "ViewerWindow.h"

#include "ObjectAccess.h"
#include "SceneRender.h"
#include "SelectRange.h"

#include <GLFW/glfw3.h>
#include <imgui.h>

#include <algorithm>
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
constexpr std::size_t kFewestPoints = 4; // a path's point count stays within these
constexpr std::size_t kMostPoints = 64;

// Sphere around the world origin: the near intersection of a ray (unit direction) from outside.
bool RayOnPlanet(const Vec3d& origin, const Vec3d& direction, double radius, Vec3d& p)
{
    // t0 is the distance along the ray to the point closest to the centre, and excess is the
    // squared half-length of the chord there. With radius 1, origin (3, 0, 0) and direction (-1,
    // 0, 0), t0 is 3 and excess is 1, so the hit lies at distance 3 - 1 = 2, at (1, 0, 0).
    const double t0 = -direction.Dot(origin);
    const double excess = radius * radius - (origin + direction * t0).LengthSquared();
    // No hit when the ray passes beside the sphere, when the sphere lies behind the origin, or
    // when the origin is on or inside it; p is then left untouched.
    if (excess < 0.0 || t0 < 0.0 || origin.LengthSquared() <= radius * radius)
        return false;
    p = origin + direction * (t0 - std::sqrt(excess));
    return true;
}
} // namespace

// The cursor as shares of the window: x = 400 in a window 800 wide gives 0.5. A window of zero
// size gives 0 instead of a division by zero. Shift goes out as keyA and Ctrl as keyB.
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
        m_dragButton = GLFW_MOUSE_BUTTON_LEFT;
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
        m_createStart = p;
        m_createLast = p;
        made->MouseDown(p, &globalCore.currentContext, Matrix::Identity());
        m_drag = Drag::Create;
        return;
    }
    const int selected = m_document.Selected();
    // A press over a part of the selected path that the view does not show is a press away
    // from it: the object never sees it.
    if (selected != EditDocument::kNoSelection && !HitHidden(*m_document.SelectedObject())) {
        const int hovered = HoveredPoint();
        if (hovered >= 0)
            m_pointIndex = hovered; // the point editor shows the point last pressed
        PreviewObject* object = m_document.SelectedObject();
        const std::vector<Vec3d> before = WorldPoints(*object);
        m_document.BeginEdit(static_cast<std::size_t>(selected));
        VexaMouseEvent event;
        event.kind = kPress;
        event.state = UIState(kEditLevel);
        if (object->HandleUIMouseEvent(event)) {
            // The release ends the step (and the object's press), insertion or not.
            if (m_ctrl)
                AfterInsertOrDelete(before);
            m_drag = Drag::Edit;
            m_seenCursorX = m_cursorX;
            m_seenCursorY = m_cursorY;
            return;
        }
        // A press away from the selected path: no drag; the press may have changed nothing.
        m_document.EndEdit();
    }
    SelectUnderCursor();
}

// After a Ctrl+press on the selected path: the selected range follows a deletion (the module
// itself selects an inserted point), the point editor shows the new point, and a press that
// changed nothing says why (a path keeps 4 to 64 points).
void ViewerWindow::AfterInsertOrDelete(const std::vector<Vec3d>& before)
{
    PreviewObject* object = m_document.SelectedObject();
    const std::vector<Vec3d> after = WorldPoints(*object);
    if (after.size() == before.size()) {
        if (before.size() <= kFewestPoints)
            Inform("a path keeps at least " + std::to_string(kFewestPoints) +
                   " points: Ctrl+click on the curve adds one, then one can go");
        else if (before.size() >= kMostPoints)
            Inform("a path holds at most " + std::to_string(kMostPoints) +
                   " points: Ctrl+click on a point removes one, then one can be added");
        return;
    }
    // The first place where the rows differ is the point inserted or removed.
    std::size_t changed = 0;
    while (changed < before.size() && changed < after.size() &&
           before[changed].x == after[changed].x && before[changed].y == after[changed].y &&
           before[changed].z == after[changed].z) // exact on purpose: untouched points stay
        ++changed;
    const int k = static_cast<int>(changed);
    if (after.size() > before.size()) {
        m_pointIndex = k;
        return;
    }
    const int lowIndex = FindParam(*object, "Select Range Low");
    const int highIndex = FindParam(*object, "Select Range High");
    if (lowIndex < 0 || highIndex < 0)
        return;
    const int last = static_cast<int>(after.size()) - 1;
    const int low = object->GetParam(lowIndex)->GetInt();
    const int high = object->GetParam(highIndex)->GetInt();
    int newLow = low;
    int newHigh = high;
    RangeAfterDeletion(low, high, k, last + 1, newLow, newHigh);
    if (newLow != low || newHigh != high)
        SetSelectRange(*object, newLow, newHigh);
    m_pointIndex = std::min(k, last);
}

void ViewerWindow::ReleaseLeft()
{
    const Drag drag = m_drag;
    if (drag == Drag::Orbit && m_dragButton != GLFW_MOUSE_BUTTON_LEFT)
        return;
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
    m_pointIndex = 0;
    Inform("new path \"" + made->Name() + "\"");
}

// Escape during a drag: a moved point goes back (no history step), a new path is not made.
void ViewerWindow::CancelDrag()
{
    const Drag drag = m_drag;
    m_drag = Drag::None;
    m_dragButton = -1;
    if (drag == Drag::Edit) {
        SendToSelected(kRelease);
        std::string error;
        if (m_document.CancelEdit(error))
            Inform("drag cancelled: the point is back where it was");
        else
            Report("the drag could not be undone: " + error);
    } else if (drag == Drag::Create) {
        if (m_creating < m_document.Objects().size())
            m_document.DiscardObject(m_creating);
        Inform("new path cancelled");
    }
}

void ViewerWindow::EndOrbitOrPan(int button)
{
    if ((m_drag == Drag::Orbit || m_drag == Drag::Pan) && button == m_dragButton) {
        m_drag = Drag::None;
        m_dragButton = -1;
    }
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
        ClearStatus();
        if (m_drag != Drag::None || ImGui::GetIO().WantCaptureMouse ||
            m_question != Question::None || m_fileDialog.Visible())
            return;
        CommitTypedField(); // a click in the view leaves the field being typed into
        if (button == GLFW_MOUSE_BUTTON_LEFT) {
            PressLeft();
        } else if (button == GLFW_MOUSE_BUTTON_RIGHT || button == GLFW_MOUSE_BUTTON_MIDDLE) {
            m_drag = m_shift ? Drag::Pan : Drag::Orbit;
            m_dragButton = button;
        }
        return;
    }
    if (button == GLFW_MOUSE_BUTTON_LEFT && m_drag != Drag::Pan)
        ReleaseLeft();
    EndOrbitOrPan(button);
}

void ViewerWindow::OnScroll(double steps)
{
    if (m_scripted && !m_delivering)
        return;
    if (ImGui::GetIO().WantCaptureMouse || m_drag != Drag::None)
        return;
    const VexaUIState s = UIState(0);
    // Steps work as an exponent: 2 steps give a factor of 1.44 and -1 step about 0.83, so equal
    // turns forth and back cancel out.
    m_orbit.ZoomToward(s.x, s.y, std::pow(kZoomPerStep, steps), m_camera);
    UpdateCamera();
}

void ViewerWindow::OnKey(int key, int action, int mods)
{
    if (m_scripted && !m_delivering)
        return;
    const bool down = action != GLFW_RELEASE;
    // The modifiers follow the keys themselves: GLFW's mods lag behind by one event.
    if (key == GLFW_KEY_LEFT_SHIFT || key == GLFW_KEY_RIGHT_SHIFT) {
        m_shift = down;
        return;
    }
    if (key == GLFW_KEY_LEFT_CONTROL || key == GLFW_KEY_RIGHT_CONTROL) {
        m_ctrl = down;
        return;
    }
    if (key == GLFW_KEY_LEFT_ALT || key == GLFW_KEY_RIGHT_ALT) {
        m_alt = down;
        return;
    }
    // Escape closes a dialog even while its name field has the keys.
    if (action == GLFW_PRESS && key == GLFW_KEY_ESCAPE &&
        (m_fileDialog.Visible() || m_question != Question::None)) {
        ClearStatus();
        EscapeCloses();
        return;
    }
    if (action != GLFW_PRESS || ImGui::GetIO().WantTextInput)
        return; // typing into a panel field: the field has the keys, Escape included
    ClearStatus();
    if (key == GLFW_KEY_ESCAPE) {
        if (m_drag == Drag::Edit || m_drag == Drag::Create)
            CancelDrag();
        else if (!EscapeCloses())
            m_tool = Tool::Select;
        return;
    }
    if (m_question == Question::None && !m_fileDialog.Visible())
        Shortcut(key, (mods & GLFW_MOD_SHIFT) != 0 || m_shift);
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
    if (key == GLFW_KEY_F1 || (key == GLFW_KEY_SLASH && shift)) {
        m_showHelp = !m_showHelp;
        return;
    }
    if (m_drag != Drag::None)
        return;
    switch (key) {
    case GLFW_KEY_N:
        m_tool = m_tool == Tool::NewPath ? Tool::Select : Tool::NewPath;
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
    case GLFW_KEY_G:
        m_dropLines = !m_dropLines;
        break;
    case GLFW_KEY_DELETE:
        DeleteSelected();
        break;
    default:
        break;
    }
}

void ViewerWindow::DeleteSelected()
{
    PreviewObject* object = m_document.SelectedObject();
    if (object == nullptr) {
        Inform("no path selected to delete");
        return;
    }
    const std::string name = object->Name();
    m_document.Delete(static_cast<std::size_t>(m_document.Selected()));
    Inform("deleted \"" + name + "\"; Ctrl+Z brings it back");
}

void ViewerWindow::Undo()
{
    std::string error;
    if (m_drag != Drag::None)
        return;
    if (!m_document.CanUndo()) {
        Inform("nothing to undo");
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
        Inform("nothing to redo");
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
