#pragma once

#include "PathFrames.h"
#include "PathMotion.h"

#include <deque>
#include <functional>
#include <utility>

// The camera of a flight, one for qzhost animate and the window's flight view: where the eye is
// at a time and where it looks. On the path it looks along the path's frame; with a target (a
// fixed point of interest, or the path point itself for a chase view from behind and above)
// it looks at the target with the up radial at the eye.

enum class CameraAim { Path, LookAt, Chase };

struct CameraOptions
{
    CameraAim aim = CameraAim::Path;
    Vec3d target;           // LookAt: the point looked at, world coordinates
    double chaseBack = 0.0; // Chase: scene units behind the path point along its forward
    double chaseUp = 0.0;   // Chase: scene units above it along its up
    double smooth = 0.0;    // seconds, >= 0: the window over which the orientation is averaged
                            // about each time; 0 for none
    Vec3d planetCentre;     // the targeted views' up points away from it
};

struct CameraPose
{
    double s = 0.0;    // the path point's distance along the path, scene units
    Vec3d pathPoint;   // world coordinates
    Frame frame;       // the eye (frame.position) and the view, orthonormal
    double lift = 0.0; // scene units the eye was raised along the radial direction
};

class FlightCamera
{
public:
    // frames and motion must outlive this object; duration in seconds, > 0.
    FlightCamera(const PathFrames& frames, const PathMotion& motion, double duration,
                 const CameraOptions& options);

    // The eye is raised by lift(time) scene units away from the planet centre; none by default.
    void SetLift(std::function<double(double)> lift);

    // The pose at time (seconds, clamped to [0, duration]). With smoothing the orientation is a
    // weighted mean over the window centred on time; the eye is never moved by the smoothing, so
    // it never lags behind the path.
    CameraPose At(double time) const;
    // The eye at time before any lift.
    Vec3d UnliftedEye(double time) const;

private:
    CameraPose Raw(double time) const;
    // The orientation at grid time j * step, kept while later times still need it.
    const Quaternion& GridOrientation(long long j) const;

    const PathFrames& m_frames;
    const PathMotion& m_motion;
    double m_duration;
    CameraOptions m_options;
    std::function<double(double)> m_lift;
    double m_gridStep = 0.0; // seconds between the smoothing's samples
    mutable std::deque<std::pair<long long, Quaternion>> m_grid; // by increasing index
};

// The frame whose camera rotation is q (see CameraQuaternion), at position.
Frame FrameOfQuaternion(const Quaternion& q, const Vec3d& position);
