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
constexpr int kEditLevel = 2;             // the selected object's UI level
constexpr int kBoxSamples = 64;           // curve samples per object, t from 0 to 1, for its bounds
constexpr double kPathDepthMargin = 0.05; // share of the paths' extent added before and behind
constexpr double kMinNearShare = 1e-6;    // the near plane never comes closer than this share
                                          // of the far plane (24-bit depth keeps ~1e-7)
constexpr double kPlanetFarMargin = 1.01; // beyond the horizon, relative
constexpr double kMaxPanelShare = 0.5;    // of the window's width; framing never shrinks further

// The user points of the object, as its "Num Points" says.
int PointCount(const PreviewObject& object)
{
    const int index = FindParam(object, "Num Points");
    return index < 0 ? 0 : object.GetParam(index)->GetInt();
}

// The world bounds of objects' points and curves; false when there is nothing.
bool PathBounds(const std::vector<PreviewObject*>& objects, BBox3d& box)
{
    bool any = false;
    const auto include = [&](const Vec3d& p) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return;
        if (!any)
            box = BBox3d(p, p);
        box.Include(p);
        any = true;
    };
    for (PreviewObject* object : objects) {
        if (!object->Valid())
            continue;
        const int count = PointCount(*object);
        for (int i = 0; i < count; ++i)
            include(ToWorld(*object, object->GetGlobalPoint(i)));
        for (int i = 0; i <= kBoxSamples; ++i) {
            Vec3d p, tangent, bend;
            if (object->EvaluatePoint(static_cast<double>(i) / kBoxSamples, p, tangent, bend))
                include(ToWorld(*object, p));
        }
    }
    return any;
}

// Near and far planes that hold the box as seen from eye along forward.
void FitClipRange(Camera& camera, const BBox3d& box)
{
    const Vec3d eye = camera.Eye();
    const Vec3d forward = camera.Forward();
    double nearest = std::numeric_limits<double>::infinity();
    double farthest = -nearest;
    for (int corner = 0; corner < 8; ++corner) {
        const Vec3d p((corner & 1) ? box.max.x : box.min.x, (corner & 2) ? box.max.y : box.min.y,
                      (corner & 4) ? box.max.z : box.min.z);
        const double depth = (p - eye).Dot(forward);
        nearest = std::min(nearest, depth);
        farthest = std::max(farthest, depth);
    }
    const double margin = std::max((box.max - box.min).Length() * kPathDepthMargin, 1e-9);
    double farDistance = std::max(farthest + margin, margin);
    double nearDistance = std::max(nearest - margin, farDistance * kMinNearShare);
    camera.SetClipRange(nearDistance, farDistance);
}

// The planet from the eye: from the height above it to beyond the horizon.
void PlanetClipRange(Camera& camera)
{
    const double radius = globalCore.PlanetRadius();
    const double eyeDistance = camera.Eye().Length();
    const double height = eyeDistance - radius;
    if (!(radius > 0.0) || !(height > 0.0))
        return;
    const double horizon = std::sqrt(height * (2.0 * radius + height));
    const double farDistance = horizon * kPlanetFarMargin + height;
    camera.SetClipRange(std::max(height * 0.5, farDistance * kMinNearShare), farDistance);
}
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

// The planet with planes of its own, a cleared depth buffer, then the paths with planes fitted
// to them: a path a metre long and the whole globe share one 24-bit depth buffer this way.
void ViewerWindow::DrawScene(int width, int height)
{
    ClearView(width, height);
    Camera planet = m_camera;
    PlanetClipRange(planet);
    DrawPlanet(planet, m_textured);
    glClear(GL_DEPTH_BUFFER_BIT);

    Camera paths = m_camera;
    BBox3d box;
    if (PathBounds(m_document.Objects(), box))
        FitClipRange(paths, box);
    ViewSettings view;
    view.textured = m_textured;
    view.uiState = UIState(0);
    DrawObjects(m_document.Objects(), paths, view);
    DrawBelowGround(m_document.Objects(), paths);
    DrawMarks(paths);

    PreviewObject* selected = m_document.SelectedObject();
    if (selected != nullptr && m_tool == Tool::Select) {
        DrawingContext drawing;
        drawing.uiState = UIState(kEditLevel);
        drawing.viewportWidth = width;
        drawing.viewportHeight = height;
        drawing.camera = &paths;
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
