#include "ViewerWindow.h"

#include "ObjectAccess.h"
#include "OutputFile.h"
#include "PathPoints.h"

#include <GL/gl.h>
#include <GLFW/glfw3.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#ifndef GL_DEPTH_CLAMP
#define GL_DEPTH_CLAMP 0x864F // OpenGL 3.2 and ARB_depth_clamp; Mesa has it in every context
#endif

namespace {
// Every mouse action and key of the window, as the help overlay lists them.
struct HelpLine
{
    const char* input;
    const char* action;
};
constexpr HelpLine kHelp[] = {
    {"left drag on a point", "moves the point, keeping its distance from the eye"},
    {"Shift + left drag on a point", "moves it over the globe, keeping its height"},
    {"Ctrl + left click on the curve", "adds a point there (up to 64)"},
    {"Ctrl + left click on a point", "removes it (a path keeps at least 4)"},
    {"left click on another path", "selects it (also in the panel's list)"},
    {"N, then left drag on the globe", "new path from the press to the release"},
    {"right or middle drag", "orbits around the view's centre (also Alt + left drag)"},
    {"Shift + right or middle drag", "pans"},
    {"wheel", "zooms toward the cursor"},
    {"Escape", "cancels a drag or a new path, closes a dialog or this help"},
    {"F / . (period)", "frames every path / the selected path"},
    {"V", "switches between the textured and the wire-frame view"},
    {"G", "drop lines from the points to the ground (textured view)"},
    {"Delete", "deletes the selected path (Ctrl+Z brings it back)"},
    {"Ctrl+Z, Ctrl+Shift+Z or Ctrl+Y", "undo, redo (250 steps)"},
    {"Ctrl+S, Ctrl+Shift+S, Ctrl+O", "save, save as, open"},
    {"Ctrl+Q or closing the window", "quits (asks before dropping unsaved changes)"},
    {"F1 or ?", "shows or hides this help"},
    {"panel fields", "Enter, Tab or a click elsewhere keeps a typed value; Escape drops it"},
};

constexpr int kCursorSize = 17; // pixels; the hot spot is the centre
constexpr int kCursorCentre = kCursorSize / 2;
constexpr float kHelpWidth = 620.0f; // screen coordinates
constexpr double kMarkPixels = 11.0; // size of the range marks, pixels
constexpr double kPreviewPointPixels = 7.0;
constexpr int kPreviewPoints = 4; // the points a new path starts with
const char kSettingsName[] = "view.conf";
const char kPanelWidthKey[] = "panel-width";

// A cursor image drawn from a shape: white inside, black along its outline, clear elsewhere.
GLFWcursor* ShapeCursor(bool (*inside)(int dx, int dy))
{
    std::vector<unsigned char> pixels(kCursorSize * kCursorSize * 4, 0);
    const auto in = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < kCursorSize && y < kCursorSize &&
               inside(x - kCursorCentre, y - kCursorCentre);
    };
    for (int y = 0; y < kCursorSize; ++y)
        for (int x = 0; x < kCursorSize; ++x) {
            unsigned char* p = &pixels[(y * kCursorSize + x) * 4];
            const bool edge =
                !in(x, y) && (in(x - 1, y) || in(x + 1, y) || in(x, y - 1) || in(x, y + 1));
            if (in(x, y))
                p[0] = p[1] = p[2] = p[3] = 255;
            else if (edge)
                p[3] = 255;
        }
    GLFWimage image{kCursorSize, kCursorSize, pixels.data()};
    return glfwCreateCursor(&image, kCursorCentre, kCursorCentre);
}

bool PlusShape(int dx, int dy)
{
    return (std::abs(dx) <= 1 && std::abs(dy) <= 6) || (std::abs(dy) <= 1 && std::abs(dx) <= 6);
}
bool CrossShape(int dx, int dy)
{
    return std::abs(dx) <= 5 && (std::abs(dx - dy) <= 1 || std::abs(dx + dy) <= 1);
}
bool RingShape(int dx, int dy)
{
    const int r2 = dx * dx + dy * dy;
    return r2 >= 16 && r2 <= 42;
}
// Four arrows: a cross whose arms end in heads.
bool MoveShape(int dx, int dy)
{
    const int along = std::max(std::abs(dx), std::abs(dy));
    const int across = std::min(std::abs(dx), std::abs(dy));
    return along <= 7 && (across == 0 || (along >= 4 && across <= 7 - along));
}

std::string SettingsPath()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    std::filesystem::path folder;
    if (config != nullptr && config[0] == '/')
        folder = config;
    else if (home != nullptr && home[0] == '/')
        folder = std::filesystem::path(home) / ".config";
    else
        return "";
    return (folder / "qzhost" / kSettingsName).string();
}

// Matrices for drawing world points as offsets from origin, so that single precision in the
// driver keeps the detail of a path far from the world origin.
void LoadCameraAround(const Camera& camera, const Vec3d& origin)
{
    const Matrix projection = camera.ProjectionMatrix();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadMatrixd(&projection.m[0][0]);
    const Matrix modelView = Matrix::Translation(origin) * camera.ViewMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadMatrixd(&modelView.m[0][0]);
}

void RestoreCamera()
{
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void Vertex(const Vec3d& p, const Vec3d& origin)
{
    glVertex3d(p.x - origin.x, p.y - origin.y, p.z - origin.z);
}

} // namespace

void ViewerWindow::DrawHelp()
{
    if (!m_showHelp)
        return;
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(kHelpWidth, 0.0f), ImGuiCond_Always);
    ImGui::Begin("Mouse and keys", &m_showHelp,
                 ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                     ImGuiWindowFlags_NoSavedSettings);
    if (ImGui::BeginTable("help", 2, ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV)) {
        for (const HelpLine& line : kHelp) {
            ImGui::TableNextRow();
            ImGui::TableSetColumnIndex(0);
            ImGui::TextWrapped("%s", line.input);
            ImGui::TableSetColumnIndex(1);
            ImGui::TextWrapped("%s", line.action);
        }
        ImGui::EndTable();
    }
    ImGui::TextDisabled("F1, ? or Escape closes this list.");
    ImGui::End();
}

void ViewerWindow::CreateCursors()
{
    m_cursors[static_cast<int>(Pointer::Move)] = ShapeCursor(MoveShape);
    m_cursors[static_cast<int>(Pointer::Insert)] = ShapeCursor(PlusShape);
    m_cursors[static_cast<int>(Pointer::Delete)] = ShapeCursor(CrossShape);
    m_cursors[static_cast<int>(Pointer::Orbit)] = ShapeCursor(RingShape);
    m_cursors[static_cast<int>(Pointer::Pan)] = glfwCreateStandardCursor(GLFW_HAND_CURSOR);
    m_cursors[static_cast<int>(Pointer::Place)] = glfwCreateStandardCursor(GLFW_CROSSHAIR_CURSOR);
}

void ViewerWindow::DestroyCursors()
{
    for (GLFWcursor*& cursor : m_cursors) {
        if (cursor != nullptr)
            glfwDestroyCursor(cursor);
        cursor = nullptr;
    }
}

// The pointer says what a press would do where it is: move, insert, delete, orbit, pan, place.
// Over the panel the panel chooses.
void ViewerWindow::UpdateCursor()
{
    ImGuiIO& io = ImGui::GetIO();
    if (io.WantCaptureMouse && m_drag == Drag::None) {
        io.ConfigFlags &= ~ImGuiConfigFlags_NoMouseCursorChange;
        m_pointer = Pointer::Count; // to be set again when the pointer is back in the view
        return;
    }
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    Pointer wanted = Pointer::Arrow;
    PreviewObject* selected = m_document.SelectedObject();
    if (m_drag == Drag::Orbit)
        wanted = Pointer::Orbit;
    else if (m_drag == Drag::Pan)
        wanted = Pointer::Pan;
    else if (m_drag == Drag::Edit)
        wanted = Pointer::Move;
    else if (m_drag == Drag::Create || m_tool == Tool::NewPath)
        wanted = Pointer::Place;
    else if (selected != nullptr && HoveredPoint() >= 0)
        wanted = m_ctrl ? Pointer::Delete : Pointer::Move;
    else if (selected != nullptr && m_ctrl) {
        const VexaUIState s = UIState(0);
        Vec3d origin, direction, hit;
        m_camera.ScreenToRay(s.x, s.y, origin, direction);
        if (selected->QuickHit(origin, direction, hit) != 0)
            wanted = Pointer::Insert;
    }
    if (wanted == m_pointer)
        return;
    m_pointer = wanted;
    glfwSetCursor(m_window, m_cursors[static_cast<int>(wanted)]); // null: the arrow
}

// The window's own marks over the paths, with the paths' camera: the selected range in the wire
// view, the drop lines in the textured one, and the path a creation drag will make.
void ViewerWindow::DrawMarks(const Camera& paths)
{
    PreviewObject* selected = m_document.SelectedObject();
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT | GL_POINT_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);

    if (m_textured && m_dropLines) {
        // The ground end may lie beyond the paths' far plane: clamped, not cut off.
        glEnable(GL_DEPTH_CLAMP);
        glLineWidth(1.0f);
        for (PreviewObject* object : m_document.Objects()) {
            if (!object->Valid())
                continue;
            const std::vector<Vec3d> points = UserPoints(*object);
            if (points.empty())
                continue;
            const int index = FindParam(*object, "Points Color");
            const Color c = index < 0
                                ? Color(0.8, 0.8, 0.8)
                                : object->GetParam(index)->GetColor(&globalCore.currentContext);
            LoadCameraAround(paths, points.front());
            glColor3d(c.r, c.g, c.b);
            glBegin(GL_LINES);
            for (const Vec3d& p : points) {
                Vertex(p, points.front());
                Vertex(GroundBelow(p), points.front());
            }
            glEnd();
            RestoreCamera();
        }
        glDisable(GL_DEPTH_CLAMP);
    }

    const int lowIndex = selected != nullptr ? FindParam(*selected, "Select Range Low") : -1;
    const int highIndex = selected != nullptr ? FindParam(*selected, "Select Range High") : -1;
    if (!m_textured && lowIndex >= 0 && highIndex >= 0 && selected->Valid() &&
        m_tool == Tool::Select) {
        const int low = selected->GetParam(lowIndex)->GetInt();
        const int high = selected->GetParam(highIndex)->GetInt();
        const std::vector<Vec3d> points = UserPoints(*selected);
        if (!points.empty()) {
            LoadCameraAround(paths, points.front());
            glPointSize(static_cast<float>(kMarkPixels));
            glColor3d(1.0, 0.85, 0.1);
            glBegin(GL_POINTS);
            // Signed, ends included, as the module reads the range; -1 (none yet) marks none.
            for (int i = std::max(low, 0); i <= high && i < static_cast<int>(points.size()); ++i)
                Vertex(points[static_cast<std::size_t>(i)], points.front());
            glEnd();
            RestoreCamera();
        }
    }

    if (m_drag == Drag::Create) {
        // The new path is drawn over everything, whatever the planes fitted to the other paths:
        // it is being placed, the user must see it.
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_DEPTH_CLAMP);
        LoadCameraAround(paths, m_createStart);
        glColor3d(1.0, 0.0, 0.0);
        glLineWidth(2.0f);
        glBegin(GL_LINES);
        Vertex(m_createStart, m_createStart);
        Vertex(m_createLast, m_createStart);
        glEnd();
        glPointSize(static_cast<float>(kPreviewPointPixels));
        glBegin(GL_POINTS);
        for (int i = 0; i < kPreviewPoints; ++i)
            Vertex(m_createStart + (m_createLast - m_createStart) *
                                       (static_cast<double>(i) / (kPreviewPoints - 1)),
                   m_createStart);
        glEnd();
        RestoreCamera();
    }
    glPopAttrib();
}

void ViewerWindow::LoadSettings()
{
    const std::string path = SettingsPath();
    std::ifstream file(path);
    std::string line;
    while (file && std::getline(file, line)) {
        std::istringstream words(line);
        std::string key;
        float value = 0.0f;
        if (words >> key >> value && key == kPanelWidthKey && std::isfinite(value) && value > 0.0f)
            m_panelWidth = value;
    }
    m_savedPanelWidth = m_panelWidth;
}

// Best effort: settings that cannot be written leave the next run at the default width.
void ViewerWindow::SaveSettings() const
{
    const std::string path = SettingsPath();
    if (path.empty() || std::lround(m_panelWidth) == std::lround(m_savedPanelWidth))
        return;
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    const std::string text =
        std::string(kPanelWidthKey) + " " + std::to_string(std::lround(m_panelWidth)) + "\n";
    OutputFile file(path);
    std::string why;
    if (!file.Open(why) || !file.Write(text.data(), text.size(), why) || !file.Commit(why))
        std::cerr << "qzhost: the window's settings are not saved: " << why << std::endl;
}
