#include "PathFrames.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int kTableSteps = 8192; // frames carried along the path at this many equal steps
// Before it is normalised the radial up is |radial x forward| long: the sine of the angle
// between forward and the radial direction. Below sin 8 degrees it is blended with the carried
// frame's up, more of the latter the nearer forward comes to radial (all of it when forward is
// radial), so a path that climbs vertically keeps the up it had and never flips.
constexpr double kVerticalBand = 0.13917310096006544; // sin(8 degrees)
constexpr double kCurvatureShare = 1e-3; // half the arc, relative to the length, over which the
                                         // change of the unit tangent gives the curvature
constexpr double kMaxBank = 1.0471975511965976; // radians (60 degrees) either way
constexpr double kMinLookChord = 1e-9;   // relative to the look-ahead: shorter chords keep forward
constexpr double kOppositeLimit = 1e-12; // 1 + cos below this: directions taken as opposite
constexpr double kTangentProbe = 1e-9;   // relative to the length, for a zero derivative
constexpr double kMinPerpendicular = 1e-6; // relative: a vector this close to the axis has no
                                           // usable orthogonal part

double Smoothstep(double x)
{
    const double c = std::clamp(x, 0.0, 1.0);
    return c * c * (3.0 - 2.0 * c);
}

// v made orthogonal to the unit vector axis; not normalised.
Vec3d Orthogonal(const Vec3d& v, const Vec3d& axis)
{
    return v - axis * v.Dot(axis);
}

// A unit vector orthogonal to the unit vector axis: wanted made orthogonal, or else the world
// axis least aligned with axis.
Vec3d Perpendicular(const Vec3d& wanted, const Vec3d& axis)
{
    Vec3d v = Orthogonal(wanted, axis);
    if (v.Length() > kMinPerpendicular * wanted.Length())
        return v / v.Length();
    const Vec3d fallback =
        std::fabs(axis.x) <= std::fabs(axis.y) && std::fabs(axis.x) <= std::fabs(axis.z)
            ? Vec3d(1.0, 0.0, 0.0)
            : (std::fabs(axis.y) <= std::fabs(axis.z) ? Vec3d(0.0, 1.0, 0.0)
                                                      : Vec3d(0.0, 0.0, 1.0));
    v = Orthogonal(fallback, axis);
    return v / v.Length();
}

// The up r0 of a frame with tangent t0 carried along a step with the given chord to tangent t1
// by the double-reflection method: a reflection in the bisecting plane of the chord, then one
// that takes the reflected tangent to t1. Tangents of unit length; the result is unit and
// orthogonal to t1.
Vec3d Carry(const Vec3d& chord, const Vec3d& t0, const Vec3d& r0, const Vec3d& t1)
{
    const Vec3d& v1 = chord;
    const double c1 = v1.Dot(v1);
    Vec3d r = r0;
    Vec3d t = t0;
    if (c1 > 0.0) {
        r = r0 - v1 * (2.0 / c1 * v1.Dot(r0));
        t = t0 - v1 * (2.0 / c1 * v1.Dot(t0));
    }
    const Vec3d v2 = t1 - t;
    const double c2 = v2.Dot(v2);
    if (c2 > 0.0)
        r = r - v2 * (2.0 / c2 * v2.Dot(r));
    return Perpendicular(r, t1);
}

// v turned by the smallest rotation that takes the unit vector a to the unit vector b; v as it
// is when a and b are opposite (no smallest rotation).
Vec3d TurnWith(const Vec3d& a, const Vec3d& b, const Vec3d& v)
{
    const double c = a.Dot(b);
    if (1.0 + c < kOppositeLimit)
        return v;
    const Vec3d w = a.Cross(b); // axis times the sine
    return v * c + w.Cross(v) + w * (w.Dot(v) / (1.0 + c));
}

// v turned by angle (radians, right-handed) about the unit vector axis; v orthogonal to axis.
Vec3d TurnAbout(const Vec3d& v, const Vec3d& axis, double angle)
{
    return v * std::cos(angle) + axis.Cross(v) * std::sin(angle);
}
} // namespace

Quaternion CameraQuaternion(const Frame& frame)
{
    // The rotation's columns are the camera's x, y and z axes in world coordinates.
    const Vec3d back = -frame.forward;
    const double m00 = frame.right.x, m01 = frame.up.x, m02 = back.x;
    const double m10 = frame.right.y, m11 = frame.up.y, m12 = back.y;
    const double m20 = frame.right.z, m21 = frame.up.z, m22 = back.z;
    Quaternion q;
    const double trace = m00 + m11 + m22;
    // The largest of the four components is computed from the diagonal, the others from it.
    if (trace > 0.0) {
        const double r = 2.0 * std::sqrt(1.0 + trace);
        q = {0.25 * r, (m21 - m12) / r, (m02 - m20) / r, (m10 - m01) / r};
    } else if (m00 > m11 && m00 > m22) {
        const double r = 2.0 * std::sqrt(1.0 + m00 - m11 - m22);
        q = {(m21 - m12) / r, 0.25 * r, (m01 + m10) / r, (m02 + m20) / r};
    } else if (m11 > m22) {
        const double r = 2.0 * std::sqrt(1.0 + m11 - m00 - m22);
        q = {(m02 - m20) / r, (m01 + m10) / r, 0.25 * r, (m12 + m21) / r};
    } else {
        const double r = 2.0 * std::sqrt(1.0 + m22 - m00 - m11);
        q = {(m10 - m01) / r, (m02 + m20) / r, (m12 + m21) / r, 0.25 * r};
    }
    const double norm = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    const double sign = q.w < 0.0 ? -1.0 : 1.0;
    return {sign * q.w / norm, sign * q.x / norm, sign * q.y / norm, sign * q.z / norm};
}

PathFrames::PathFrames(const PathSampler& path, const FrameOptions& options)
    : m_path(path), m_options(options)
{
    m_length = path.Length();
    m_step = m_length / kTableSteps;
    Walk();
    if (path.Closed() && options.up == UpMode::RotationMinimising)
        SpreadSeamTwist();
}

void PathFrames::Walk()
{
    m_entries.resize(kTableSteps + 1);
    for (int i = 0; i <= kTableSteps; ++i) {
        Entry& e = m_entries[static_cast<std::size_t>(i)];
        const double s = i == kTableSteps ? m_length : m_length * i / kTableSteps;
        Vec3d point;
        Locate(s, point, e.tangent);
        if (i == 0) {
            const Vec3d wanted =
                m_options.up == UpMode::Radial ? point - m_options.planetCentre : m_options.startUp;
            e.up = Perpendicular(wanted, e.tangent);
            if (m_options.up == UpMode::Radial)
                e.up = RadialUp(point, e.tangent, e.up);
            continue;
        }
        const Entry& previous = m_entries[static_cast<std::size_t>(i - 1)];
        const double previousS = m_length * (i - 1) / kTableSteps;
        e.up = Carry(Chord(previousS, previous.tangent, s, e.tangent), previous.tangent,
                     previous.up, e.tangent);
        if (m_options.up == UpMode::Radial)
            e.up = LimitedRadialUp(point, e.tangent, e.up, e.held);
    }
}

void PathFrames::SpreadSeamTwist()
{
    // The frame carried once around the loop comes back turned about the tangent; the angle is
    // taken out bit by bit in proportion to the distance, so the end frame is the start frame.
    const Entry& first = m_entries.front();
    const Entry& last = m_entries.back();
    const Vec3d start =
        Perpendicular(TurnWith(first.tangent, last.tangent, first.up), last.tangent);
    const double twist = std::atan2(last.up.Cross(start).Dot(last.tangent), last.up.Dot(start));
    for (int i = 1; i <= kTableSteps; ++i) {
        Entry& e = m_entries[static_cast<std::size_t>(i)];
        e.up = Perpendicular(TurnAbout(e.up, e.tangent, twist * i / kTableSteps), e.tangent);
    }
}

void PathFrames::Locate(double s, Vec3d& point, Vec3d& tangent) const
{
    double at = s;
    if (m_path.Closed() && (s < 0.0 || s > m_length)) { // the length itself stays the end
        at = s - std::floor(s / m_length) * m_length;
        at = std::clamp(at, 0.0, m_length);
    }
    const double inside = std::clamp(at, 0.0, m_length);
    Vec3d derivative;
    m_path.Sample(inside, point, derivative);
    if (!(derivative.Length() > 0.0)) {
        // A point where the curve stops: the direction of the chord through it.
        const double probe = kTangentProbe * m_length;
        Vec3d before, after, unused;
        m_path.Sample(std::max(0.0, inside - probe), before, unused);
        m_path.Sample(std::min(m_length, inside + probe), after, unused);
        derivative = after - before;
        if (!(derivative.Length() > 0.0))
            derivative = Vec3d(1.0, 0.0, 0.0);
    }
    tangent = derivative / derivative.Length();
    if (at != inside) // past an open path's end: straight on along the end tangent
        point += tangent * (at - inside);
}

Vec3d PathFrames::RadialUp(const Vec3d& point, const Vec3d& forward, const Vec3d& reference) const
{
    Vec3d radial = point - m_options.planetCentre;
    const double distance = radial.Length();
    if (!(distance > 0.0))
        return reference;
    radial = radial / distance;
    const Vec3d across = Orthogonal(radial, forward);
    const double m = across.Length();
    if (!(m > 0.0)) // forward along the radial direction: there is no radial up at all
        return reference;
    // The sign that keeps the up continuous: away from the centre in level flight, towards it
    // once a loop has turned the flight over.
    Vec3d up = across / m;
    if (up.Dot(reference) < 0.0)
        up = -up;
    const double weight = Smoothstep(m / kVerticalBand);
    return Perpendicular(up * weight + reference * (1.0 - weight), forward);
}

Vec3d PathFrames::LimitedRadialUp(const Vec3d& point, const Vec3d& tangent, const Vec3d& carried,
                                  bool& held) const
{
    const Vec3d wanted = RadialUp(point, tangent, carried);
    held = false;
    if (!(m_options.maxTwistRate > 0.0))
        return wanted;
    const double twist = std::atan2(carried.Cross(wanted).Dot(tangent), carried.Dot(wanted));
    const double allowed = m_options.maxTwistRate * m_step;
    if (std::fabs(twist) <= allowed)
        return wanted;
    held = true;
    return Perpendicular(TurnAbout(carried, tangent, twist < 0.0 ? -allowed : allowed), tangent);
}

Vec3d PathFrames::BaseUp(double s, const Vec3d& point, const Vec3d& tangent, bool& held) const
{
    // Both neighbouring table frames carried to s and blended by the share of the step, so the
    // frame is continuous from one step to the next.
    const int i = std::clamp(static_cast<int>(s / m_step), 0, kTableSteps - 1);
    const Entry& a = m_entries[static_cast<std::size_t>(i)];
    const Entry& b = m_entries[static_cast<std::size_t>(i + 1)];
    const double share = std::clamp((s - m_step * i) / m_step, 0.0, 1.0);
    const double sA = m_length * i / kTableSteps;
    const double sB = i + 1 == kTableSteps ? m_length : m_length * (i + 1) / kTableSteps;
    const Vec3d fromA = Carry(Chord(sA, a.tangent, s, tangent), a.tangent, a.up, tangent);
    const Vec3d fromB = Carry(Chord(sB, b.tangent, s, tangent), b.tangent, b.up, tangent);
    const Vec3d carried = Perpendicular(fromA * (1.0 - share) + fromB * share, tangent);
    // Where the limit holds either entry back, the entries already carry the limited up and the
    // blend of the two is it; elsewhere both entries are radial and so is the up between them.
    held = a.held || b.held;
    return m_options.up == UpMode::Radial && !held ? RadialUp(point, tangent, carried) : carried;
}

Vec3d PathFrames::Chord(double s0, const Vec3d& t0, double s1, const Vec3d& t1) const
{
    Vec3d middle, tangent;
    Locate(0.5 * (s0 + s1), middle, tangent);
    return (t0 + tangent * 4.0 + t1) * ((s1 - s0) / 6.0);
}

Vec3d PathFrames::Curvature(double s) const
{
    const double half = kCurvatureShare * m_length;
    double low = s - half;
    double high = s + half;
    if (!m_path.Closed()) {
        low = std::max(low, 0.0);
        high = std::min(high, m_length);
    }
    Vec3d p, before, after;
    Locate(low, p, before);
    Locate(high, p, after);
    return (after - before) / (high - low);
}

Frame PathFrames::At(double s, int direction, double speed) const
{
    const double at = std::clamp(s, 0.0, m_length);
    Frame frame;
    Vec3d tangent;
    Locate(at, frame.position, tangent);
    bool held = false;
    Vec3d up = BaseUp(at, frame.position, tangent, held);
    Vec3d forward = direction < 0 ? -tangent : tangent;

    if (m_options.lookAhead > 0.0) {
        Vec3d ahead, unused;
        Locate(at + (direction < 0 ? -m_options.lookAhead : m_options.lookAhead), ahead, unused);
        const Vec3d chord = ahead - frame.position;
        if (chord.Length() > kMinLookChord * m_options.lookAhead) {
            const Vec3d towards = chord / chord.Length();
            up = TurnWith(forward, towards, up);
            forward = towards;
            if (m_options.up == UpMode::Radial && !held)
                up = RadialUp(frame.position, forward, Perpendicular(up, forward));
        }
    }
    up = Perpendicular(up, forward);
    Vec3d right = forward.Cross(up);

    if (m_options.bank && speed > 0.0) {
        // A coordinated turn: the lift tilts towards the turn's centre until it balances the
        // sideways acceleration speed^2 * curvature against gravity.
        const double sideways = speed * speed * Curvature(at).Dot(right);
        const double bank =
            std::clamp(std::atan(sideways / m_options.gravity), -kMaxBank, kMaxBank);
        const Vec3d bankedUp = up * std::cos(bank) + right * std::sin(bank);
        up = Perpendicular(bankedUp, forward);
        right = forward.Cross(up);
    }
    frame.forward = forward;
    frame.up = up;
    frame.right = right;
    return frame;
}
