#pragma once

#include "VexaCore.h"

// The window's view: an eye orbiting a target at a distance, with an up direction fixed when the
// view is framed (away from the planet centre for a target on the globe). Angles in radians,
// distances in scene units, cursor positions as fractions of the viewport (as VexaUIState).
class OrbitCamera
{
public:
    // Eye at eye looking at target; up is the direction the orbit keeps upright (it need not be
    // perpendicular to the view). fovY in degrees, vertical.
    void Place(const Vec3d& eye, const Vec3d& target, const Vec3d& up, double fovY);
    // Looks at a sphere of the given radius around centre from above it at an angle, so that it
    // fills the view of the given aspect (width / height).
    void Frame(const Vec3d& centre, double radius, double aspect);
    // The whole planet seen from a few radii away (an empty scene).
    void FramePlanet(double radius);

    void Orbit(double turnRight, double turnUp);
    // Moves the target (and the eye with it) across the view by a cursor step.
    void Pan(double dx, double dy, double aspect);
    // Divides the distance by factor (> 1 comes closer), keeping the point under the cursor at
    // (x, y) where it is on the screen.
    void ZoomToward(double x, double y, double factor, const Camera& current);

    // The host's camera for a view of width x height pixels, with clipping planes left to the
    // caller.
    Camera ViewCamera(int width, int height) const;
    const Vec3d& Target() const { return m_target; }
    double Distance() const { return m_distance; }
    Vec3d Eye() const;

private:
    Vec3d m_target;
    Vec3d m_up{0.0, 0.0, 1.0};   // unit
    Vec3d m_side{1.0, 0.0, 0.0}; // unit, perpendicular to m_up: azimuth 0
    double m_distance = 1.0;     // eye to target, > 0
    double m_azimuth = 0.0;      // around m_up from m_side
    double m_elevation = 0.5;    // above the plane perpendicular to m_up
    double m_fovY = 45.0;        // degrees
};
