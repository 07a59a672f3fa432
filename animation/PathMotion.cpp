#include "PathMotion.h"

#include <algorithm>
#include <cmath>

namespace {
// The ramps in units of their own length x in [0, 1]: speed share 3x^2 - 2x^3 and distance
// share x^3 - x^4 / 2 (its integral), which reaches 1/2 at x = 1.
double RampSpeed(double x)
{
    return x * x * (3.0 - 2.0 * x);
}

double RampDistance(double x)
{
    return x * x * x * (1.0 - 0.5 * x);
}
} // namespace

PathMotion::PathMotion(const MotionOptions& options) : m_options(options)
{
    m_total = options.speed * options.duration;
    // Each ramp covers half the distance the cruise speed would cover in its time.
    m_cruise = m_total / (options.duration - 0.5 * (options.easeIn + options.easeOut));
}

double PathMotion::DistanceAt(double tau, double& speed) const
{
    const double a = m_options.easeIn;
    const double b = m_options.easeOut;
    const double end = m_options.duration;
    if (tau < a) { // never with a = 0: tau is at least 0
        speed = m_cruise * RampSpeed(tau / a);
        return m_cruise * a * RampDistance(tau / a);
    }
    if (tau > end - b) { // never with b = 0: tau is at most the duration
        const double x = (end - tau) / b;
        speed = m_cruise * RampSpeed(x);
        return m_total - m_cruise * b * RampDistance(x);
    }
    speed = m_cruise;
    return m_cruise * (0.5 * a + (tau - a));
}

void PathMotion::PlaceOnPath(double distance, double& s, int& direction) const
{
    const double length = m_options.length;
    direction = 1;
    if (m_options.pingPong) {
        const double u = std::fmod(distance, 2.0 * length);
        if (u <= length) {
            s = u;
        } else {
            s = 2.0 * length - u;
            direction = -1;
        }
    } else if (m_options.closed) {
        // Deliberate: the end of a lap is shown at the length, not at 0 (the same point on a
        // closed path), so a one-lap flight ends at s = length.
        const double laps = std::floor(distance / length);
        s = distance - laps * length;
        if (s <= 0.0 && laps > 0.0)
            s = length;
    } else {
        s = distance;
    }
    s = std::clamp(s, 0.0, length);
}

MotionState PathMotion::At(double tau) const
{
    MotionState state;
    const double time = std::clamp(tau, 0.0, m_options.duration);
    state.distance = DistanceAt(time, state.speed);
    PlaceOnPath(state.distance, state.s, state.direction);
    if (!m_options.closed && !m_options.pingPong && state.distance > m_options.length)
        state.speed = 0.0; // an open path's flight stops at its end
    return state;
}
