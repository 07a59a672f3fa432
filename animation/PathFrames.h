#pragma once

#include "VexaTypes.h"

#include <vector>

// A moving frame along a path: forward along the unit tangent, up either away from the planet
// centre (radial) or carried along by the rotation-minimising frame, right = forward x up; with
// an optional bank into turns and a look-ahead for cameras.

// What the frame reads from a path, in world coordinates: its length and, at a distance along
// it, the point and the first derivative (any positive multiple of the unit tangent).
class PathSampler
{
public:
    virtual ~PathSampler() = default;
    virtual double Length() const = 0; // scene units, > 0
    virtual bool Closed() const = 0;
    // s in [0, Length()].
    virtual void Sample(double s, Vec3d& point, Vec3d& tangent) const = 0;
};

enum class UpMode { Radial, RotationMinimising };

struct FrameOptions
{
    UpMode up = UpMode::Radial;
    Vec3d planetCentre;           // radial up points away from it
    Vec3d startUp{0.0, 0.0, 1.0}; // rotation-minimising: the up wanted at the start (made
                                  // orthogonal to forward); not used by the radial up
    bool bank = false;            // roll into turns as a coordinated turn does
    double gravity = 9.81;        // scene units per second squared, for the bank
    double lookAhead = 0.0;       // scene units; > 0 points forward at the path point this
                                  // far ahead
    // Radial up only: the fastest the up may turn about forward, relative to the frame carried
    // along the path, in radians per scene unit flown; 0 for no limit. Where the radial up would
    // turn faster (a climb through the vertical that changes heading) the up follows it at this
    // rate, so the view turns at most by the flight direction's turn plus this.
    double maxTwistRate = 0.0;
};

// One orthonormal right-handed frame: right = forward x up.
struct Frame
{
    Vec3d position;
    Vec3d forward;
    Vec3d up;
    Vec3d right;
};

// A unit quaternion (w, x, y, z) rotating a camera that looks along -z with +y up into frame.
struct Quaternion
{
    double w = 1.0;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};
Quaternion CameraQuaternion(const Frame& frame);

class PathFrames
{
public:
    // Walks the path once at fine steps; path must outlive this object.
    PathFrames(const PathSampler& path, const FrameOptions& options);

    // The frame at s (clamped to [0, length]) for a flight in direction (+1 or -1) at speed
    // (scene units per second, for the bank).
    Frame At(double s, int direction, double speed) const;

private:
    struct Entry
    {
        Vec3d tangent;     // unit
        Vec3d up;          // unit, orthogonal to tangent
        bool held = false; // the twist limit held the up back from the radial up here
    };

    void Walk();
    void SpreadSeamTwist();
    // Position and unit tangent at s; s beyond the ends (0 and the length included as they are)
    // wraps on a closed path and continues along the end tangent on an open one.
    void Locate(double s, Vec3d& point, Vec3d& tangent) const;
    // The up of the frame without bank or look-ahead at s in [0, length]; held says the twist
    // limit holds it back from the radial up there.
    Vec3d BaseUp(double s, const Vec3d& point, const Vec3d& tangent, bool& held) const;
    // The radial up wanted at an entry, turned from carried at most as far as the twist limit
    // allows over one step.
    Vec3d LimitedRadialUp(const Vec3d& point, const Vec3d& tangent, const Vec3d& carried,
                          bool& held) const;
    // The radial up at point for forward, its sign and, near vertical, its direction taken from
    // reference (a unit vector orthogonal to forward).
    Vec3d RadialUp(const Vec3d& point, const Vec3d& forward, const Vec3d& reference) const;
    // The chord from s0 to s1 (either order) integrated from the unit tangents by Simpson's rule
    // with t0 and t1 the tangents there: it agrees with the tangents the path reports, which
    // points interpolated between its samples do not at distances below a sample step.
    Vec3d Chord(double s0, const Vec3d& t0, double s1, const Vec3d& t1) const;
    // The curvature vector dT/ds at s, scene units^-1.
    Vec3d Curvature(double s) const;

    const PathSampler& m_path;
    FrameOptions m_options;
    double m_length = 0.0;
    double m_step = 0.0;          // scene units between entries
    std::vector<Entry> m_entries; // at s = i * m_step, the last at the length
};
