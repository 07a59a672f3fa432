#include "OrbitCamera.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kMaxElevation = 0.5 * kPi - 1e-3; // radians; short of the pole, where up and
                                                   // the view direction would coincide
constexpr double kPlanetViewDistance = 3.0;        // planet radii from the centre to the eye
constexpr double kMinDistance = 1e-6;              // scene units; the zoom stops here
constexpr double kMaxDistance = 1e12;
constexpr double kDegreesToRadians = kPi / 180.0;
constexpr double kFrameElevation = 55.0 * kDegreesToRadians; // above the target's horizon
constexpr double kFrameMargin = 1.15; // distance factor beyond the one that just fits

Vec3d Unit(const Vec3d& v)
{
    const double length = v.Length();
    return length > 0.0 ? v / length : Vec3d(0.0, 0.0, 1.0);
}

// A unit vector perpendicular to the unit vector n.
Vec3d Perpendicular(const Vec3d& n)
{
    const Vec3d axis = std::fabs(n.x) < 0.9 ? Vec3d(1.0, 0.0, 0.0) : Vec3d(0.0, 1.0, 0.0);
    return Unit(axis - n * axis.Dot(n));
}
} // namespace

void OrbitCamera::Place(const Vec3d& eye, const Vec3d& target, const Vec3d& up, double fovY)
{
    m_fovY = fovY;
    m_target = target;
    m_distance = std::max((eye - target).Length(), kMinDistance);
    m_up = Unit(up);
    m_side = Perpendicular(m_up);
    const Vec3d back = Unit(eye - target);
    m_elevation = std::asin(std::clamp(back.Dot(m_up), -1.0, 1.0));
    const Vec3d flat = back - m_up * back.Dot(m_up);
    m_azimuth = std::atan2(flat.Dot(m_up.Cross(m_side)), flat.Dot(m_side));
}

void OrbitCamera::Frame(const Vec3d& centre, double radius, double aspect)
{
    m_target = centre;
    // Up is away from the planet centre for a scene on the globe, else the world's z axis.
    m_up = centre.Length() > radius ? Unit(centre) : Vec3d(0.0, 0.0, 1.0);
    m_side = Perpendicular(m_up);
    m_azimuth = -0.5 * kPi;
    m_elevation = kFrameElevation;
    const double halfY = 0.5 * m_fovY * kDegreesToRadians;
    const double halfX = std::atan(std::tan(halfY) * aspect);
    m_distance =
        std::clamp(std::max(radius, kMinDistance) / std::sin(std::min(halfX, halfY)) * kFrameMargin,
                   kMinDistance, kMaxDistance);
}

void OrbitCamera::FramePlanet(double radius)
{
    m_target = Vec3d();
    m_up = Vec3d(0.0, 0.0, 1.0);
    m_side = Vec3d(1.0, 0.0, 0.0);
    m_distance = std::max(radius, 1.0) * kPlanetViewDistance;
    m_azimuth = 0.0;
    m_elevation = kFrameElevation;
}

Vec3d OrbitCamera::Eye() const
{
    const Vec3d front = m_up.Cross(m_side);
    const Vec3d flat = m_side * std::cos(m_azimuth) + front * std::sin(m_azimuth);
    return m_target + (flat * std::cos(m_elevation) + m_up * std::sin(m_elevation)) * m_distance;
}

void OrbitCamera::Orbit(double turnRight, double turnUp)
{
    m_azimuth -= turnRight;
    m_elevation = std::clamp(m_elevation + turnUp, -kMaxElevation, kMaxElevation);
}

void OrbitCamera::Pan(double dx, double dy, double aspect)
{
    const Camera camera = ViewCamera(1000, std::max(1, static_cast<int>(1000 / aspect)));
    // The view's height at the target, scene units.
    const double height = 2.0 * m_distance * std::tan(0.5 * m_fovY * kDegreesToRadians);
    m_target -= camera.Right() * (dx * height * aspect);
    m_target += camera.Up() * (dy * height);
}

void OrbitCamera::ZoomToward(double x, double y, double factor, const Camera& current)
{
    if (!(factor > 0.0))
        return;
    Vec3d origin;
    Vec3d direction;
    current.ScreenToRay(x, y, origin, direction);
    const double along = direction.Dot(current.Forward());
    if (!(along > 0.0))
        return;
    // The point under the cursor at the target's depth stays under the cursor: the target and
    // the eye both move toward it by the same share.
    const Vec3d under = origin + direction * (m_distance / along);
    const double distance = std::clamp(m_distance / factor, kMinDistance, kMaxDistance);
    const double share = distance / m_distance;
    m_target = under + (m_target - under) * share;
    m_distance = distance;
}

Camera OrbitCamera::ViewCamera(int width, int height) const
{
    Camera camera;
    camera.Set(Eye(), m_target, m_up, m_fovY, width, height);
    return camera;
}
