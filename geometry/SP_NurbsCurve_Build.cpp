#include "SP_NurbsCurve.h"

#include "CurveConstruction.h"
#include "CurveSamples.h"
#include "SampleFill.h"
#include "SpanEvaluation.h"

#include <algorithm>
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
    FillSampleLengths(ws, m_sampleStep, count, lengths, m_blockSpans.data());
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
