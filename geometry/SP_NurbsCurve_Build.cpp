#include "SP_NurbsCurve.h"

#include "ClenshawCurtis.h"
#include "CurveConstruction.h"
#include "CurveSamples.h"
#include "Integrator.h"
#include "SpanEvaluation.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

namespace {

// A span whose squared speed has its complex roots at least this many sample steps h from the
// real axis takes the 9-point value of every step without computing the convergence tests. Why
// they would pass: the squared speed is |d2|^2 ((u - u0)^2 + rho^2) with rho = |d1 x d2| / |d2|^2
// >= kSmoothSpan h, so on a step of half-length h / 2 the speed f is analytic inside the Bernstein
// ellipse of parameter r = 2 rho / h >= 2000, whose half-height r h / 4 is rho / 2, and there
// |f| <= M = 2 max f over the step. Clenshaw-Curtis with n + 1 points then errs by at most
// 64 M / (15 (r^2 - 1) r^n): below 1.3e-19 f for the 5-point rule, so the first test's
// 20 |i9 - i5| is below 6e-18 of its reference (about 2 f), against the 1e-4 it asks. The second
// test's r9 - 2 r5 is the difference of two trapezoid sums of f(cos theta) over [0, pi], with 8
// and 4 intervals; each errs by at most 4 M / (r^8 - 1) < 1e-25 f, against the 1e-8 asked. Both
// hold by more than 1e6 even counting the rounding of the computed values (about 1e-15 f).
constexpr double kSmoothSpan = 1e3;

// Where the speed vanishes (coincident points, a reversal) rounding can take the expanded
// squared-speed polynomial a little below zero; its magnitude is as good a value there (both are
// rounding noise of the order of 1e-8 of the speed nearby), finite, and needs no branch.
inline double SpeedFromSquare(double square)
{
    return std::sqrt(std::fabs(square));
}

// Speed |C'(x)| on one span, straight from the span's squared-speed polynomial.
struct SpanSpeed
{
    const PowerSpan* span;
    double operator()(double x) const
    {
        const double u = x - span->start;
        return SpeedFromSquare(span->speed0 + u * (span->speed1 + u * span->speed2));
    }
};

// Squared-speed polynomial of a span at u = t - start.
inline double SpeedAt(const PowerSpan& span, double u)
{
    return SpeedFromSquare(span.speed0 + u * (span.speed1 + u * span.speed2));
}

// The integrator's first two levels as the rebuild places their nodes, read once per rebuild.
struct StepRule
{
    clenshaw_curtis::FirstLevels levels;
    // The 9-point pair nearer the midpoint, in half steps from either end: the integrator
    // reaches it by its recurrence X = X + Y with Y = 2 offset5 (half - X); with half = 1 that
    // is 1 - cos(3 pi / 8).
    double offset9b;
    double rootAccuracy;
    const double* table;
    StepRule()
        : levels(Integrator::SharedWeights()),
          offset9b(levels.offset9 + 2 * levels.offset5 * (1.0 - levels.offset9)),
          rootAccuracy(std::sqrt(kLengthAccuracy)), table(Integrator::SharedWeights())
    {
    }
};

// The integrator's 5- and 9-point levels over [a, b] in one span, with its weights and its
// convergence test; false when the levels do not yet agree and the full rule must run. With
// testConvergence false (a smooth span) the 9-point value is taken as the test would take it.
// The nodes are the rebuild's own, equal to the integrator's to rounding: the span polynomial is
// evaluated at offsets from u = a - start and u = b - start (two subtractions a step instead of
// one a node), the pair nearer the midpoint at one product with offset9b. The tables' lengths
// are defined by this placement, so it stays here rather than in the shared levels.
inline bool NinePointLength(const StepRule& rule, const PowerSpan& span, double a, double b,
                            double fa, double fb, bool testConvergence, double& length)
{
    const clenshaw_curtis::FirstLevels& w = rule.levels;
    const double half = (b - a) / 2;
    const double ua = a - span.start;
    const double ub = b - span.start;
    const double d = half * w.offset5;
    const double x1 = half * w.offset9;
    const double x3 = half * rule.offset9b;
    clenshaw_curtis::FirstSamples samples;
    samples.fa = fa;
    samples.fb = fb;
    samples.left = SpeedAt(span, ua + d);
    samples.right = SpeedAt(span, ub - d);
    samples.mid = SpeedAt(span, ua + half);
    samples.nearEnds = SpeedAt(span, ua + x1) + SpeedAt(span, ub - x1);
    samples.nearMiddle = SpeedAt(span, ua + x3) + SpeedAt(span, ub - x3);
    double mean = 0.0;
    if (testConvergence) {
        const clenshaw_curtis::FirstEstimates estimates =
            clenshaw_curtis::EstimateFirstLevels(w, samples, kLengthAccuracy, rule.rootAccuracy);
        if (!estimates.converged)
            return false;
        mean = estimates.mean9;
    } else {
        mean = clenshaw_curtis::NinePointMean(w, samples);
    }
    length = mean * (b - a);
    return true;
}

// Arc length of one span piece [a, b] with its end speeds known.
__attribute__((noinline)) double PieceLength(const StepRule& rule, const PowerSpan& span, double a,
                                             double b, double fa, double fb)
{
    double length = 0.0;
    if (NinePointLength(rule, span, a, b, fa, fb, true, length))
        return length;
    double work[clenshaw_curtis::kWorkSize];
    double err = 0.0;
    SpanSpeed speed{&span};
    return clenshaw_curtis::IntegrateNested(rule.table, work, speed, a, b, fa, fb, kLengthAccuracy,
                                            rule.rootAccuracy, &err);
}

// Arc length over [a, b] summed span by span in increasing order, each piece integrated on its
// own as the arc-length integrand does; used where a sample step meets a knot or the domain's end.
double StepAcrossSpans(const StepRule& rule, const CurveWorkspace& ws, int span, double a, double b)
{
    int j = span;
    while (j > ws.firstSpan && ws.spans[static_cast<std::size_t>(j)].start > a)
        --j;
    double out = 0.0;
    for (; j <= ws.lastSpan; ++j) {
        const PowerSpan& s = ws.spans[static_cast<std::size_t>(j)];
        if (!(s.start < s.end))
            continue;
        if (b < s.start)
            break;
        if (a > s.end)
            continue;
        const double lo = a <= s.start ? s.start : a;
        const double hi = b >= s.end ? s.end : b;
        if (lo == hi) // exact on purpose: a piece of zero length adds exactly nothing
            continue;
        const SpanSpeed speed{&s};
        const double fa = speed(lo);
        const double fb = speed(hi);
        out = out + PieceLength(rule, s, lo, hi, fa, fb);
    }
    return out;
}

// Speed |C'(t)| at a sample t in span s, from the span's first derivative: the length of the
// tangent the table queries give there.
inline double SampleSpeed(const PowerSpan& s, double t)
{
    const double u = t - s.start;
    const Vec3d d1(s.d1.x + u * s.d2.x, s.d1.y + u * s.d2.y, s.d1.z + u * s.d2.z);
    return std::sqrt(d1.x * d1.x + d1.y * d1.y + d1.z * d1.z);
}

// Arc length of the sample step [a, t] that ends at sample t in span s (index span), with the
// speeds fa at a and ft at t known: the 9-point value where the step lies in the span and its
// levels agree (smooth spans skip the test), the full rule on the span where they do not, and piece
// by piece where the step crosses a knot.
inline double SampleStepLength(const StepRule& rule, const CurveWorkspace& ws, int span,
                               const PowerSpan& s, double a, double t, double fa, double ft)
{
    double step = 0.0;
    const bool inside = a >= s.start && t <= s.end;
    if (!(inside && NinePointLength(rule, s, a, t, fa, ft, !s.smoothSteps, step)))
        step = inside ? PieceLength(rule, s, a, t, fa, ft) : StepAcrossSpans(rule, ws, span, a, t);
    return step;
}

// Every sample's arc length from t = 0 (count samples a step h apart) and the span of each
// block's first sample. Samples in order, span by span: sample i at t_i lies in the span with
// start <= t_i < end (the last span also takes any t_i rounded past 1). Only the lengths are
// stored; the table queries evaluate points, tangents and bends at t_i in the same span with
// this arithmetic.
void FillSampleLengths(const CurveWorkspace& ws, double h, int count, double* lengths,
                       SampleBlock* blocks)
{
    const StepRule rule;
    double t = 0.0; // accumulated by addition, as the table's parameters are defined
    double previousSpeed = 0.0;
    int i = 0;
    for (int span = ws.firstSpan; span <= ws.lastSpan && i < count; ++span) {
        const PowerSpan& s = ws.spans[static_cast<std::size_t>(span)];
        if (!(s.start < s.end))
            continue;
        const double end = span == ws.lastSpan ? DBL_MAX : s.end;
        for (; i < count && t < end; ++i) {
            const double speed = SampleSpeed(s, t);
            if ((static_cast<std::uint32_t>(i) & (kSamplesPerBlock - 1u)) == 0u) // a block's first
                blocks[static_cast<std::uint32_t>(i) >> kBlockShift].span = span;
            // The step [t - h, t]; its start shares the previous sample's speed.
            if (i == 0)
                lengths[0] = 0.0;
            else
                lengths[i] = lengths[i - 1] +
                             SampleStepLength(rule, ws, span, s, t - h, t, previousSpeed, speed);
            previousSpeed = speed;
            t += h;
        }
    }
}

} // namespace

using curve_construction::AverageKnots;
using curve_construction::ChordParameters;

bool SP_NurbsCurve::Rebuild()
{
    const int n = static_cast<int>(m_pointCount);
    const int vertexCount = m_closed ? n + kLoopExtraVertices : n;
    if (!m_usable || m_order != kCurveOrder || m_knots == nullptr || m_vertices == nullptr ||
        m_vertexCount != vertexCount || n < kCurveOrder)
        return false;
    CurveWorkspace& ws = *m_workspace;

    // Until the vertices are solved only the parameters (scratch) and an open curve's knots
    // (kept) have changed, so a solve short of memory leaves the curve as it was.
    if (m_closed) {
        if (!RebuildLoop())
            return false;
    } else {
        ChordParameters(m_points, n, false, ws.parameters.data());
        std::copy(m_knots, m_knots + ws.keptKnots.size(), ws.keptKnots.begin());
        AverageKnots(ws.parameters.data(), n, false, m_knots);
        if (!SolveVertices()) {
            std::copy(ws.keptKnots.begin(), ws.keptKnots.end(), m_knots);
            return false;
        }
    }
    ws.powerFormValid = false;
    UpdatePowerForm();
    UpdateSpanBounds();

    m_bounds = BBox3d(); // grows from the origin, as the host expects
    BuildSampleTables(); // every sample's length and the directory the queries evaluate from
    m_tablesBuilt = true;
    ReleaseLazySamples();
    UpdateRecords();
    return true;
}

void SP_NurbsCurve::UpdatePowerForm()
{
    CurveWorkspace& ws = *m_workspace;
    const int spanCount = static_cast<int>(ws.spans.size());
    ws.firstSpan = -1;
    ws.lastSpan = 0;
    for (int j = 0; j < spanCount; ++j) {
        PowerSpan& s = ws.spans[static_cast<std::size_t>(j)];
        const double k0 = m_knots[j];
        const double k1 = m_knots[j + 1];
        const double k2 = m_knots[j + 2];
        const double k3 = m_knots[j + 3];
        s = PowerSpan{};
        s.start = k1;
        s.end = k2;
        if (!(k1 < k2))
            continue;
        const Vec3d& v0 = ws.solution[static_cast<std::size_t>(j)];
        const Vec3d& v1 = ws.solution[static_cast<std::size_t>(j + 1)];
        const Vec3d& v2 = ws.solution[static_cast<std::size_t>(j + 2)];
        // Derivative vertices of the span; differences keep large, close vertices accurate.
        const Vec3d first = (v1 - v0) / (k2 - k0);
        const Vec3d second = (v2 - v1) / (k3 - k1);
        const Vec3d change = (second - first) / (k2 - k1);
        s.point = v0 + first * (k1 - k0);
        s.d1 = first * 2.0;
        s.halfD2 = change;
        s.d2 = change * 2.0;
        s.speed0 = s.d1.Dot(s.d1);
        s.speed1 = 2.0 * s.d1.Dot(s.d2);
        s.speed2 = s.d2.Dot(s.d2);
        // Roots of the squared speed lie |d1 x d2| / |d2|^2 off the real axis (none when d2 = 0).
        s.smoothSteps = s.d1.Cross(s.d2).Length() >= kSmoothSpan * m_sampleStep * s.speed2;
        if (ws.firstSpan < 0)
            ws.firstSpan = j;
        ws.lastSpan = j;
    }
    if (ws.firstSpan < 0)
        ws.firstSpan = 0;
    ws.powerFormValid = true;
}

void SP_NurbsCurve::BuildSampleTables()
{
    CurveWorkspace& ws = *m_workspace;
    const int count = static_cast<int>(m_sampleCount);
    double* lengths = m_sampleLengths.data();
    FillSampleLengths(ws, m_sampleStep, count, lengths, m_sampleBlocks.data());
    UpdateLengthIndex();
}

void SP_NurbsCurve::UpdateRecords()
{
    const CurveWorkspace& ws = *m_workspace;
    for (std::uint32_t r = 0; r < m_pointCount; ++r) {
        GlobalPointInfo& record = m_points[r];
        m_bounds.Include(record.position);
        // The interpolation parameter: the curve passes through the record exactly there.
        record.parameter = ws.parameters[r];
        SampleAt(record.parameter, record.tangent, record.bend);
        record.length = LengthAt(record.parameter);
    }
}

void SP_NurbsCurve::EvaluatePowerForm(double t, Vec3d& point, Vec3d& d1, int& span) const
{
    const CurveWorkspace& ws = *m_workspace;
    span = FindKnotSpan(m_order, m_vertexCount, m_knots, t, 0, span);
    const PowerSpan& s = ws.spans[static_cast<std::size_t>(span)];
    const double u = t - s.start;
    point =
        Vec3d(s.point.x + u * (s.d1.x + u * s.halfD2.x), s.point.y + u * (s.d1.y + u * s.halfD2.y),
              s.point.z + u * (s.d1.z + u * s.halfD2.z));
    d1 = Vec3d(s.d1.x + u * s.d2.x, s.d1.y + u * s.d2.y, s.d1.z + u * s.d2.z);
}
