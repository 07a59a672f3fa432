#pragma once

// The timing of a flight along a path: how far it has flown at a time, how fast, and where on
// the path that is.

struct MotionOptions
{
    double length = 0.0;   // of the path, scene units, > 0
    double duration = 0.0; // seconds, > 0
    double speed = 0.0;    // scene units per second, >= 0; the constant speed without easing
    double easeIn = 0.0;   // seconds of speeding up from rest at the start, 0 for none
    double easeOut = 0.0;  // seconds of slowing down to rest at the end; easeIn + easeOut
                           // <= duration
    bool closed = false;   // a closed path is flown lap after lap
    bool pingPong = false; // back and forth between the ends instead
};

struct MotionState
{
    double distance = 0.0; // flown since the start, scene units
    double s = 0.0;        // position along the path from its start, [0, length]
    double speed = 0.0;    // scene units per second, >= 0
    int direction = 1;     // +1 along the path's direction, -1 against it (ping-pong way back)
};

// Without easing the distance at time tau is speed * tau. With easing the speed rises from 0
// over easeIn and falls to 0 over easeOut as a smoothstep (so the acceleration is continuous
// too), and the cruise speed between is raised so that the flight covers the same distance,
// speed * duration, in the same time.
class PathMotion
{
public:
    explicit PathMotion(const MotionOptions& options);

    // The state at tau seconds, clamped to [0, duration].
    MotionState At(double tau) const;
    // Scene units per second between the ramps.
    double CruiseSpeed() const { return m_cruise; }
    // Scene units flown by the end: speed * duration.
    double TotalDistance() const { return m_total; }

private:
    double DistanceAt(double tau, double& speed) const;
    // Where the distance flown lies on the path, and which way the flight goes there.
    void PlaceOnPath(double distance, double& s, int& direction) const;

    MotionOptions m_options;
    double m_total = 0.0;
    double m_cruise = 0.0;
};
