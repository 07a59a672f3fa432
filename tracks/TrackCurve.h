#pragma once

#include "SP_NurbsCurve.h"
#include "VexaTypes.h"

#include <memory>
#include <vector>

// The curve a path object builds through its points, made here with the geometry's own class
// exactly as the object makes it (so that a fit measured on it is the path the project holds):
// at least four records, with fewer points the first and last doubled at the ends of the row.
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
// units: the one place the track fit measures how far a point lies from its path.
class CurveDistance
{
public:
    explicit CurveDistance(const TrackCurve& curve);
    // Distance from p to the nearest point of the curve, and that point's parameter.
    double Distance(const Vec3d& p, double* parameter = nullptr) const;
    // The largest Distance over points.
    double Largest(const std::vector<Vec3d>& points) const;

private:
    struct Chunk
    {
        Vec3d centre;
        double radius = 0.0; // every sample of the chunk lies within it
        std::size_t first = 0;
        std::size_t end = 0; // one past the last sample
    };
    double Refine(const Vec3d& p, std::size_t sample, double& parameter) const;

    SP_NurbsCurve& m_curve;
    std::vector<Vec3d> m_samples;     // the exact curve at m_parameters
    std::vector<double> m_parameters; // ascending, 0 to 1
    std::vector<Chunk> m_chunks;
    double m_largestStep = 0.0; // longest chord between neighbouring samples, scene units
};
