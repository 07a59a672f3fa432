#pragma once

#include "Nurbs.h"
#include "VexaTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

struct CurveWorkspace;
struct PowerSpan;

constexpr int kCurveOrder = 3; // the rebuild makes quadratic curves only
// The fewest records of a loop: a curve made closed with fewer points is open.
constexpr std::uint32_t kMinLoopPoints = 3;

// A run of kSamplesPerBlock samples of a built table: where its parameters start and how they go
// on. With the span its first sample lies in (kept per curve, beside it) enough to give any of
// its samples from the power form without storing them. The parameters depend on the sample count
// alone, so curves of one count share one directory of them.
struct SampleBlock
{
    double start = 0.0;     // parameter of the block's first sample, accumulated by addition
    double increment = 0.0; // the block's steps all add exactly this (when uniform)
    bool uniform = false;   // start + k increment is sample k's accumulated parameter exactly
};

// The global curve of a path object: its point records, the quadratic curve interpolating them,
// sample tables (1024 samples per record over t in [0, 1]) and a bounding box.
//
// Open: the curve runs from record 0 at t = 0 to the last record at t = 1. Closed (3 or more
// points; fewer make an open curve): a periodic quadratic loop through records 0 .. n - 1 and
// back to record 0, C(0) = C(1) = record 0, one record per point. Its knots and vertices are the
// loop cut open at t = 0: clamped, n + 3 vertices, so that every evaluation of an open curve
// serves it unchanged.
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

    // The curve through the records: knots, vertices, the power form and the sample tables, and
    // every record's parameter, tangent, bend and length. False, with the curve answering as it
    // did before (only the records' positions are new), where it cannot be rebuilt: an inert
    // curve (memory was short when it was made), another order or fewer than three records, or no
    // memory for the dense solve's scratch, which the first rebuild that needs it reserves.
    bool Rebuild();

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
    friend struct FullSampleTables; // the reference tables of the tests and benchmarks

    void AllocateSamples();
    void BuildSampleTables();
    // The per-sample tables of the lazy fill, made on the first lookup on tables not built by a
    // rebuild and released by the next rebuild; false when memory is short.
    bool EnsureLazySamples();
    void ReleaseLazySamples();

    // Sample k of a built table (k < m_sampleCount), from the power form with the arithmetic of
    // the rebuild (inline, in CurveSamples.h).
    double SampleParameter(std::uint32_t k) const;
    const PowerSpan& SampleSpan(std::uint32_t k, double t) const;
    Vec3d SamplePoint(std::uint32_t k) const;
    Vec3d SampleTangent(std::uint32_t k) const;
    void SamplePointTangent(std::uint32_t k, Vec3d& point, Vec3d& tangent) const;
    // Tangents of samples k and k + 1 (k + 1 < m_sampleCount) in one lookup.
    void SampleTangentPair(std::uint32_t k, Vec3d& first, Vec3d& second) const;
    // Samples k and k + 1 at once: their parameters and spans, points and tangents, or points.
    void SamplePairSpans(std::uint32_t k, double& t0, double& t1, const PowerSpan*& s0,
                         const PowerSpan*& s1) const;
    void SamplePointTangentPair(std::uint32_t k, Vec3d& point0, Vec3d& tangent0, Vec3d& point1,
                                Vec3d& tangent1) const;
    void SamplePointPair(std::uint32_t k, Vec3d& point0, Vec3d& point1) const;
    // The bend of sample k: the mean tangent change per step over its window, over its speed.
    Vec3d SampleBend(std::uint32_t k, const Vec3d& tangent) const;
    // The bends of samples k and k + 1 (k + 1 < m_sampleCount) from their tangents.
    void SampleBendPair(std::uint32_t k, const Vec3d& tangent0, const Vec3d& tangent1, Vec3d& bend0,
                        Vec3d& bend1) const;
    // The same on a loop, whose windows wrap at the seam; out of line (SP_NurbsCurve_Tables.cpp),
    // so that the open curve's pair stays small enough to be inlined into the table queries.
    void LoopBendPair(std::uint32_t k, const Vec3d& tangent0, const Vec3d& tangent1, Vec3d& bend0,
                      Vec3d& bend1) const;

    // Rebuild steps: the open curve's solve (SP_NurbsCurve_Solve.cpp; the knots in
    // SP_NurbsCurve_Knots.cpp, the rank-deficient solve in SP_NurbsCurve_RankDeficient.cpp) and
    // the loop's (SP_NurbsCurve_Loop.cpp) return false, having written no vertex and no knot,
    // when the dense solve's scratch cannot be reserved; the power form and the records in
    // SP_NurbsCurve_Build.cpp.
    bool SolveVertices();
    // Closed curves: chord parameters and averaged knots taken around the loop, the periodic
    // system, and the loop's clamped vertices and knots.
    bool RebuildLoop();
    bool SolveLoopVertices();
    void UpdatePowerForm();
    // The records' box and the closest-point search's tree of span bounds, from the power form
    // (SP_NurbsCurve_SpanBounds.cpp).
    void UpdateSpanBounds();
    void UpdateRecords();
    // ParameterAtLength's index of the length table (SP_NurbsCurve_Length.cpp), from the table.
    void UpdateLengthIndex();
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
    // size: the diagonal of the records' box (PointsBox), to which the search's stop is relative.
    template <class Metric>
    void SearchNearest(const Metric& metric, double size, double tmin, double tmax, double& t,
                       Vec3d& point) const;
    // The box of the records' positions, scene units.
    void PointsBox(Vec3d& low, Vec3d& high) const;
    // Point and first derivative at t from the power form of the last rebuild (exact to rounding).
    void EvaluatePowerForm(double t, Vec3d& point, Vec3d& d1, int& span) const;

    BBox3d m_bounds;
    // Built tables store per sample only its arc length; points, tangents and bends come from
    // the power form. The four lazy columns are empty unless a lookup ran on tables not built.
    std::vector<double> m_sampleLengths; // m_sampleCount + 10, arc length from t = 0, scene units
    // One per kSamplesPerBlock samples: the parameters, shared by every curve of this sample count
    // (owned by the process's directory of counts, never freed), and the span of each block's
    // first sample (set by the rebuild).
    const SampleBlock* m_blockParameters;
    std::vector<std::int32_t> m_blockSpans;
    std::vector<Vec3d> m_samplePoints;       // lazy: m_sampleCount + 10
    std::vector<Vec3d> m_sampleTangents;     // lazy: first derivative (not normalised)
    std::vector<Vec3d> m_sampleBends;        // lazy: the exact second derivative
    std::vector<std::uint8_t> m_sampleReady; // lazy: 1 when computed
    std::uint32_t m_sampleCount;             // 1024 per point record
    double m_sampleStep;                     // 1 / (m_sampleCount - 1)
    std::uint32_t m_userPointCount;
    std::uint32_t m_pointCount;            // records: one per user point
    std::vector<GlobalPointInfo> m_points; // m_pointCount + 10 records
    std::int32_t m_degree;                 // order - 1
    bool m_closed;                         // a loop; never with fewer than 3 points

    // Scratch of the rebuild and the power form of every span, sized once at construction so that
    // rebuilds and queries allocate nothing; only the dense solve's scratch waits for the first
    // rebuild that needs it. Owned.
    std::unique_ptr<CurveWorkspace> m_workspace;
    bool m_tablesBuilt; // every sample was computed by the last Rebuild
    bool m_usable;      // records and tables were allocated; false leaves every operation inert
};
