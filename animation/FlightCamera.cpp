#include "FlightCamera.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr int kSmoothSamples = 16; // orientation samples across the smoothing window
constexpr std::size_t kGridKept = 2 * kSmoothSamples + 4; // samples cached: one window's worth
constexpr double kMinTargetDistance = 1e-9; // relative to the eye's distance from the planet
                                            // centre: a closer target leaves the path's view
// Sine of the angle between a targeted view and the radial direction below which the radial up
// is turned in from the flight's direction: wide enough that passing right over a target rolls
// the view over (half a turn) across about 40 degrees of the view's swing.
constexpr double kTargetVerticalBand = 0.3420201433256687; // sin(20 degrees)
constexpr double kHalfTurnSide = 1e-6; // radians: turns within this of -pi are taken as +pi

double Smoothstep(double x)
{
    const double c = std::clamp(x, 0.0, 1.0);
    return c * c * (3.0 - 2.0 * c);
}

Vec3d Unit(const Vec3d& v)
{
    return v / v.Length();
}

// reference made orthogonal to the unit vector axis and normalised; fallback (orthogonal to
// axis) when reference lies along it.
Vec3d OrthogonalUnit(const Vec3d& reference, const Vec3d& axis, const Vec3d& fallback)
{
    const Vec3d v = reference - axis * reference.Dot(axis);
    const double m = v.Length();
    return m > 0.0 ? v / m : fallback;
}

double Dot(const Quaternion& a, const Quaternion& b)
{
    return a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
}
} // namespace

Frame FrameOfQuaternion(const Quaternion& q, const Vec3d& position)
{
    // The rotation's columns are the camera's x (right), y (up) and z (back) axes.
    const double w = q.w, x = q.x, y = q.y, z = q.z;
    Frame f;
    f.position = position;
    f.right = Vec3d(1.0 - 2.0 * (y * y + z * z), 2.0 * (x * y + w * z), 2.0 * (x * z - w * y));
    f.up = Vec3d(2.0 * (x * y - w * z), 1.0 - 2.0 * (x * x + z * z), 2.0 * (y * z + w * x));
    f.forward = -Vec3d(2.0 * (x * z + w * y), 2.0 * (y * z - w * x), 1.0 - 2.0 * (x * x + y * y));
    return f;
}

FlightCamera::FlightCamera(const PathFrames& frames, const PathMotion& motion, double duration,
                           const CameraOptions& options)
    : m_frames(frames), m_motion(motion), m_duration(duration), m_options(options)
{
    m_gridStep = options.smooth / kSmoothSamples;
}

void FlightCamera::SetLift(std::function<double(double)> lift)
{
    m_lift = std::move(lift);
    m_grid.clear();
}

Vec3d FlightCamera::UnliftedEye(double time) const
{
    const MotionState state = m_motion.At(time);
    const Frame path = m_frames.At(state.s, state.direction, state.speed);
    if (m_options.aim != CameraAim::Chase)
        return path.position;
    return path.position - path.forward * m_options.chaseBack + path.up * m_options.chaseUp;
}

CameraPose FlightCamera::Raw(double time) const
{
    const double at = std::clamp(time, 0.0, m_duration);
    const MotionState state = m_motion.At(at);
    const Frame path = m_frames.At(state.s, state.direction, state.speed);
    CameraPose pose;
    pose.s = state.s;
    pose.pathPoint = path.position;
    pose.frame = path;
    Vec3d eye = path.position;
    if (m_options.aim == CameraAim::Chase)
        eye += path.up * m_options.chaseUp - path.forward * m_options.chaseBack;
    Vec3d radial = eye - m_options.planetCentre;
    const double distance = radial.Length();
    radial = distance > 0.0 ? radial / distance : path.up;
    if (m_lift) {
        pose.lift = m_lift(at);
        eye += radial * pose.lift;
    }
    pose.frame.position = eye;
    if (m_options.aim == CameraAim::Path)
        return pose;

    const Vec3d target = m_options.aim == CameraAim::Chase ? path.position : m_options.target;
    const Vec3d towards = target - eye;
    if (!(towards.Length() > kMinTargetDistance * std::max(distance, 1.0)))
        return pose; // at the target: the path's view
    const Vec3d forward = Unit(towards);
    // Up radial at the eye. Looking nearly straight down (or up) the radial up turns fast about
    // the view, by half a turn when the flight passes right over (or under) the target; there it
    // is turned from the flight's direction by a share of the angle to the radial up that grows
    // with the weight, a half turn always the same way round, so the view rolls over once,
    // spread across the band, instead of flipping.
    const Vec3d reference =
        OrthogonalUnit(path.forward, forward, OrthogonalUnit(path.up, forward, path.right));
    const Vec3d across = radial - forward * radial.Dot(forward);
    const double weight = Smoothstep(across.Length() / kTargetVerticalBand);
    Vec3d up = reference;
    if (across.Length() > 0.0) {
        const Vec3d radialUp = across / across.Length();
        double angle = std::atan2(reference.Cross(radialUp).Dot(forward), reference.Dot(radialUp));
        if (angle < kHalfTurnSide - kPi)
            angle += 2.0 * kPi; // near a half turn: always the positive way
        up = OrthogonalUnit(reference * std::cos(weight * angle) +
                                forward.Cross(reference) * std::sin(weight * angle),
                            forward, reference);
    }
    pose.frame.forward = forward;
    pose.frame.up = up;
    pose.frame.right = forward.Cross(up);
    return pose;
}

const Quaternion& FlightCamera::GridOrientation(long long j) const
{
    if (!m_grid.empty() && (j < m_grid.front().first || j > m_grid.back().first + 1))
        m_grid.clear(); // a jump in time (the window's slider): start again
    if (!m_grid.empty() && j <= m_grid.back().first)
        return m_grid[static_cast<std::size_t>(j - m_grid.front().first)].second;
    const double time = std::clamp(static_cast<double>(j) * m_gridStep, 0.0, m_duration);
    m_grid.emplace_back(j, CameraQuaternion(Raw(time).frame));
    while (m_grid.size() > kGridKept)
        m_grid.pop_front();
    return m_grid.back().second;
}

CameraPose FlightCamera::At(double time) const
{
    const double at = std::clamp(time, 0.0, m_duration);
    CameraPose pose = Raw(at);
    if (!(m_options.smooth > 0.0))
        return pose;
    // A raised cosine over [at - half, at + half]: zero at both edges, so the mean, and with it
    // the angular speed, changes continuously with the time. Samples past the ends are the end
    // orientations, which hold the view there at most half the window.
    const double half = 0.5 * m_options.smooth;
    const Quaternion centre = CameraQuaternion(pose.frame);
    const long long first = static_cast<long long>(std::ceil((at - half) / m_gridStep));
    const long long last = static_cast<long long>(std::floor((at + half) / m_gridStep));
    Quaternion sum{0.0, 0.0, 0.0, 0.0};
    for (long long j = first; j <= last; ++j) {
        const double offset = static_cast<double>(j) * m_gridStep - at;
        const double weight = 0.5 * (1.0 + std::cos(kPi * offset / half));
        const Quaternion& q = GridOrientation(j);
        const double sign = Dot(q, centre) < 0.0 ? -weight : weight; // q and -q: one turn
        sum = {sum.w + sign * q.w, sum.x + sign * q.x, sum.y + sign * q.y, sum.z + sign * q.z};
    }
    const double norm = std::sqrt(Dot(sum, sum));
    if (!(norm > 0.0))
        return pose;
    const Quaternion mean{sum.w / norm, sum.x / norm, sum.y / norm, sum.z / norm};
    pose.frame = FrameOfQuaternion(mean, pose.frame.position);
    return pose;
}
