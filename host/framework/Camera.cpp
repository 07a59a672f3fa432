#include "VexaCore.h"

#include <cmath>

namespace {
constexpr double kDegreesToRadians = 3.14159265358979323846 / 180.0;

// A unit vector along v, or fallback when v has no length.
Vec3d NormalOr(const Vec3d& v, const Vec3d& fallback)
{
    const double length = v.Length();
    return length > 0.0 ? v / length : fallback;
}

// Some unit vector perpendicular to the unit vector d.
Vec3d AnyPerpendicular(const Vec3d& d)
{
    const Vec3d trial = std::fabs(d.x) < 0.9 ? Vec3d(1.0, 0.0, 0.0) : Vec3d(0.0, 1.0, 0.0);
    return NormalOr(d.Cross(trial), Vec3d(0.0, 0.0, 1.0));
}
} // namespace

Camera::Camera() = default;
Camera::~Camera() = default;

// The frame is right-handed: right = forward x up, and the view's up is right x forward, so
// (right, up, -forward) are the eye's x, y and z axes as OpenGL expects.
void Camera::Set(const Vec3d& eye, const Vec3d& target, const Vec3d& up, double fovY, int width,
                 int height)
{
    m_eye = eye;
    m_forward = NormalOr(target - eye, m_forward);
    const Vec3d right = m_forward.Cross(up);
    m_right = right.Length() > 0.0 ? right / right.Length() : AnyPerpendicular(m_forward);
    m_up = m_right.Cross(m_forward);
    m_fovY = fovY;
    m_tanHalfFov = std::tan(0.5 * m_fovY * kDegreesToRadians);
    m_width = width > 0 ? width : 1;
    m_height = height > 0 ? height : 1;
}

double Camera::Aspect() const
{
    return static_cast<double>(m_width) / m_height;
}

// At depth d the view is 2 d tan(fovY / 2) high and spans m_height pixels.
double Camera::PixelSize(const Vec3d& p) const
{
    const Vec3d d = p - m_eye;
    double depth = d.Dot(m_forward);
    if (!(depth > 0.0))
        depth = d.Length();
    return 2.0 * depth * m_tanHalfFov / m_height;
}

void Camera::ScreenToRay(double x, double y, Vec3d& origin, Vec3d& direction) const
{
    const double halfHeight = m_tanHalfFov;
    const double halfWidth = halfHeight * Aspect();
    // Viewport y runs down, the eye's up axis runs up.
    const Vec3d d =
        m_forward + m_right * ((2.0 * x - 1.0) * halfWidth) + m_up * ((1.0 - 2.0 * y) * halfHeight);
    origin = m_eye;
    direction = d / d.Length();
}

bool Camera::WorldToScreen(const Vec3d& p, Vec2d& screen) const
{
    const Vec3d d = p - m_eye;
    const double depth = d.Dot(m_forward);
    if (!(depth > 0.0))
        return false;
    const double halfHeight = m_tanHalfFov;
    const double halfWidth = halfHeight * Aspect();
    const double ndcX = d.Dot(m_right) / (depth * halfWidth);
    const double ndcY = d.Dot(m_up) / (depth * halfHeight);
    screen = Vec2d(0.5 * (ndcX + 1.0), 0.5 * (1.0 - ndcY));
    return true;
}

void Camera::ScreenToWorld(Vec3d& p, double x, double y, double distance) const
{
    Vec3d origin;
    Vec3d direction;
    ScreenToRay(x, y, origin, direction);
    p = origin + direction * distance;
}

Matrix Camera::ViewMatrix() const
{
    const Vec3d back = -m_forward;
    Matrix v;
    v.m[0][0] = m_right.x;
    v.m[1][0] = m_right.y;
    v.m[2][0] = m_right.z;
    v.m[3][0] = -m_right.Dot(m_eye);
    v.m[0][1] = m_up.x;
    v.m[1][1] = m_up.y;
    v.m[2][1] = m_up.z;
    v.m[3][1] = -m_up.Dot(m_eye);
    v.m[0][2] = back.x;
    v.m[1][2] = back.y;
    v.m[2][2] = back.z;
    v.m[3][2] = -back.Dot(m_eye);
    return v;
}

Matrix Camera::ProjectionMatrix() const
{
    const double f = 1.0 / m_tanHalfFov;
    Matrix p;
    p.m[0][0] = f / Aspect();
    p.m[1][1] = f;
    p.m[2][2] = (m_far + m_near) / (m_near - m_far);
    p.m[2][3] = -1.0;
    p.m[3][2] = 2.0 * m_far * m_near / (m_near - m_far);
    p.m[3][3] = 0.0;
    return p;
}

void Camera::ClipRange(double& nearDistance, double& farDistance) const
{
    nearDistance = m_near;
    farDistance = m_far;
}

// Ignored unless 0 < near < far (both in scene units from the eye).
void Camera::SetClipRange(double nearDistance, double farDistance)
{
    if (!(nearDistance > 0.0) || !(farDistance > nearDistance))
        return;
    m_near = nearDistance;
    m_far = farDistance;
}
