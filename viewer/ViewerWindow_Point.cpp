#include "ViewerWindow.h"

#include "NumberText.h"
#include "ObjectAccess.h"
#include "PathPoints.h"
#include "SceneRender.h"
#include "ViewerText.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
constexpr int kPress = 0; // host mouse event kinds
constexpr int kRelease = 1;
constexpr int kMove = 3;
constexpr int kEditLevel = 2;         // UI level of the selected object: it edits with the mouse
constexpr double kHoverPixels = 8.0;  // screen coordinates from a point that count as over it
constexpr double kSideDistance = 2.0; // the moving drag's eye from the move, in move lengths
constexpr double kMoveFov = 45.0;     // degrees; both ends of the move lie well inside
constexpr int kMoveViews = 4;         // sides tried: another point may hide the grabbed one
// A point placed by the moving drag lies on its cursor ray at the kept eye distance: rounding
// of a few units of 1e-16 of the distances involved; anything else misses by a good part of the
// move.
constexpr double kPlacedRounding = 1e-9; // relative to the target's distance from the origin
                                         // plus the move's length
constexpr double kHidingShare = 1e-9;    // of the eye distance: a point on the surface is seen
constexpr float kLabelShare = 0.45f;     // of the panel's width, the labels' column

// True when the planet's sphere lies between eye and p.
bool PlanetHides(const Vec3d& eye, const Vec3d& p, double radius)
{
    const Vec3d toPoint = p - eye;
    const double distance = toPoint.Length();
    if (!(distance > 0.0) || !(radius > 0.0))
        return false;
    const Vec3d direction = toPoint / distance;
    const double t0 = -direction.Dot(eye);
    const double excess = radius * radius - (eye + direction * t0).LengthSquared();
    if (excess <= 0.0)
        return false;
    const double t = t0 - std::sqrt(excess); // the near crossing of the sphere
    return t > 0.0 && t < distance * (1.0 - kHidingShare);
}

// A unit vector perpendicular to the unit vector axis, turned by quarter turns from the one
// nearest to preferred.
Vec3d Perpendicular(const Vec3d& axis, const Vec3d& preferred, int quarterTurns)
{
    Vec3d side = preferred - axis * preferred.Dot(axis);
    if (!(side.Length() > 1e-6)) { // preferred along the axis: any other direction will do
        const Vec3d other = std::fabs(axis.x) < 0.9 ? Vec3d(1.0, 0.0, 0.0) : Vec3d(0.0, 1.0, 0.0);
        side = other - axis * other.Dot(axis);
    }
    side = side / side.Length();
    const Vec3d third = axis.Cross(side);
    const Vec3d sides[4] = {side, third, side * -1.0, third * -1.0};
    return sides[quarterTurns % 4];
}
} // namespace

int ViewerWindow::HoveredPoint() const
{
    PreviewObject* object = m_document.SelectedObject();
    if (object == nullptr || !object->Valid())
        return -1;
    const VexaUIState s = UIState(0);
    const int count = PointCount(*object);
    int hovered = -1;
    double best = 0.0;
    for (int i = 0; i < count; ++i) {
        Vec2d screen;
        const Vec3d p = ToWorld(*object, object->GetGlobalPoint(i));
        if (!m_camera.WorldToScreen(p, screen) ||
            PlanetHides(m_camera.Eye(), p, globalCore.PlanetRadius()))
            continue;
        const double dx = (screen.x - s.x) * m_windowWidth;
        const double dy = (screen.y - s.y) * m_windowHeight;
        const double d = dx * dx + dy * dy;
        if (d <= kHoverPixels * kHoverPixels && (hovered < 0 || d < best)) {
            hovered = i;
            best = d;
        }
    }
    return hovered;
}

void ViewerWindow::DrawParameters(PreviewObject& object)
{
    if (ImGui::BeginTable("parameters", 2, ImGuiTableFlags_SizingStretchProp)) {
        ImGui::TableSetupColumn("name", ImGuiTableColumnFlags_WidthStretch, kLabelShare);
        ImGui::TableSetupColumn("value", ImGuiTableColumnFlags_WidthStretch, 1.0f - kLabelShare);
        for (int i = 0; i < object.NumParams(); ++i)
            if (object.GetParam(i) != nullptr)
                DrawParameter(i, *object.GetParam(i));
        ImGui::EndTable();
    }
    ImGui::TextWrapped("Length %s, %d points", LengthText(object.CurveLength()).c_str(),
                       PointCount(object));
}

// The position of one user point as numbers: its latitude, longitude and height above the
// ground, and its world x, y, z (metres). A typed value moves the point there as one edit.
void ViewerWindow::DrawPointEditor(PreviewObject& object)
{
    const int count = PointCount(object);
    if (count <= 0 || !object.Valid())
        return;
    m_pointIndex = std::clamp(m_pointIndex, 0, count - 1);
    const int index = m_pointIndex;
    const Vec3d p = ToWorld(object, object.GetGlobalPoint(index));
    double latitude = 0.0;
    double longitude = 0.0;
    double radius = 0.0;
    SphereCoordinates(p, latitude, longitude, radius);
    const double height = HeightAboveGround(p);

    if (!ImGui::CollapsingHeader("Point position"))
        return;
    if (!ImGui::BeginTable("point", 2, ImGuiTableFlags_SizingStretchProp))
        return;
    ImGui::TableSetupColumn("name", ImGuiTableColumnFlags_WidthStretch, kLabelShare);
    ImGui::TableSetupColumn("value", ImGuiTableColumnFlags_WidthStretch, 1.0f - kLabelShare);
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(0);
    ImGui::AlignTextToFramePadding();
    ImGui::TextWrapped("Point");
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("The point whose position is shown below: the last one pressed, or "
                          "typed here (0 to %d)",
                          count - 1);
    ImGui::TableSetColumnIndex(1);
    TextField("##point", std::to_string(index), [this, count](const std::string& text) {
        double value = 0.0;
        std::string clamped;
        std::string why;
        if (!RangeValue(text, 0.0, count - 1.0, true, value, clamped, why)) {
            Report("Point: " + why);
            return;
        }
        m_pointIndex = static_cast<int>(value);
        if (!clamped.empty())
            Inform("Point: " + clamped);
    });

    // Each field's commit moves the point; the others keep their values.
    struct Field
    {
        const char* label;
        double value;
        double low;
        double high;
        const char* format; // shown to a centimetre or better; typed values are taken whole
        const char* help;
    };
    const double infinite = HUGE_VAL;
    const Field fields[] = {
        {"Latitude (degrees)", latitude, -90.0, 90.0, "%.7f", "North positive; the height stays"},
        {"Longitude (degrees)", longitude, -180.0, 180.0, "%.7f",
         "East positive; the height stays"},
        {"Height above the ground (m)", height, -infinite, infinite, "%.3f",
         "Straight up or down from where the point is"},
        {"x (m)", p.x, -infinite, infinite, "%.3f", "World x, from the planet centre"},
        {"y (m)", p.y, -infinite, infinite, "%.3f", "World y, from the planet centre"},
        {"z (m)", p.z, -infinite, infinite, "%.3f", "World z, from the planet centre, north"},
    };
    for (int f = 0; f < 6; ++f) {
        const Field& field = fields[f];
        ImGui::TableNextRow();
        ImGui::TableSetColumnIndex(0);
        ImGui::AlignTextToFramePadding();
        ImGui::TextWrapped("%s", field.label);
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("%s", field.help);
        ImGui::TableSetColumnIndex(1);
        ImGui::PushID(f);
        char shown[64];
        std::snprintf(shown, sizeof shown, field.format, field.value);
        TextField("##coordinate", shown, [=](const std::string& text) {
            double value = 0.0;
            std::string clamped;
            std::string why;
            if (!RangeValue(text, field.low, field.high, false, value, clamped, why)) {
                Report(std::string(field.label) + ": " + why + "; the point is as it was");
                return;
            }
            Vec3d to = p;
            if (f == 0 || f == 1)
                to = SpherePoint(radius, f == 0 ? value : latitude, f == 1 ? value : longitude);
            else if (f == 2 && radius > 0.0)
                to = p * ((radius + (value - height)) / radius);
            else if (f >= 3)
                (f == 3 ? to.x : f == 4 ? to.y : to.z) = value;
            std::string error;
            if (!MovePointTo(index, to, error))
                Report(error);
            else if (!clamped.empty())
                Inform(std::string(field.label) + ": " + clamped);
        });
        ImGui::PopID();
    }
    ImGui::EndTable();
}

bool ViewerWindow::MovePointTo(int index, const Vec3d& target, std::string& error)
{
    PreviewObject* object = m_document.SelectedObject();
    if (object == nullptr || index < 0 || index >= PointCount(*object)) {
        error = "no such point on the selected path";
        return false;
    }
    if (!std::isfinite(target.x) || !std::isfinite(target.y) || !std::isfinite(target.z)) {
        error = "the point cannot go there: not a finite position";
        return false;
    }
    const auto selected = static_cast<std::size_t>(m_document.Selected());
    const Vec3d from = ToWorld(*object, object->GetGlobalPoint(index));
    const Vec3d move = target - from;
    const double length = move.Length();
    if (!(length > 0.0))
        return true;
    const Vec3d axis = move / length;
    const Vec3d middle = (from + target) * 0.5;
    const double tolerance = kPlacedRounding * (target.Length() + length);
    const int width = std::max(m_framebufferWidth, 1);
    const int height = std::max(m_framebufferHeight, 1);
    for (int view = 0; view < kMoveViews; ++view) {
        // An eye as far from both ends of the move, beside it: the plain drag keeps the eye
        // distance, so the cursor ray through the target's screen position ends at the target.
        const Vec3d up = middle.Length() > 0.0 ? middle / middle.Length() : Vec3d(0.0, 0.0, 1.0);
        const Vec3d eye = middle + Perpendicular(axis, up, view) * (kSideDistance * length);
        Camera camera;
        camera.Set(eye, middle, axis, kMoveFov, width, height);
        Vec2d start;
        Vec2d end;
        if (!camera.WorldToScreen(from, start) || !camera.WorldToScreen(target, end))
            continue;
        object = m_document.SelectedObject();
        m_document.BeginEdit(selected);
        {
            CurrentCameraScope scope(&camera);
            const auto send = [&](int kind, const Vec2d& at) {
                VexaMouseEvent event;
                event.kind = kind;
                event.state.x = at.x;
                event.state.y = at.y;
                event.state.level = kEditLevel;
                object->HandleUIMouseEvent(event);
            };
            send(kMove, start);
            send(kPress, start);
            send(kMove, end);
            send(kRelease, end);
        }
        PreviewObject* moved = m_document.SelectedObject();
        const bool placed =
            PointCount(*moved) > index &&
            (ToWorld(*moved, moved->GetGlobalPoint(index)) - target).Length() <= tolerance;
        if (placed) {
            m_document.EndEdit();
            return true;
        }
        std::string why;
        if (!m_document.CancelEdit(why)) {
            error = why;
            return false;
        }
    }
    error = "point " + std::to_string(index) + " could not be moved there; it is as it was";
    return false;
}
