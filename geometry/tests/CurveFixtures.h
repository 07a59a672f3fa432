#pragma once

// Shared by the geometry tests: access to the curve's tables, point rows with known shapes, and
// the literal per-sample computation of the tables that a rebuild must reproduce.

#include "CurveSamples.h"
#include "SP_NurbsCurve.h"

#include <algorithm>
#include <cstdint>
#include <vector>

struct SP_NurbsCurveTestPeer
{
    // The tables as the queries read them: from the power form once built, else the lazy fill.
    static std::vector<Vec3d> Points(const SP_NurbsCurve& c)
    {
        return Column(c, c.m_samplePoints, [&](std::uint32_t k) { return c.SamplePoint(k); });
    }
    static std::vector<Vec3d> Tangents(const SP_NurbsCurve& c)
    {
        return Column(c, c.m_sampleTangents, [&](std::uint32_t k) { return c.SampleTangent(k); });
    }
    static std::vector<Vec3d> Bends(const SP_NurbsCurve& c)
    {
        return Column(c, c.m_sampleBends,
                      [&](std::uint32_t k) { return c.SampleBend(k, c.SampleTangent(k)); });
    }
    static const std::vector<double>& Lengths(const SP_NurbsCurve& c) { return c.m_sampleLengths; }
    static std::vector<std::uint8_t>& Ready(SP_NurbsCurve& c) { return c.m_sampleReady; }
    static const std::vector<std::int32_t>& BlockSpans(const SP_NurbsCurve& c)
    {
        return c.m_blockSpans;
    }
    // Every length no fill could give, so that an entry a fill leaves alone shows.
    static void PoisonLengths(SP_NurbsCurve& c)
    {
        std::fill(c.m_sampleLengths.begin(), c.m_sampleLengths.end(), -1.0);
    }
    static const CurveWorkspace& Workspace(const SP_NurbsCurve& c) { return *c.m_workspace; }
    static double SampleParameter(const SP_NurbsCurve& c, std::uint32_t k)
    {
        return c.SampleParameter(k);
    }
    // As before a first rebuild: no sample computed (lengths 0), so lookups compute what they read.
    static void ForgetSamples(SP_NurbsCurve& c)
    {
        c.m_tablesBuilt = false;
        c.EnsureLazySamples();
        for (std::uint32_t i = 0; i < c.m_sampleCount; ++i) {
            c.m_sampleReady[i] = 0;
            c.m_sampleLengths[i] = 0.0;
        }
    }
    static std::uint32_t RecordCount(const SP_NurbsCurve& c) { return c.m_pointCount; }
    static const GlobalPointInfo& Record(const SP_NurbsCurve& c, int r)
    {
        return c.m_points[static_cast<std::size_t>(r)];
    }
    template <typename Sample>
    static std::vector<Vec3d> Column(const SP_NurbsCurve& c, const std::vector<Vec3d>& lazy,
                                     const Sample& sample)
    {
        if (!c.m_tablesBuilt)
            return lazy;
        std::vector<Vec3d> column(c.m_sampleCount);
        for (std::uint32_t k = 0; k < c.m_sampleCount; ++k)
            column[k] = sample(k);
        return column;
    }
    static void SetRecord(SP_NurbsCurve& c, int r, const Vec3d& p)
    {
        c.m_points[static_cast<std::size_t>(r)].position = p;
    }
};

namespace fixtures {

constexpr double kPi = 3.14159265358979323846;

// splitmix64: the same numbers on every platform.
class Random
{
public:
    explicit Random(std::uint64_t seed) : m_state(seed) {}
    double Uniform() // in [0, 1)
    {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z = z ^ (z >> 31);
        return static_cast<double>(z >> 11) / 9007199254740992.0;
    }
    double Uniform(double a, double b) { return a + (b - a) * Uniform(); }

private:
    std::uint64_t m_state;
};

// Radius 100, pitch 30 (rise per turn), a point every 30 degrees, about the z axis.
std::vector<Vec3d> HelixRow(int n);
// A 500 km great-circle arc on a sphere of radius 6,371,000 about the origin, heights varying by
// +-50, from 47 N 8 E heading 60 degrees east of north.
std::vector<Vec3d> PlanetRow(int n);
// n points along a smooth random space curve (a sum of a few sines per coordinate, seeded), with
// uneven spacing; scale about 100 scene units.
std::vector<Vec3d> SmoothRandomRow(int n, std::uint64_t seed);

// n points on a circle of the given radius about the z axis, point 0 on the x axis.
std::vector<Vec3d> CircleRow(int n, double radius);
// n points around the latitude 47 N on a sphere of radius 6,371,000 about the origin.
std::vector<Vec3d> PlanetRing(int n);
// n points once around the z axis at uneven angles, radii 60 to 100, heights within +-20.
std::vector<Vec3d> RandomLoop(int n, std::uint64_t seed);

// The curve through the points (open or a loop, as the curve was made), rebuilt.
void Build(SP_NurbsCurve& curve, const std::vector<Vec3d>& points);

// The tables of the literal computation on the curve's current knots and vertices: every sample
// by the container's rational span evaluation at t accumulated by addition, every step's length
// by a fresh Integrator per span piece over the arc-length integrand, every bend by the full
// window sum of tangent differences.
struct Tables
{
    std::vector<Vec3d> points;
    std::vector<Vec3d> tangents;
    std::vector<Vec3d> bends;
    std::vector<double> lengths;
};
Tables LiteralTables(const SP_NurbsCurve& curve);

// Largest |v| (vectors) or |x| of the first n entries.
double LargestNorm(const std::vector<Vec3d>& v, std::size_t n);
double LargestMagnitude(const std::vector<double>& v, std::size_t n);

// Distance from a point to the line {origin + u direction}, direction of unit length.
double DistanceToLine(const Vec3d& p, const Vec3d& origin, const Vec3d& direction);

} // namespace fixtures
