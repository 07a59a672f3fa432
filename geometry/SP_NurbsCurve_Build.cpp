#include "SP_NurbsCurve.h"

#include "CurveSamples.h"
#include "SampleFill.h"
#include "SpanEvaluation.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A distance's share of the length finds its sample to within this many samples on curves of
// even speed (chord parameters of open paths keep it within a few); beyond, ParameterAtLength
// searches the coarse lengths first.
constexpr double kEvenSpeedSamples = 16.0;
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

// The lengths of every coarseStride-th sample of the count in lengths, and of the last one.
void CopyCoarseLengths(CurveWorkspace& ws, const double* lengths, int count)
{
    const std::size_t coarseCount = ws.coarseLengths.size();
    for (std::size_t c = 0; c + 1 < coarseCount; ++c)
        ws.coarseLengths[c] = lengths[c * static_cast<std::size_t>(ws.coarseStride)];
    if (coarseCount > 0)
        ws.coarseLengths[coarseCount - 1] = lengths[count - 1];
}

// Whether a distance's share of the total length leads to within kEvenSpeedSamples of its
// sample at every coarse sample (of count samples, the last one total from t = 0); false too
// where the length is no number.
bool EvenSpeed(const CurveWorkspace& ws, double total, int count)
{
    const std::size_t coarseCount = ws.coarseLengths.size();
    double spread = 0.0; // in samples
    for (std::size_t c = 0; c < coarseCount; ++c) {
        const double sample =
            c + 1 < coarseCount ? static_cast<double>(c * static_cast<std::size_t>(ws.coarseStride))
                                : static_cast<double>(count - 1);
        const double off = std::fabs(ws.coarseLengths[c] / total * (count - 1) - sample);
        spread = off > spread ? off : spread;
    }
    return spread <= kEvenSpeedSamples;
}

double Distance(const Vec3d& a, const Vec3d& b)
{
    return (a - b).Length();
}

// Chord-length parameters t(0) = 0 .. t(n - 1) of the first n records. An open path ends at
// t(n - 1) = 1 exactly; a loop counts the closing chord from the last record back to record 0 as
// one more, so that t(n) = 1 (not stored) is record 0 again. Uniform parameters where the chords
// sum to zero, to no number or beyond the doubles (coordinates whose squares overflow), where the
// ratios would be NaN.
void ChordParameters(const std::vector<GlobalPointInfo>& records, int n, bool closed, double* t)
{
    auto position = [&records](int i) -> const Vec3d& {
        return records[static_cast<std::size_t>(i)].position;
    };
    const int lastComputed = closed ? n - 1 : n - 2;
    const int chordCount = closed ? n : n - 1;
    t[0] = 0.0;
    double total = 0.0;
    for (int i = 1; i < n; ++i)
        total += Distance(position(i), position(i - 1));
    if (closed)
        total += Distance(position(0), position(n - 1));
    if (total > 0.0 && std::isfinite(total)) {
        for (int i = 1; i <= lastComputed; ++i) {
            const double next = t[i - 1] + Distance(position(i), position(i - 1)) / total;
            // A loop's parameters can round past 1 where the closing chord is zero.
            t[i] = closed && next > 1.0 ? 1.0 : next;
        }
    } else {
        for (int i = 1; i <= lastComputed; ++i)
            t[i] = static_cast<double>(i) / static_cast<double>(chordCount);
    }
    if (!closed)
        t[n - 1] = 1.0;
}

// Knots by averaging two neighbouring parameters. Open paths: the n + 1 knots 0, 0,
// (t(1) + t(2)) / 2 .. (t(n - 3) + t(n - 2)) / 2, 1, 1 (clamped ends). Loops: the periodic knots
// u(k) = (t(k) + t(k + 1)) / 2 with t(n) = 1, so that t(k) lies in span [u(k - 1), u(k)], stored
// from u(-2) to u(n): n + 3 of them.
void AverageKnots(const double* t, int n, bool closed, double* knots)
{
    if (!closed) {
        for (int j = 0; j <= n - 4; ++j)
            knots[j + 2] = (t[j + 1] + t[j + 2]) / 2;
        knots[0] = 0.0;
        knots[1] = 0.0;
        knots[n - 1] = 1.0;
        knots[n] = 1.0;
        return;
    }
    double* u = knots;
    for (int k = 0; k + 1 < n; ++k)
        u[k + 2] = (t[k] + t[k + 1]) / 2;
    u[n + 1] = (t[n - 1] + 1.0) / 2;
    u[0] = u[n] - 1.0;     // u(-2) = u(n - 2) - 1
    u[1] = u[n + 1] - 1.0; // u(-1) = u(n - 1) - 1: never above 0
    u[n + 2] = u[2] + 1.0; // u(n) = u(0) + 1
}

} // namespace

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

    m_bounds = BBox3d(); // grows from the origin, as the host expects
    BuildSampleTables(); // every sample's length and the directory the queries evaluate from
    m_tablesBuilt = true;
    ReleaseLazySamples();
    UpdateRecords();
    return true;
}

bool SP_NurbsCurve::RebuildLoop()
{
    CurveWorkspace& ws = *m_workspace;
    const int n = static_cast<int>(m_pointCount);
    auto position = [this](int i) -> const Vec3d& {
        return m_points[static_cast<std::size_t>(i)].position;
    };

    ChordParameters(m_points, n, true, ws.parameters.data());
    double* u = ws.loopKnots.data();
    AverageKnots(ws.parameters.data(), n, true, u);
    // Periodic vertex k: the middle Bezier point of span k.
    if (!SolveLoopVertices())
        return false;

    // The loop cut open at t = 0, which lies in span 0: clamped knots 0, 0, u(0) .. u(n - 1),
    // 1, 1 and vertices P0, the two pieces of span 0 around the seam, spans 1 .. n - 1 as they
    // are, P0. The tangent at the seam is that of span 0 at t = 0, so both ends share it.
    Vec3d* v = ws.solution.data();
    const double h0 = u[2] - u[1];
    const double h1 = u[3] - u[2];
    const double hLast = u[n + 1] - u[n];
    const double seam = h0 > 0.0 ? -u[1] / h0 : 0.0; // where t = 0 lies in span 0
    const Vec3d incoming = hLast + h0 > 0.0 ? (v[0] - v[n - 1]) * (2.0 / (hLast + h0)) : Vec3d();
    const Vec3d outgoing = h0 + h1 > 0.0 ? (v[1] - v[0]) * (2.0 / (h0 + h1)) : Vec3d();
    const Vec3d tangent = incoming * (1.0 - seam) + outgoing * seam;
    for (int k = n - 1; k >= 1; --k)
        v[k + 1] = v[k];
    const Vec3d& start = position(0);
    v[0] = start;
    v[1] = start + tangent * (u[2] / 2);
    v[n + 1] = start - tangent * ((1.0 - u[n + 1]) / 2);
    v[n + 2] = start;

    m_knots[0] = 0.0;
    m_knots[1] = 0.0;
    for (int k = 0; k < n; ++k)
        m_knots[k + 2] = u[k + 2];
    m_knots[n + 2] = 1.0;
    m_knots[n + 3] = 1.0;
    for (int i = 0; i < n + kLoopExtraVertices; ++i) {
        SetVertex(i, v[i]);
        SetVertexWeight(i, 1.0);
    }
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
    CopyCoarseLengths(ws, lengths, count);
    ws.evenSpeed = EvenSpeed(ws, lengths[count - 1], count);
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
