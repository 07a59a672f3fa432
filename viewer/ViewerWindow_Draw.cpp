#include "ViewerWindow.h"

#include "CommandError.h"
#include "GroundMarks.h"
#include "ObjectAccess.h"
#include "SceneRender.h"

#include <GL/gl.h>
#include <GLFW/glfw3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {
constexpr int kEditLevel = 2;          // the selected object's UI level
constexpr double kMaxPanelShare = 0.5; // of the window's width; framing never shrinks further

} // namespace

void ViewerWindow::UpdateCamera()
{
    if (m_window != nullptr) {
        glfwGetWindowSize(m_window, &m_windowWidth, &m_windowHeight);
        glfwGetFramebufferSize(m_window, &m_framebufferWidth, &m_framebufferHeight);
    }
    m_camera =
        m_orbit.ViewCamera(std::max(m_framebufferWidth, 1), std::max(m_framebufferHeight, 1));
}

void ViewerWindow::PlaceCamera(const Vec3d& eye, const Vec3d& target, double fovY)
{
    const Vec3d up = target.Length() > 0.0 ? target / target.Length() : Vec3d(0.0, 0.0, 1.0);
    PlaceCamera(eye, target, up, fovY);
}

void ViewerWindow::PlaceCamera(const Vec3d& eye, const Vec3d& target, const Vec3d& up, double fovY)
{
    m_orbit.Place(eye, target, up, fovY);
    UpdateCamera();
}

void ViewerWindow::FrameAll()
{
    BBox3d box;
    if (!PathBounds(m_document.Objects(), box))
        m_orbit.FramePlanet(globalCore.PlanetRadius());
    else
        FrameBox(box);
    UpdateCamera();
}

void ViewerWindow::FrameSelected()
{
    PreviewObject* object = m_document.SelectedObject();
    BBox3d box;
    if (object == nullptr || !PathBounds({object}, box)) {
        m_status = "no path selected to frame";
        return;
    }
    FrameBox(box);
    UpdateCamera();
}

// The box fills the part of the view right of the panel.
void ViewerWindow::FrameBox(const BBox3d& box)
{
    if (m_windowWidth <= 0 || m_windowHeight <= 0)
        return;
    const double panel = std::min(PanelRight() / m_windowWidth, kMaxPanelShare);
    const double aspect = static_cast<double>(m_windowWidth) * (1.0 - panel) / m_windowHeight;
    m_orbit.Frame((box.min + box.max) * 0.5, (box.max - box.min).Length() * 0.5, aspect);
    m_orbit.Pan(0.5 * panel, 0.0, static_cast<double>(m_windowWidth) / m_windowHeight);
}

// The planet and the paths with depth that matches the world (planes chosen by DrawWorld),
// then the selected path's overlay.
void ViewerWindow::DrawScene(int width, int height)
{
    ClearView(width, height);
    ViewSettings view;
    view.textured = m_textured;
    view.uiState = UIState(0);
    DrawWorld(m_document.Objects(), m_camera, view);
    const Camera paths = PlanetDepthForMarks(m_document.Objects(), m_camera, m_textured);
    DrawBelowGround(m_document.Objects(), paths);
    DrawMarks(paths);

    PreviewObject* selected = m_document.SelectedObject();
    if (selected != nullptr && m_tool == Tool::Select) {
        ShownPointsCamera shown(m_camera);
        CurrentCameraScope current(&shown);
        DrawingContext drawing;
        drawing.uiState = UIState(kEditLevel);
        drawing.viewportWidth = width;
        drawing.viewportHeight = height;
        drawing.camera = &shown;
        BeginOverlay(drawing);
        selected->Draw2DUI(&drawing);
    }
    glViewport(0, 0, width, height);
}

bool ViewerWindow::WriteScreenshot(const std::string& path, std::string& error)
{
    const int width = m_framebufferWidth;
    const int height = m_framebufferHeight;
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    // OpenGL's row 0 is the bottom one; the image's is the top.
    std::vector<std::uint8_t> pixels(rows.size());
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < height; ++y)
        std::memcpy(&pixels[static_cast<std::size_t>(y) * stride],
                    &rows[static_cast<std::size_t>(height - 1 - y) * stride], stride);
    for (std::size_t i = 3; i < pixels.size(); i += 4)
        pixels[i] = 255; // the window is opaque whatever the panel left in alpha
    try {
        WritePngFile(path, width, height, pixels);
    } catch (const CommandError& e) {
        error = e.what();
        return false;
    }
    return true;
}
