#include "SP_NurbsCurve.h"

#include "CurveConstruction.h"
#include "CurveWorkspace.h"
#include "SpanEvaluation.h"

#include <cmath>

// The loop (periodic) construction: chord parameters and averaged knots taken around the loop,
// the periodic system solved by the cyclic elimination (or the dense and rank-deficient solves),
// and the loop cut open at t = 0 into clamped vertices and knots.

namespace {

using curve_construction::InverseCertified;
using curve_construction::kMinBandPivot;

// A loop's cyclic elimination runs without pivoting on a matrix that is not totally non-negative,
// so its result is also checked against the rows: a stable solve leaves residuals of a few
// roundings (about n 1e-16 of the sizes involved); anything above this shows growth of the
// eliminated entries, and the dense inversion takes over.
constexpr double kLoopResidual = 1e-12;

// Forward and back substitution through the cyclic elimination of SolveCyclic (T: double or Vec3d).
template <class T> void CyclicSubstitute(const CurveWorkspace& ws, int n, T* x)
{
    const double* diagonal = ws.diagonal.data();
    const double* multiplier = ws.lower.data();
    const double* upper = ws.upper.data();
    const double* lastColumn = ws.lastColumn.data();
    const double* lastRow = ws.lastRowTerms.data();
    const int last = n - 1;
    for (int r = 1; r < last; ++r)
        x[r] = x[r] - x[r - 1] * multiplier[r];
    for (int r = 0; r < last; ++r)
        x[last] = x[last] - x[r] * lastRow[r];
    x[last] = x[last] / diagonal[last];
    for (int r = last - 1; r >= 0; --r) {
        T value = x[r] - x[last] * lastColumn[r];
        if (r + 1 < last)
            value = value - x[r + 1] * upper[r];
        x[r] = value / diagonal[r];
    }
}

// A loop's system: row r has the basis values of t(r) at columns r - 1, r and r + 1 modulo n.
// Elimination without pivoting, keeping the fill of the last column and of the last row; false
// where a pivot is below kMinBandPivot.
bool EliminateCyclic(CurveWorkspace& ws, int n)
{
    const double* basis = ws.rowBasis.data();
    double* diagonal = ws.diagonal.data();
    double* multiplier = ws.lower.data();
    double* upper = ws.upper.data();
    double* lastColumn = ws.lastColumn.data();
    double* lastRow = ws.lastRowTerms.data();
    const int last = n - 1;
    diagonal[0] = basis[1];
    upper[0] = basis[2];
    lastColumn[0] = basis[0];
    multiplier[0] = 0.0;
    double lastRowEntry = basis[3 * last + 2]; // the last row's entry in the column eliminated next
    double lastDiagonal = basis[3 * last + 1];
    for (int r = 1; r < last; ++r) {
        const double pivot = diagonal[r - 1];
        if (!(std::fabs(pivot) >= kMinBandPivot))
            return false;
        const double m = basis[3 * r] / pivot;
        multiplier[r] = m;
        diagonal[r] = basis[3 * r + 1] - m * upper[r - 1];
        upper[r] = basis[3 * r + 2];
        lastColumn[r] = -m * lastColumn[r - 1];
        if (r == last - 1) { // its right neighbour is the last column
            lastColumn[r] += upper[r];
            upper[r] = 0.0;
        }
        const double l = lastRowEntry / pivot;
        lastRow[r - 1] = l;
        lastDiagonal -= l * lastColumn[r - 1];
        lastRowEntry = -l * upper[r - 1];
    }
    lastRowEntry += basis[3 * last]; // the last row's own left neighbour
    const double pivot = diagonal[last - 1];
    if (!(std::fabs(pivot) >= kMinBandPivot))
        return false;
    const double l = lastRowEntry / pivot;
    lastRow[last - 1] = l;
    lastDiagonal -= l * lastColumn[last - 1];
    diagonal[last] = lastDiagonal;
    return std::fabs(lastDiagonal) >= kMinBandPivot;
}

// Whether the vertices y satisfy every row of the loop's system to rounding of its terms.
bool CyclicResidualsSmall(const CurveWorkspace& ws, int n, const Vec3d* y)
{
    const double* basis = ws.rowBasis.data();
    for (int r = 0; r < n; ++r) {
        const Vec3d& a = y[(r + n - 1) % n];
        const Vec3d& b = y[r];
        const Vec3d& c = y[(r + 1) % n];
        const double* row = basis + 3 * r;
        const Vec3d& p = ws.right[static_cast<std::size_t>(r)];
        const Vec3d residual = p - (a * row[0] + b * row[1] + c * row[2]);
        const double scale =
            p.Length() + a.Length() * row[0] + b.Length() * row[1] + c.Length() * row[2];
        if (!(residual.Length() <= kLoopResidual * scale))
            return false;
    }
    return true;
}

// The loop's vertices by the cyclic elimination, trusted under the same pivot and inverse-norm
// conditions as the open curve's tridiagonal solve, and when the vertices found satisfy every row
// to rounding.
bool SolveCyclic(CurveWorkspace& ws, int n)
{
    if (!EliminateCyclic(ws, n))
        return false;
    const auto unitColumn = [&](int column, double* x) {
        for (int r = 0; r < n; ++r)
            x[r] = r == column ? 1.0 : 0.0;
        CyclicSubstitute(ws, n, x);
    };
    if (!InverseCertified(ws, n, unitColumn))
        return false;

    Vec3d* y = ws.solution.data();
    for (int r = 0; r < n; ++r)
        y[r] = ws.right[static_cast<std::size_t>(r)];
    CyclicSubstitute(ws, n, y);
    return CyclicResidualsSmall(ws, n, y);
}

} // namespace

using curve_construction::AverageKnots;
using curve_construction::BasisValues;
using curve_construction::ChordParameters;
using curve_construction::SolveDense;
using curve_construction::SolveRankDeficient;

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

bool SP_NurbsCurve::SolveLoopVertices()
{
    CurveWorkspace& ws = *m_workspace;
    const int n = static_cast<int>(m_pointCount);
    const double* t = ws.parameters.data();
    const double* u = ws.loopKnots.data();

    // Row r: t(r) in periodic span r = [u(r - 1), u(r)]. Where that span is empty (three points
    // at one place) t(r) is the end of the last non-empty span before it, a lap earlier when
    // the search passes span 0.
    bool cyclic = true;
    for (int r = 0; r < n; ++r) {
        int k = r;
        double x = t[r];
        for (int steps = 0; steps < n && !(u[k + 1] < u[k + 2]); ++steps) {
            --k;
            if (k < 0) {
                k += n;
                x += 1.0;
            }
        }
        ws.rowSpan[static_cast<std::size_t>(r)] = k - 1;
        BasisValues(u, k + 1, x, &ws.rowBasis[static_cast<std::size_t>(3 * r)]);
        if (k != r)
            cyclic = false;
        ws.right[static_cast<std::size_t>(r)] = m_points[static_cast<std::size_t>(r)].position;
    }
    if (cyclic && SolveCyclic(ws, n))
        return true;
    if (!ws.ReserveDense(n))
        return false;
    if (!SolveDense(ws, n, true))
        SolveRankDeficient(ws, n, u, true);
    return true;
}
