#pragma once

#include "Nurbs.h"
#include "VexaTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

struct CurveWorkspace;

// The global curve of a path object: its point records, the quadratic curve interpolating them,
// sample tables (1024 samples per record over t in [0, 1]) and a bounding box.
//
// Public interface is fixed; the implementation may add private members (caches for speed).
class SP_NurbsCurve final : public Nurbs
{
public:
    SP_NurbsCurve(int order, unsigned pointCount, bool closed);
    ~SP_NurbsCurve();
    SP_NurbsCurve(const SP_NurbsCurve&) = delete;
    SP_NurbsCurve& operator=(const SP_NurbsCurve&) = delete;

    // Point of the curve nearest to the line {linePoint + u lineDir} (lineDir of unit length)
    // within range, found as NearestPoint finds the point nearest to a position. False, with
    // *tOut = 0 and *pointOut = SamplePointAt(0), when the point of the line nearest to the origin
    // lies outside the bounds widened by 500 units on every side (the quick rejection).
    // maxDistance (scene units) belongs to the host's interface and leaves the answer alone: a
    // line that passes farther from the curve still gets the curve's nearest point.
    virtual bool ClosestPoint(const Vec3d* linePoint, const Vec3d* lineDir, double* tOut,
                              Vec3d* pointOut, double maxDistance, const ParamInterval* range);
    virtual void SetPoint(int index, const Vec3d& p);
    virtual Vec3d GetPoint(int index);
    virtual int PointCount();
    virtual void GetPointInfo(int index, GlobalPointInfo& info);
    virtual double TotalLength();
    virtual int IntervalLength(double* out, double tolerance, const ParamInterval* range);

    void Rebuild();

    // Point of the curve nearest to position within range: the global minimum of the distance,
    // to within 1e-10 of the curve's size (the diagonal of its points' box) and the rounding of
    // its coordinates. range null: the whole curve; a given range (either order) is intersected
    // with [0, 1], and one wholly outside it stands for its nearer end. t receives the parameter
    // and point the exact curve point there; along a stretch at one distance, its start. False,
    // outputs untouched, without a usable curve or for a position that is not finite. Allocates
    // nothing; reads the polynomial form of every span that the last Rebuild made (before one,
    // it evaluates the curve itself, many times more slowly).
    bool NearestPoint(const Vec3d& position, double& t, Vec3d& point,
                      const ParamInterval* range = nullptr) const;

    void EvaluateD1(double t, Vec3d& point, Vec3d& d1, int side, int* hint) const;
    void EvaluateD2(double t, Vec3d& point, Vec3d& d1, Vec3d& d2, int side, int* hint) const;
    bool LookupSample(double t, int& lo, int& hi);
    double LengthAt(double t);
    Vec3d SampleAt(double t, Vec3d& tangent, Vec3d& bend);
    Vec3d SamplePointAt(double t);
    double ParameterAtLength(double s, Vec3d& point, Vec3d& tangent, Vec3d& bend);

    std::uint32_t SampleCount() const { return m_sampleCount; }
    double SampleStep() const { return m_sampleStep; }
    const BBox3d& Bounds() const { return m_bounds; }
    bool Closed() const { return m_closed; }

private:
    friend struct SP_NurbsCurveTestPeer;

    void AllocateSamples();
    void BuildSampleTables();

    // Rebuild steps (SP_NurbsCurve_Build.cpp).
    void SolveVertices();
    void UpdatePowerForm();
    void UpdateRecords();
    // The 27-step bisection of ParameterAtLength, one table interpolation per step.
    double BisectLength(double s);
    // The same 27 steps answered from a search of the length table, each step decided without
    // interpolating unless it lies near the crossing; false (nothing decided) near ties, outside
    // the table or on tables not built by Rebuild.
    bool ReplayBisection(double s, double& t) const;
    // Lookup and interpolation of LengthAt on built tables (no filling).
    double InterpolatedLength(double t) const;
    // Sample index of t: truncation toward zero; anything below -1 step, at or past the end, or
    // not a number maps to the last sample (never an out-of-range float-to-int conversion).
    int SampleIndex(double t) const
    {
        const double q = t / m_sampleStep;
        const std::uint32_t last = m_sampleCount - 1u;
        if (!(q > -1.0 && q < static_cast<double>(m_sampleCount)))
            return static_cast<int>(last);
        const int index = static_cast<int>(q);
        return static_cast<std::uint32_t>(index) > last ? static_cast<int>(last) : index;
    }
    // The search of ClosestPoint and NearestPoint over t in [tmin, tmax], for the distance that
    // Metric (a type of SP_NurbsCurve_Closest.cpp) measures.
    template <class Metric>
    void SearchNearest(const Metric& metric, double tmin, double tmax, double& t,
                       Vec3d& point) const;
    // Point and first derivative at t from the power form of the last rebuild (exact to rounding).
    void EvaluatePowerForm(double t, Vec3d& point, Vec3d& d1, int& span) const;

    BBox3d m_bounds;
    std::vector<Vec3d> m_samplePoints;   // m_sampleCount + 10
    std::vector<Vec3d> m_sampleTangents; // m_sampleCount + 10, first derivative (not normalised)
    std::vector<Vec3d> m_sampleBends;    // m_sampleCount + 10
    std::vector<double> m_sampleLengths; // m_sampleCount + 10, arc length from t = 0, scene units
    std::vector<std::uint8_t> m_sampleReady; // m_sampleCount + 10; 1 when computed
    std::uint32_t m_sampleCount;             // 1024 per point record
    double m_sampleStep;                     // 1 / (m_sampleCount - 1)
    std::uint32_t m_userPointCount;
    std::uint32_t m_pointCount;            // m_userPointCount + m_extraPoints
    std::vector<GlobalPointInfo> m_points; // m_pointCount + 10 records
    std::int32_t m_degree;                 // order - 1
    bool m_closed;
    std::int32_t m_firstUserPoint; // 1 when closed, else 0
    std::int32_t m_extraPoints;    // 2 when closed, else 0

    // Scratch of the rebuild and the power form of every span, sized once at construction so that
    // rebuilds and queries allocate nothing. Owned.
    std::unique_ptr<CurveWorkspace> m_workspace;
    bool m_tablesBuilt; // every sample was computed by the last Rebuild
    bool m_usable;      // records and tables were allocated; false leaves every operation inert
};
