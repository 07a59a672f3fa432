#include "SP_NurbsCurve.h"

#include "CurveConstruction.h"
#include "CurveWorkspace.h"
#include "SpanEvaluation.h"

#include <cfloat>
#include <cmath>

// The open curve's records' system: the tridiagonal elimination where the dense inverse's
// certificate vouches for it, else the dense inverse (refined where it misses its rows), else
// the rank-deficient solve; and the basis rows and the dense solve the loop shares.

namespace {

using curve_construction::BasisValues;
using curve_construction::FillRow;
using curve_construction::InverseCertified;
using curve_construction::kMinBandPivot;
using curve_construction::kPivotTolerance;

// The dense inverse's solution is refined where a record misses its row by more than this much
// of the records' size (the box diagonal) beyond kResidualUlps units in the last place of their
// largest coordinate, which no solve gets below. Regular rows leave a few 1e-16 of the size; a
// chord of 1e-4 to 1e-6 of the size beside the others leaves up to 3e-7, and one refinement
// brings every such row of the tests to a few 1e-12 of its size.
constexpr double kRefineResidual = 1e-13;
constexpr double kResidualUlps = 8.0;

double Coordinate(const Vec3d& v, int c)
{
    return c == 0 ? v.x : (c == 1 ? v.y : v.z);
}

// Tridiagonal elimination without pivoting (the collocation matrix of increasing parameters is
// totally non-negative, for which this is stable). The result is used only when the full-pivoting
// inversion would keep every pivot above kPivotTolerance too, so that regular systems give the
// vertices the inversion gives: each pivot of that elimination is the largest entry of a Schur
// complement S, and max|S| >= sigma_min(S) / n >= sigma_min(A) / n >= 1 / (n^1.5 ||inv(A)||_inf).
bool SolveTridiagonal(CurveWorkspace& ws, int n)
{
    double* diagonal = ws.diagonal.data();
    double* lower = ws.lower.data();
    double* upper = ws.upper.data();
    diagonal[0] = 1.0;
    upper[0] = 0.0;
    lower[0] = 0.0;
    for (int r = 1; r < n - 1; ++r) {
        lower[r] = ws.rowBasis[static_cast<std::size_t>(3 * r)];
        diagonal[r] = ws.rowBasis[static_cast<std::size_t>(3 * r + 1)];
        upper[r] = ws.rowBasis[static_cast<std::size_t>(3 * r + 2)];
    }
    diagonal[n - 1] = 1.0;
    lower[n - 1] = 0.0;
    upper[n - 1] = 0.0;
    for (int r = 1; r < n; ++r) {
        const double multiplier = lower[r] / diagonal[r - 1];
        lower[r] = multiplier;
        diagonal[r] = diagonal[r] - multiplier * upper[r - 1];
        if (!(std::fabs(diagonal[r]) >= kMinBandPivot))
            return false;
    }

    // A unit column's forward substitution starts at its 1: the entries above it stay 0.
    const auto unitColumn = [&](int column, double* x) {
        for (int r = 0; r < column; ++r)
            x[r] = 0.0;
        x[column] = 1.0;
        for (int r = column + 1; r < n; ++r)
            x[r] = -lower[r] * x[r - 1];
        x[n - 1] = x[n - 1] / diagonal[n - 1];
        for (int r = n - 2; r >= 0; --r)
            x[r] = (x[r] - upper[r] * x[r + 1]) / diagonal[r];
    };
    if (!InverseCertified(ws, n, unitColumn))
        return false;

    Vec3d* y = ws.solution.data();
    y[0] = ws.right[0];
    for (int r = 1; r < n; ++r)
        y[r] = ws.right[static_cast<std::size_t>(r)] - y[r - 1] * lower[r];
    y[n - 1] = y[n - 1] / diagonal[n - 1];
    for (int r = n - 2; r >= 0; --r)
        y[r] = (y[r] - y[r + 1] * upper[r]) / diagonal[r];
    return true;
}

// The residual P - A V of the records' system at the vertices in ws.solution, row by row into
// ws.positions (n x 3); returns the largest of its rows' lengths, scene units.
double SystemResidual(CurveWorkspace& ws, int n, bool periodic)
{
    double largest = 0.0;
    for (int r = 0; r < n; ++r) {
        Vec3d fitted;
        if (!periodic && (r == 0 || r == n - 1)) {
            fitted = ws.solution[static_cast<std::size_t>(r)];
        } else {
            const int s = ws.rowSpan[static_cast<std::size_t>(r)];
            for (int q = 0; q < kCurveOrder; ++q) {
                const int column = periodic ? (s + q + n) % n : s + q;
                fitted += ws.solution[static_cast<std::size_t>(column)] *
                          ws.rowBasis[static_cast<std::size_t>(3 * r + q)];
            }
        }
        const Vec3d residual = ws.right[static_cast<std::size_t>(r)] - fitted;
        ws.positions[r][0] = residual.x;
        ws.positions[r][1] = residual.y;
        ws.positions[r][2] = residual.z;
        largest = residual.Length() > largest ? residual.Length() : largest;
    }
    return largest;
}

// Where the explicit inverse leaves the records' system unsatisfied by more than
// kRefineResidual of the records' size (neighbours a tiny chord apart make its entries large and
// their rounding with them), one step of iterative refinement adds inv(A) times the residual to
// the vertices, the residual being small and its product's rounding smaller. Rows satisfied to
// within it, and to the rounding of their coordinates, keep the inverse's vertices bit for bit.
void RefineDenseSolution(CurveWorkspace& ws, int n, bool periodic)
{
    Vec3d low = ws.right[0];
    Vec3d high = low;
    double largest = 0.0;
    for (int r = 0; r < n; ++r) {
        const Vec3d& p = ws.right[static_cast<std::size_t>(r)];
        low = Vec3d(std::fmin(low.x, p.x), std::fmin(low.y, p.y), std::fmin(low.z, p.z));
        high = Vec3d(std::fmax(high.x, p.x), std::fmax(high.y, p.y), std::fmax(high.z, p.z));
        largest = std::fmax(largest,
                            std::fmax(std::fabs(p.x), std::fmax(std::fabs(p.y), std::fabs(p.z))));
    }
    const double allowed =
        kRefineResidual * (high - low).Length() + kResidualUlps * DBL_EPSILON * largest;
    if (!(SystemResidual(ws, n, periodic) > allowed))
        return;
    DenseMatrix::Multiply(ws.system, ws.positions, ws.vertices);
    for (int r = 0; r < n; ++r)
        ws.solution[static_cast<std::size_t>(r)] +=
            Vec3d(ws.vertices[r][0], ws.vertices[r][1], ws.vertices[r][2]);
}

} // namespace

namespace curve_construction {

// Basis values N[0..2] of the quadratic at t in the span whose left knot is knots[i], by the
// triangular Cox-de Boor scheme.
void BasisValues(const double* knots, int i, double t, double* N)
{
    double left[kCurveOrder];
    double right[kCurveOrder];
    N[0] = 1.0;
    for (int j = 1; j < kCurveOrder; ++j) {
        left[j] = t - knots[i - j + 1];
        right[j] = knots[i + j] - t;
        double saved = 0.0;
        for (int q = 0; q < j; ++q) {
            const double temp = N[q] / (right[q + 1] + left[j - q]);
            N[q] = saved + right[q + 1] * temp;
            saved = left[j - q] * temp;
        }
        N[j] = saved;
    }
}

// Closed curves: every row holds its three basis values, at columns taken modulo n.
void FillRow(const CurveWorkspace& ws, int n, int r, double* row, bool periodic)
{
    if (periodic) {
        const int s = ws.rowSpan[static_cast<std::size_t>(r)];
        for (int q = 0; q < kCurveOrder; ++q)
            row[(s + q + n) % n] = ws.rowBasis[static_cast<std::size_t>(3 * r + q)];
        return;
    }
    if (r == 0) {
        row[0] = 1.0;
        return;
    }
    if (r == n - 1) {
        row[n - 1] = 1.0;
        return;
    }
    const int s = ws.rowSpan[static_cast<std::size_t>(r)];
    for (int q = 0; q < kCurveOrder; ++q)
        row[s + q] = ws.rowBasis[static_cast<std::size_t>(3 * r + q)];
}

// The records' system solved by the dense inversion, which keeps every pivot above
// kPivotTolerance, into ws.solution, refined where its residual is large; false, and ws.solution
// untouched, where it stops at a smaller pivot (a singular or nearly singular system).
bool SolveDense(CurveWorkspace& ws, int n, bool periodic)
{
    ws.system.Create(n, n);
    for (int r = 0; r < n; ++r)
        FillRow(ws, n, r, ws.system[r], periodic);
    if (!ws.system.Invert(kPivotTolerance))
        return false;
    ws.positions.Create(n, kCoordinateColumns);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < kCoordinateColumns; ++c)
            ws.positions[r][c] = Coordinate(ws.right[static_cast<std::size_t>(r)], c);
    DenseMatrix::Multiply(ws.system, ws.positions, ws.vertices);
    for (int r = 0; r < n; ++r)
        ws.solution[static_cast<std::size_t>(r)] =
            Vec3d(ws.vertices[r][0], ws.vertices[r][1], ws.vertices[r][2]);
    RefineDenseSolution(ws, n, periodic);
    return true;
}

} // namespace curve_construction

using curve_construction::SolveDense;
using curve_construction::SolveRankDeficient;

bool SP_NurbsCurve::SolveVertices()
{
    CurveWorkspace& ws = *m_workspace;
    const int n = static_cast<int>(m_pointCount);
    const double* t = ws.parameters.data();

    bool tridiagonal = true;
    ws.rowSpan[0] = 0;
    ws.rowSpan[static_cast<std::size_t>(n - 1)] = n - kCurveOrder;
    for (int r = 1; r <= n - 2; ++r) {
        const int s = FindKnotSpan(kCurveOrder, n, m_knots, t[r], 0, 0);
        ws.rowSpan[static_cast<std::size_t>(r)] = s;
        BasisValues(m_knots, s + kCurveOrder - 2, t[r],
                    &ws.rowBasis[static_cast<std::size_t>(3 * r)]);
        if (s != r - 1)
            tridiagonal = false;
    }
    for (int r = 0; r < n; ++r)
        ws.right[static_cast<std::size_t>(r)] = m_points[static_cast<std::size_t>(r)].position;

    if (!(tridiagonal && SolveTridiagonal(ws, n))) {
        if (!ws.ReserveDense(n))
            return false;
        if (!SolveDense(ws, n, false))
            SolveRankDeficient(ws, n, m_knots, false);
    }
    for (int i = 0; i < n; ++i) {
        SetVertex(i, ws.solution[static_cast<std::size_t>(i)]);
        SetVertexWeight(i, 1.0);
    }
    return true;
}
