#include "SP_NurbsCurve.h"

#include "CurveConstruction.h"

// The records' system where it is singular (records at one place): the vertices the rows fix,
// and the others chosen to bend the curve least.

namespace {

constexpr double kPolygonWeight = 1e-9; // control-polygon term beside the bending, relative
constexpr double kEnergyPivot = 1e-14;  // relative to the energy's largest diagonal entry

using curve_construction::FillRow;
using curve_construction::kPivotTolerance;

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

} // namespace

namespace curve_construction {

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

} // namespace curve_construction
