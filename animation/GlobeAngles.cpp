#include "GlobeAngles.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kDegree = 3.14159265358979323846 / 180.0; // radians
constexpr double kMinSine = 1e-9; // sine of the tilt below which the view is taken as straight
                                  // down or up, where heading and roll are one turn

struct LocalAxes
{
    Vec3d east;
    Vec3d north;
    Vec3d up;
};

LocalAxes AxesAt(double latitude, double longitude)
{
    const double phi = latitude * kDegree;
    const double lambda = longitude * kDegree;
    LocalAxes a;
    a.up = Vec3d(std::cos(phi) * std::cos(lambda), std::cos(phi) * std::sin(lambda), std::sin(phi));
    a.east = Vec3d(-std::sin(lambda), std::cos(lambda), 0.0);
    a.north = a.up.Cross(a.east);
    return a;
}

// The unrolled top of the view and the view direction for heading and tilt (radians).
void Unrolled(const LocalAxes& a, double heading, double tilt, Vec3d& forward, Vec3d& top)
{
    const Vec3d towards = a.north * std::cos(heading) + a.east * std::sin(heading);
    forward = towards * std::sin(tilt) - a.up * std::cos(tilt);
    top = towards * std::cos(tilt) + a.up * std::sin(tilt);
}

double Wrapped360(double degrees)
{
    const double d = std::fmod(degrees, 360.0);
    return d < 0.0 ? d + 360.0 : d;
}
} // namespace

GlobeCamera GlobeAngles(const Frame& frame, double radius)
{
    GlobeCamera c;
    const Vec3d& p = frame.position;
    const double distance = p.Length();
    c.height = distance - radius;
    c.latitude = std::atan2(p.z, std::hypot(p.x, p.y)) / kDegree;
    c.longitude = p.x == 0.0 && p.y == 0.0 ? 0.0 : std::atan2(p.y, p.x) / kDegree;
    const LocalAxes a = AxesAt(c.latitude, c.longitude);
    const Vec3d& f = frame.forward;
    const double down = -f.Dot(a.up);
    const double level = std::hypot(f.Dot(a.east), f.Dot(a.north));
    const double tilt = std::atan2(level, down);
    c.tilt = tilt / kDegree;
    if (level < kMinSine) {
        // Straight down, the top of the view points along the heading; straight up, away.
        const double sign = down > 0.0 ? 1.0 : -1.0;
        c.heading = Wrapped360(
            std::atan2(sign * frame.up.Dot(a.east), sign * frame.up.Dot(a.north)) / kDegree);
        return c;
    }
    const double heading = std::atan2(f.Dot(a.east), f.Dot(a.north));
    c.heading = Wrapped360(heading / kDegree);
    Vec3d forward, top;
    Unrolled(a, heading, tilt, forward, top);
    const Vec3d right = forward.Cross(top);
    c.roll = std::atan2(-frame.up.Dot(right), frame.up.Dot(top)) / kDegree;
    return c;
}

Frame GlobeFrame(const GlobeCamera& camera, double radius)
{
    const LocalAxes a = AxesAt(camera.latitude, camera.longitude);
    Frame f;
    f.position = a.up * (radius + camera.height);
    Vec3d top;
    Unrolled(a, camera.heading * kDegree, camera.tilt * kDegree, f.forward, top);
    const Vec3d right = f.forward.Cross(top);
    const double roll = camera.roll * kDegree;
    f.up = top * std::cos(roll) - right * std::sin(roll);
    f.right = f.forward.Cross(f.up);
    return f;
}
