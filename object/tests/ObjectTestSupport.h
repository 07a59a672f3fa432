#pragma once

// Shared by the object's tests: access to the private state of QZ_Nurbs, objects placed from
// given points, the notification log, and small host stand-ins (a camera of fixed pixel size,
// a guard that restores the core's planet and terrain).

#include "QZ_Nurbs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <sstream>
#include <vector>

struct QZ_NurbsTestPeer
{
    static SP_NurbsCurve* Curve(QZ_Nurbs& o) { return o.m_globalCurve.get(); }
    static void InstallNewCurve(QZ_Nurbs& o) { o.m_globalCurve.reset(o.NewGlobalCurve()); }
    static std::uint32_t& NumPoints(QZ_Nurbs& o) { return o.m_numPoints; }
    static bool& Creating(QZ_Nurbs& o) { return o.m_creating; }
    static bool& Closed(QZ_Nurbs& o) { return o.m_closed; }
    static int& ActivePoint(QZ_Nurbs& o) { return o.m_activePoint; }
    static bool& FlipRequested(QZ_Nurbs& o) { return o.m_flipRequested; }
    static bool& DropRequested(QZ_Nurbs& o) { return o.m_dropRequested; }
    static bool& StructureChanged(QZ_Nurbs& o) { return o.m_structureChanged; }
    static Vec3d& CreateStart(QZ_Nurbs& o) { return o.m_createStart; }
    static Vec3d& CreateEnd(QZ_Nurbs& o) { return o.m_createEnd; }
    static const Color& CurveColor(QZ_Nurbs& o) { return o.m_curveColor; }
    static const Color& PointsColor(QZ_Nurbs& o) { return o.m_pointsColor; }
    // The polyline for writing: an object never previewed gets one at the origin, as it draws.
    static Vec3d* PreviewPoints(QZ_Nurbs& o)
    {
        if (!o.m_previewPoints)
            o.m_previewPoints.reset(new Vec3d[QZ_Nurbs::kPreviewCount]());
        return o.m_previewPoints.get();
    }
    static const Vec3d* Markers(QZ_Nurbs& o) { return o.m_pointMarkers.get(); }
    static std::uint32_t MarkerCount(QZ_Nurbs& o) { return o.m_markerCount; }

    static void SetGlobalPoint(QZ_Nurbs& o, int i, const Vec3d& p) { o.SetGlobalPoint(i, p); }
    static Vec3d GetGlobalPoint(QZ_Nurbs& o, int i) { return o.GetGlobalPoint(i); }
    static GlobalPointInfo GetGlobalPointInfo(QZ_Nurbs& o, int i)
    {
        GlobalPointInfo info{};
        o.GetGlobalPointInfo(i, info);
        return info;
    }
    static void GetGlobalPointInfo(QZ_Nurbs& o, int i, GlobalPointInfo& info)
    {
        o.GetGlobalPointInfo(i, info);
    }
    static void AddNewPoint(QZ_Nurbs& o, const Vec3d& p) { o.AddNewPoint(p); }
    static void DeleteActivePoint(QZ_Nurbs& o) { o.DeleteActivePoint(); }
    static void FlipDirection(QZ_Nurbs& o) { o.FlipDirection(); }
    static bool ReplacePointRow(QZ_Nurbs& o, const std::vector<Vec3d>& points)
    {
        return o.ReplacePointRow(points);
    }
    static bool RebuildOrRevert(QZ_Nurbs& o, const std::vector<Vec3d>& previous)
    {
        return o.RebuildOrRevert(previous);
    }

    // Translates the host base transform directly (no override in between).
    static void MoveBy(QZ_Nurbs& o, const Vec3d& v) { o.Object::Translate(v, nullptr, nullptr); }

    // Editing state left by the mouse handler and read by the overlay.
    static int& HitPoint(QZ_Nurbs& o) { return o.m_hitPoint; }
    static int& HitSegment(QZ_Nurbs& o) { return o.m_hitSegment; }
    static Vec3d& HitPosition(QZ_Nurbs& o) { return o.m_hitPosition; }
    static Vec2d& MarkerScreenPos(QZ_Nurbs& o) { return o.m_markerScreenPos; }
    static double& DragDistance(QZ_Nurbs& o) { return o.m_dragDistance; }
    static double& DragRadiusSq(QZ_Nurbs& o) { return o.m_dragRadiusSq; }
    static bool& DragFailed(QZ_Nurbs& o) { return o.m_dragFailed; }
    static bool& MouseOver(QZ_Nurbs& o) { return o.m_mouseOver; }
    static bool& Dragging(QZ_Nurbs& o) { return o.m_dragging; }
    static int FastHit(QZ_Nurbs& o, const Vec3d& origin, const Vec3d& direction, Vec3d& hit,
                       int& pointIndex, int& insertIndex)
    {
        return o.FastHit(origin, direction, hit, pointIndex, insertIndex);
    }
    // Replaces the marker buffer (five vectors per point) as a preview built for count points
    // would leave it; an empty list removes it.
    static void SetMarkers(QZ_Nurbs& o, const std::vector<Vec3d>& vertices, std::uint32_t count)
    {
        if (vertices.empty()) {
            o.m_pointMarkers.reset();
        } else {
            o.m_pointMarkers.reset(new Vec3d[vertices.size()]);
            for (std::size_t k = 0; k < vertices.size(); ++k)
                o.m_pointMarkers[k] = vertices[k];
        }
        o.m_markerCount = count;
    }
};

namespace objtest {

using Peer = QZ_NurbsTestPeer;

inline Param* P(QZ_Nurbs& o, int index)
{
    return o.GetParam(index);
}
inline int IntParam(QZ_Nurbs& o, int index)
{
    return o.GetParam(index)->GetInt();
}
inline void SetIntParam(QZ_Nurbs& o, int index, int value)
{
    o.GetParam(index)->SetInt(value, &globalCore.currentContext);
}

// A placed object (creation finished) whose curve runs through the given object-space points,
// with "Num Points" equal to their count and the selection made valid by one Update(-1). The
// notification log starts empty. Placed at the identity transform unless moved afterwards.
inline std::unique_ptr<QZ_Nurbs> MakePlacedObject(const std::vector<Vec3d>& points,
                                                  bool closed = false)
{
    auto object = std::make_unique<QZ_Nurbs>();
    Peer::Closed(*object) = closed;
    Peer::NumPoints(*object) = static_cast<std::uint32_t>(points.size());
    SetIntParam(*object, QZ_Nurbs::kNumPointsParam, static_cast<int>(points.size()));
    Peer::InstallNewCurve(*object);
    for (std::size_t i = 0; i < points.size(); ++i)
        Peer::SetGlobalPoint(*object, static_cast<int>(i), points[i]);
    Peer::Curve(*object)->Rebuild();
    Peer::Creating(*object) = false;
    object->Update(-1, &globalCore.currentContext);
    object->ClearNotifications();
    return object;
}

// n points on the x axis at x = 0, 1, 2, ...: which point is where shows in its x.
inline std::vector<Vec3d> UnitRow(int n)
{
    std::vector<Vec3d> points;
    for (int i = 0; i < n; ++i)
        points.push_back(Vec3d(i, 0.0, 0.0));
    return points;
}

inline std::vector<Vec3d> UserPoints(QZ_Nurbs& o)
{
    std::vector<Vec3d> points;
    for (std::uint32_t i = 0; i < Peer::NumPoints(o); ++i)
        points.push_back(Peer::GetGlobalPoint(o, static_cast<int>(i)));
    return points;
}

inline std::vector<ParamNotification::Kind> Kinds(const QZ_Nurbs& o)
{
    std::vector<ParamNotification::Kind> kinds;
    for (const ParamNotification& n : o.Notifications())
        kinds.push_back(n.kind);
    return kinds;
}

inline int CountUpdates(const QZ_Nurbs& o, int which)
{
    int count = 0;
    for (const ParamNotification& n : o.Notifications())
        if (n.kind == ParamNotification::Update && n.value == which)
            ++count;
    return count;
}

inline bool IsFinite(const Vec3d& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

inline ::testing::AssertionResult Near(const Vec3d& actual, const Vec3d& expected, double tolerance)
{
    const double distance = (actual - expected).Length();
    if (distance <= tolerance)
        return ::testing::AssertionSuccess();
    std::ostringstream text;
    text.precision(17);
    text << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is " << distance
         << " from (" << expected.x << ", " << expected.y << ", " << expected.z << "), tolerance "
         << tolerance;
    return ::testing::AssertionFailure() << text.str();
}

// A camera whose pixel covers the same world length everywhere.
class FixedPixelCamera : public Camera
{
public:
    explicit FixedPixelCamera(double pixelSize) : m_pixelSize(pixelSize) {}
    double PixelSize(const Vec3d&) const override { return m_pixelSize; }

private:
    double m_pixelSize; // scene units per pixel
};

// Restores the core's planet radius, current context and camera and removes any terrain.
class CoreStateGuard
{
public:
    CoreStateGuard()
        : m_radius(globalCore.PlanetRadius()), m_context(globalCore.currentContext),
          m_camera(globalCore.currentCamera)
    {
    }
    ~CoreStateGuard()
    {
        globalCore.SetPlanetRadius(m_radius);
        globalCore.currentContext = m_context;
        globalCore.currentCamera = m_camera;
        globalCore.SetTerrain({});
    }
    CoreStateGuard(const CoreStateGuard&) = delete;
    CoreStateGuard& operator=(const CoreStateGuard&) = delete;

private:
    double m_radius;
    FunContext m_context;
    Camera* m_camera;
};

// A globe of radius kGlobeRadius around the world origin (the planet centre), seen from the z axis
// by a camera kEyeHeight from the centre looking at it, with n user points on the globe along
// the great circle y = 0, kPointSpacing radians apart and symmetric about the z axis. The
// object sits at the top of the globe, (0, 0, kGlobeRadius), as a creation drag across the arc
// would place it, so object space and world space differ by that translation.
//
// Known without the code under test: the curve lies in the plane y = 0, which the camera sees
// edge-on as the view's horizontal centre line, and any point with x = y = 0 (the middle of the
// curve between the two central points) appears at the view's centre.
struct GlobeScene
{
    static constexpr double kGlobeRadius = 1000.0; // scene units
    static constexpr double kEyeHeight = 3000.0;   // eye at (0, 0, kEyeHeight)
    static constexpr double kFieldOfView = 40.0;   // degrees, vertical
    static constexpr int kViewWidth = 320;         // pixels
    static constexpr int kViewHeight = 240;        // pixels
    static constexpr double kPointSpacing = 0.2;   // radians along the great circle

    explicit GlobeScene(int n = 6)
    {
        globalCore.SetPlanetRadius(kGlobeRadius);
        camera.Set(Vec3d(0.0, 0.0, kEyeHeight), Vec3d(0.0, 0.0, 0.0), Vec3d(0.0, 1.0, 0.0),
                   kFieldOfView, kViewWidth, kViewHeight);
        globalCore.currentCamera = &camera;
        std::vector<Vec3d> local;
        for (int i = 0; i < n; ++i) {
            const double angle = (i - 0.5 * (n - 1)) * kPointSpacing;
            world.push_back(
                Vec3d(kGlobeRadius * std::sin(angle), 0.0, kGlobeRadius * std::cos(angle)));
            local.push_back(world.back() - placement);
        }
        object = MakePlacedObject(local);
        Peer::MoveBy(*object, placement);
    }

    Vec3d Eye() const { return camera.Eye(); }
    // User point i in world space, as the object holds it now.
    Vec3d WorldPoint(int i) const { return Peer::GetGlobalPoint(*object, i) * object->Transform(); }
    Vec2d ScreenOf(const Vec3d& p) const
    {
        Vec2d screen(-1.0, -1.0);
        camera.WorldToScreen(p, screen);
        return screen;
    }
    // A viewport position moved by whole pixels (y down).
    static Vec2d Shifted(const Vec2d& at, double dxPixels, double dyPixels)
    {
        return Vec2d(at.x + dxPixels / kViewWidth, at.y + dyPixels / kViewHeight);
    }
    // World length of one pixel at p.
    double Pixel(const Vec3d& p) const { return camera.PixelSize(p); }

    // Passes one mouse event to the object as the host does; kind 0 press, 1 release, 3 move.
    bool Send(int kind, const Vec2d& at, bool keyA = false, bool keyB = false, int level = 2)
    {
        VexaMouseEvent event;
        event.kind = kind;
        event.state.x = at.x;
        event.state.y = at.y;
        event.state.modifiers.keyA = keyA;
        event.state.modifiers.keyB = keyB;
        event.state.level = level;
        return object->HandleUIMouseEvent(event);
    }
    bool Move(const Vec2d& at, bool keyA = false, bool keyB = false)
    {
        return Send(3, at, keyA, keyB);
    }
    bool Press(const Vec2d& at, bool keyA = false, bool keyB = false)
    {
        return Send(0, at, keyA, keyB);
    }
    bool Release(const Vec2d& at) { return Send(1, at); }

    // What the host hands to the drawing hooks of this view.
    DrawingContext Context(int level = 2, bool keyA = false, bool keyB = false)
    {
        DrawingContext context;
        context.uiState.level = level;
        context.uiState.modifiers.keyA = keyA;
        context.uiState.modifiers.keyB = keyB;
        context.viewportWidth = kViewWidth;
        context.viewportHeight = kViewHeight;
        context.camera = &camera;
        return context;
    }

    CoreStateGuard guard; // first: restores the core after everything else is gone
    Camera camera;
    Vec3d placement{0.0, 0.0, kGlobeRadius};
    std::vector<Vec3d> world; // the user points as placed, world space
    std::unique_ptr<QZ_Nurbs> object;
};

} // namespace objtest
