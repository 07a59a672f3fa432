#include "SP_NurbsCurve.h"

#include "CurveWorkspace.h"
#include "SpanEvaluation.h"

#include <cfloat>
#include <cmath>

namespace {

constexpr double kPivotTolerance = 1e-8; // zero tolerance of the solve (matrix entries in [0, 1])
// Smallest pivot the banded elimination accepts. Set by measurement, not derived: no pivoting
// amplifies the rounding by the inverse pivots, and from 1e-3 up the band's vertices stay within
// 1e-11 (relative) of the dense inverse's over the geometry test's rows with a shrunk chord;
// from 1e-5 down they reach 6e-11. The certification below then refuses the few systems that
// pass this test but whose inverse is too large (hairpins with a tiny chord).
constexpr double kMinBandPivot = 1e-3;
constexpr double kCertificationMargin = 10.0; // covers rounding in a dense elimination's pivots
constexpr double kPolygonWeight = 1e-9;       // control-polygon term beside the bending, relative
constexpr double kEnergyPivot = 1e-14;        // relative to the energy's largest diagonal entry
// A loop's cyclic elimination runs without pivoting on a matrix that is not totally non-negative,
// so its result is also checked against the rows: a stable solve leaves residuals of a few
// roundings (about n 1e-16 of the sizes involved); anything above this shows growth of the
// eliminated entries, and the dense inversion takes over.
constexpr double kLoopResidual = 1e-12;
// The dense inverse's solution is refined where a record misses its row by more than this much
// of the records' size (the box diagonal) beyond kResidualUlps units in the last place of their
// largest coordinate, which no solve gets below. Regular rows leave a few 1e-16 of the size; a
// chord of 1e-4 to 1e-6 of the size beside the others leaves up to 3e-7, and one refinement
// brings every such row of the tests to a few 1e-12 of its size.
constexpr double kRefineResidual = 1e-13;
constexpr double kResidualUlps = 8.0;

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

double Coordinate(const Vec3d& v, int c)
{
    return c == 0 ? v.x : (c == 1 ? v.y : v.z);
}

// The certificate of a band solve: the full-pivoting inversion keeps every pivot above
// kPivotTolerance when n^1.5 ||inv(A)||_inf (with the margin) stays below 1 / kPivotTolerance
// (see SolveTridiagonal). The row sums of |inv(A)| are summed column by column of the inverse:
// unitColumn(column, x) overwrites x with column `column` of inv(A), by the band's own
// substitution.
template <class UnitColumn>
bool InverseCertified(CurveWorkspace& ws, int n, const UnitColumn& unitColumn)
{
    double* sums = ws.rowSums.data();
    double* x = ws.unit.data();
    for (int r = 0; r < n; ++r)
        sums[r] = 0.0;
    for (int column = 0; column < n; ++column) {
        unitColumn(column, x);
        for (int r = 0; r < n; ++r)
            sums[r] += std::fabs(x[r]);
    }
    double norm = 0.0;
    for (int r = 0; r < n; ++r)
        norm = sums[r] > norm ? sums[r] : norm;
    const double size = static_cast<double>(n);
    return size * std::sqrt(size) * norm * kCertificationMargin < 1.0 / kPivotTolerance;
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

// One squared term weight * (sum_k coefficient_k V[index_k])^2 of the objective, restricted to
// V = V0 + nullBasis z: adds to energy (in z) and energyRight (its linear part).
void AddEnergyTerm(CurveWorkspace& ws, int freeCount, double weight, const int* index,
                   const double* coefficient, int terms)
{
    double* g = ws.rowSums.data(); // scratch: the term's row in z
    Vec3d gv;
    for (int q = 0; q < freeCount; ++q)
        g[q] = 0.0;
    for (int k = 0; k < terms; ++k) {
        const double* basis = ws.nullBasis[index[k]];
        for (int q = 0; q < freeCount; ++q)
            g[q] += coefficient[k] * basis[q];
        gv += ws.solution[static_cast<std::size_t>(index[k])] * coefficient[k];
    }
    for (int p = 0; p < freeCount; ++p) {
        if (g[p] == 0.0) // exact on purpose: the term does not involve this free vertex
            continue;
        double* line = ws.energy[p];
        for (int q = 0; q < freeCount; ++q)
            line[q] += weight * g[p] * g[q];
        double* rightLine = ws.energyRight[p];
        rightLine[0] += weight * g[p] * gv.x;
        rightLine[1] += weight * g[p] * gv.y;
        rightLine[2] += weight * g[p] * gv.z;
    }
}

// Gauss-Jordan reduction with full pivoting of the records' system augmented by their positions,
// stopped as the inversion stops: at the first pivot not above the tolerance. The rows stay in
// the records' order. Leaves the reduced rows in ws.augmented (only their free columns and
// positions are read: a pivot column holds the inverse's column), for each row the column it
// pivoted on (-1 for none) and which columns took a pivot.
void ReduceWithFullPivoting(CurveWorkspace& ws, int n, bool periodic)
{
    DenseMatrix& m = ws.augmented;
    m.Create(n, n + kCoordinateColumns);
    for (int r = 0; r < n; ++r) {
        FillRow(ws, n, r, m[r], periodic);
        const Vec3d& p = ws.right[static_cast<std::size_t>(r)];
        m[r][n] = p.x;
        m[r][n + 1] = p.y;
        m[r][n + 2] = p.z;
        ws.columnUsed[static_cast<std::size_t>(r)] = 0;
        ws.pivotColumn[static_cast<std::size_t>(r)] = -1;
    }
    const int pivots =
        m.EliminateWithFullPivoting(kPivotTolerance, DenseMatrix::PivotRows::InPlace);
    for (int step = 0; step < pivots; ++step) {
        const int column = m.PivotColumn(step);
        ws.columnUsed[static_cast<std::size_t>(column)] = 1;
        ws.pivotColumn[static_cast<std::size_t>(m.PivotRow(step))] = column;
    }
}

// From the reduced system: the particular solution V0 (free vertices 0) into ws.solution and the
// null space into ws.nullBasis, one column per free vertex. Returns the number of free vertices.
int ParticularSolutionAndNullSpace(CurveWorkspace& ws, int n)
{
    const DenseMatrix& m = ws.augmented;
    ws.freeColumns.clear();
    for (int j = 0; j < n; ++j)
        if (!ws.columnUsed[static_cast<std::size_t>(j)])
            ws.freeColumns.push_back(j);
    const int freeCount = static_cast<int>(ws.freeColumns.size());

    ws.nullBasis.Create(n, freeCount);
    for (int j = 0; j < n; ++j)
        ws.solution[static_cast<std::size_t>(j)] = Vec3d();
    for (int q = 0; q < freeCount; ++q)
        ws.nullBasis[ws.freeColumns[static_cast<std::size_t>(q)]][q] = 1.0;
    for (int r = 0; r < n; ++r) {
        const int c = ws.pivotColumn[static_cast<std::size_t>(r)];
        if (c < 0)
            continue;
        ws.solution[static_cast<std::size_t>(c)] = Vec3d(m[r][n], m[r][n + 1], m[r][n + 2]);
        for (int q = 0; q < freeCount; ++q)
            ws.nullBasis[c][q] = -m[r][ws.freeColumns[static_cast<std::size_t>(q)]];
    }
    return freeCount;
}

// Bending energy of a quadratic span [k1, k2]: C'' = 2 (D2 - D1) / (k2 - k1) with the derivative
// vertices D1 = (V1 - V0) / (k2 - k0), D2 = (V2 - V1) / (k3 - k1), so the span contributes
// 4 / (k2 - k1) |D2 - D1|^2. Starts ws.energy and ws.energyRight afresh and adds every non-empty
// span; returns the weight of the control polygon's legs, kPolygonWeight times the spans' mean
// weight on the vertices (1 where every span is empty).
double AddBendingEnergy(CurveWorkspace& ws, int n, int freeCount, const double* knots,
                        bool periodic)
{
    ws.energy.Create(freeCount, freeCount);
    ws.energyRight.Create(freeCount, kCoordinateColumns);
    double weightSum = 0.0;
    int weightCount = 0;
    const int spanCount = periodic ? n : n - 2;
    for (int j = 0; j < spanCount; ++j) {
        const double k0 = knots[j];
        const double k1 = knots[j + 1];
        const double k2 = knots[j + 2];
        const double k3 = knots[j + 3];
        if (!(k1 < k2))
            continue;
        const double a = 1.0 / (k2 - k0);
        const double b = 1.0 / (k3 - k1);
        const int index[kCurveOrder] = {periodic ? (j + n - 1) % n : j, periodic ? j : j + 1,
                                        periodic ? (j + 1) % n : j + 2};
        const double coefficient[kCurveOrder] = {a, -a - b, b};
        const double weight = 4.0 / (k2 - k1);
        AddEnergyTerm(ws, freeCount, weight, index, coefficient, kCurveOrder);
        weightSum += weight * (a * a + (a + b) * (a + b) + b * b);
        ++weightCount;
    }
    return weightCount > 0 ? kPolygonWeight * weightSum / static_cast<double>(weightCount) : 1.0;
}

// The control polygon's squared legs, each with the given weight; a loop's polygon closes from
// vertex n - 1 back to vertex 0.
void AddPolygonLegs(CurveWorkspace& ws, int n, int freeCount, double weight, bool periodic)
{
    const int legCount = periodic ? n : n - 1;
    for (int j = 0; j < legCount; ++j) {
        const int index[2] = {j, (j + 1) % n};
        const double coefficient[2] = {-1.0, 1.0};
        AddEnergyTerm(ws, freeCount, weight, index, coefficient, 2);
    }
}

// The free vertices that minimise the energy: z = -inv(energy) energyRight, V = V0 + nullBasis z,
// added to ws.solution. Leaves V0 where the energy cannot be inverted (not reached for finite
// records: it is positive definite).
void MinimiseEnergy(CurveWorkspace& ws, int n, int freeCount)
{
    double largestDiagonal = 0.0;
    for (int q = 0; q < freeCount; ++q)
        largestDiagonal = std::fabs(ws.energy[q][q]) > largestDiagonal ? std::fabs(ws.energy[q][q])
                                                                       : largestDiagonal;
    if (!ws.energy.Invert(kEnergyPivot * largestDiagonal))
        return;
    for (int q = 0; q < freeCount; ++q) {
        Vec3d z;
        for (int p = 0; p < freeCount; ++p) {
            const double e = ws.energy[q][p];
            z -= Vec3d(ws.energyRight[p][0], ws.energyRight[p][1], ws.energyRight[p][2]) * e;
        }
        for (int j = 0; j < n; ++j) {
            const double basis = ws.nullBasis[j][q];
            if (basis != 0.0) // exact on purpose: most vertices do not move with this one
                ws.solution[static_cast<std::size_t>(j)] += z * basis;
        }
    }
}

// A singular system (consecutive records at one position give equal rows): it is consistent, so
// the records still fix the curve through them, and the vertices the rows leave free are chosen
// to bend the curve least: they minimise the integral of |C''|^2 over the domain, plus a 1e-9
// multiple of the control polygon's squared legs so that a vertex no span depends on (five or
// more stacked records) sits between its neighbours. Two distinct points so give the straight
// segment, three a smooth curve through them.
//
// Closed curves (periodic): the knots are the periodic ones from u(-2), span k = [u(k - 1), u(k)]
// reads knots k .. k + 3 and depends on vertices k - 1, k and k + 1 modulo n, and the polygon
// closes from vertex n - 1 back to vertex 0.
void SolveRankDeficient(CurveWorkspace& ws, int n, const double* knots, bool periodic)
{
    ReduceWithFullPivoting(ws, n, periodic);
    const int freeCount = ParticularSolutionAndNullSpace(ws, n);
    if (freeCount == 0)
        return;
    const double polygonWeight = AddBendingEnergy(ws, n, freeCount, knots, periodic);
    AddPolygonLegs(ws, n, freeCount, polygonWeight, periodic);
    MinimiseEnergy(ws, n, freeCount);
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
// Elimination without pivoting, keeping the fill of the last column and of the last row; trusted
// under the same pivot and inverse-norm conditions as the open curve's tridiagonal solve, and
// when the vertices found satisfy every row to rounding.
bool SolveCyclic(CurveWorkspace& ws, int n)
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
    if (!(std::fabs(lastDiagonal) >= kMinBandPivot))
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

} // namespace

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
