#include "QZ_Nurbs.h"

#include <algorithm>
#include <cmath>
#include <vector>

int QZ_Nurbs::MouseDown(Vec3d position, FunContext*, const Matrix& transform)
{
    m_storedVector = Vec3d(0.0, 0.0, 0.0);
    // A transform without an inverse would leave object space undefined; the object then keeps
    // the transform it has.
    Matrix inverse = transform;
    if (inverse.Invert()) {
        m_transform = transform;
        m_inverseTransform = inverse;
    }
    m_createStart = position;
    return kHandled;
}

int QZ_Nurbs::MouseDrag(Vec3d, FunContext*)
{
    return kHandled;
}

int QZ_Nurbs::MouseUp(Vec3d position, FunContext*)
{
    m_createEnd = position;
    Object::Translate((m_createStart + position) * 0.5, nullptr, nullptr);
    m_createStart *= m_inverseTransform;
    m_createEnd *= m_inverseTransform;
    m_creating = false;
    Update(-1, &globalCore.currentContext);
    return kHandled;
}

namespace {
constexpr int kPress = 0;
constexpr int kRelease = 1;
constexpr int kMove = 3;
constexpr int kLowestEditingLevel = 2; // events below this UI level are refused

// Sphere drag: the ray parameter at which {origin + t direction} (direction of unit length)
// meets the sphere of squared radius radiusSq around the world origin; the near intersection
// when the eye is outside the sphere, the one ahead when it is inside. False when the ray misses
// the sphere or, from outside, the sphere lies behind the eye.
bool RayOnSphere(const Vec3d& origin, const Vec3d& direction, double radiusSq, double& t)
{
    const double t0 = -direction.Dot(origin); // ray parameter nearest to the centre
    const double excess = radiusSq - (origin + direction * t0).LengthSquared();
    const bool outside = origin.LengthSquared() > radiusSq;
    if (excess < 0.0 || (outside && t0 < 0.0))
        return false;
    const double h = std::sqrt(std::max(excess, 0.0));
    t = outside ? t0 - h : t0 + h;
    return true;
}
} // namespace

// A keyB press inserts a point where the last hover test hit the curve, or deletes the point it
// hit.
void QZ_Nurbs::InsertOrDeleteAtHit()
{
    if (m_hitPoint == -1) {
        // AddNewPoint refuses a missing index and a 65th point itself.
        m_activePoint = m_hitSegment;
        AddNewPoint(m_hitPosition * m_inverseTransform);
        return;
    }
    m_activePoint = m_hitPoint;
    DeleteActivePoint(); // refuses to go below four points
    m_hitPoint = -1;
}

// What lies under the cursor: a user point (with the distances a drag keeps) or the curve.
void QZ_Nurbs::HoverTest(const Camera* camera, const VexaUIState& s)
{
    if (camera == nullptr) {
        m_mouseOver = false;
        m_hitPoint = -1;
        m_hitSegment = 0;
        return;
    }
    Vec3d origin;
    Vec3d direction;
    camera->ScreenToRay(s.x, s.y, origin, direction);
    // A second ray point as far from the eye as the eye is from the planet centre; one unit
    // when the eye sits at the centre, where that distance would give no direction.
    const double eyeDistance = origin.Length();
    const Vec3d farPoint = origin + direction * (eyeDistance > 0.0 ? eyeDistance : 1.0);
    const Vec3d a = origin * m_inverseTransform;
    const Vec3d b = farPoint * m_inverseTransform;
    const Vec3d along = b - a;
    const Vec3d objectDirection = along / along.Length();
    const int r = FastHit(a, objectDirection, m_hitPosition, m_hitPoint, m_hitSegment);
    m_mouseOver = r != 0;
    if (r == 0)
        return;
    camera->WorldToScreen(m_hitPosition, m_markerScreenPos);
    if (m_hitPoint != -1) {
        const Vec3d w = GetGlobalPoint(m_hitPoint) * m_transform;
        camera->WorldToScreen(w, m_markerScreenPos);
        m_dragDistance = (origin - w).Length();
        m_dragRadiusSq = w.Dot(w);
    }
}

// Moves the grabbed point to the cursor: on its sphere around the planet centre with keyA,
// else at the kept distance from the eye. No parameter changes and no notification.
void QZ_Nurbs::DragStep(const Camera* camera, const VexaUIState& s)
{
    const int i = m_hitPoint;
    if (camera == nullptr || !m_globalCurve || i < 0 ||
        static_cast<std::uint32_t>(i) >= m_numPoints)
        return;
    Vec3d p;
    double sphereDistance = 0.0;
    if (s.modifiers.keyA) {
        Vec3d origin;
        Vec3d direction;
        camera->ScreenToRay(s.x, s.y, origin, direction);
        if (!RayOnSphere(origin, direction, m_dragRadiusSq, sphereDistance)) {
            m_dragFailed = true;
            return;
        }
        p = origin + direction * sphereDistance;
    } else {
        camera->ScreenToWorld(p, s.x, s.y, m_dragDistance);
    }
    // A cursor position the camera cannot turn into a point leaves the point where it is.
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
        return;
    // So does a position whose curve would not answer with finite numbers (kept distances
    // far beyond any scene, from a host whose eye or planet is out there).
    std::vector<Vec3d> previous(m_numPoints);
    for (std::uint32_t k = 0; k < m_numPoints; ++k)
        previous[k] = GetGlobalPoint(static_cast<int>(k));
    SetGlobalPoint(i, p * m_inverseTransform);
    if (!RebuildOrRevert(previous))
        return;
    m_markerScreenPos = Vec2d(s.x, s.y);
    if (s.modifiers.keyA)
        m_dragDistance = sphereDistance;
    if (!s.modifiers.keyA)
        m_dragRadiusSq = p.Dot(p); // a switch to the sphere drag continues from here
}

bool QZ_Nurbs::HandleUIMouseEvent(VexaMouseEvent event)
{
    const VexaUIState& s = event.state;
    if (s.level < kLowestEditingLevel)
        return false;
    m_dragFailed = false;

    if (event.kind == kPress) {
        m_dragging = true;
        if (m_mouseOver && s.modifiers.keyB) {
            InsertOrDeleteAtHit();
            return true;
        }
    } else if (event.kind == kRelease) {
        m_dragging = false;
        return true;
    }

    const Camera* camera = globalCore.currentCamera;
    // A press over the curve keeps what the last move found; no new hover test.
    if (!m_dragging || !m_mouseOver)
        HoverTest(camera, s);
    if (m_dragging && event.kind == kMove && m_hitPoint != -1)
        DragStep(camera, s);
    if (event.kind == kPress)
        m_dragging = m_mouseOver; // a press away from the curve starts no drag
    return m_mouseOver;
}
