#pragma once

#include "SP_NurbsCurve.h"
#include "VexaTypes.h"

#include <memory>
#include <vector>

// The curve a path object builds through its points, made here with the geometry's own class
// exactly as the object makes it (so that a fit measured on it is the path the project holds).
class TrackCurve
{
public:
    // Builds the curve through 1 to 64 points; false (the previous curve kept) otherwise or when
    // memory is short.
    bool Build(const std::vector<Vec3d>& points, bool closed);
    bool Valid() const { return static_cast<bool>(m_curve); }
    SP_NurbsCurve& Curve() const { return *m_curve; }
    double Length() const { return m_curve->LengthAt(1.0); } // as the object's CurveLength()

private:
    std::unique_ptr<SP_NurbsCurve> m_curve;
};

// Distances from positions to the whole curve (the global minimum over t in [0, 1]), in scene
// units: the one place the track fit measures how far a point lies from its path. The curve's
// own nearest-point search answers; it reads the tables of the last rebuild.
class CurveDistance
{
public:
    explicit CurveDistance(const TrackCurve& curve) : m_curve(curve.Curve()) {}
    // Distance from p to the nearest point of the curve, and that point's parameter; infinity
    // for a position that is not finite.
    double Distance(const Vec3d& p, double* parameter = nullptr) const;
    // The largest Distance over points.
    double Largest(const std::vector<Vec3d>& points) const;

private:
    const SP_NurbsCurve& m_curve;
};
