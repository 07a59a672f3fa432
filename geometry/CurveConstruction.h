#pragma once

// The steps of a rebuild shared by the curve's construction files: chord parameters and averaged
// knots (SP_NurbsCurve_Knots.cpp); the basis rows, the banded certificate and the dense solve
// (SP_NurbsCurve_Solve.cpp); the rank-deficient solve (SP_NurbsCurve_RankDeficient.cpp). The open
// curve's rebuild (SP_NurbsCurve_Build.cpp) and the loop's (SP_NurbsCurve_Loop.cpp) use them.
// Private to the curve's sources.

#include "CurveWorkspace.h"
#include "VexaTypes.h"

#include <cmath>
#include <vector>

namespace curve_construction {

constexpr double kPivotTolerance = 1e-8; // zero tolerance of the solve (matrix entries in [0, 1])
// Smallest pivot the banded elimination accepts. Set by measurement, not derived: no pivoting
// amplifies the rounding by the inverse pivots, and from 1e-3 up the band's vertices stay within
// 1e-11 (relative) of the dense inverse's over the geometry test's rows with a shrunk chord;
// from 1e-5 down they reach 6e-11. The certificate (InverseCertified) then refuses the few systems
// that pass this test but whose inverse is too large (hairpins with a tiny chord).
constexpr double kMinBandPivot = 1e-3;
constexpr double kCertificationMargin = 10.0; // covers rounding in a dense elimination's pivots

// Chord-length parameters t(0) = 0 .. t(n - 1) of the first n records. An open path ends at
// t(n - 1) = 1 exactly; a loop counts the closing chord from the last record back to record 0 as
// one more, so that t(n) = 1 (not stored) is record 0 again. Uniform parameters where the chords
// sum to zero, to no number or beyond the doubles (coordinates whose squares overflow), where the
// ratios would be NaN.
void ChordParameters(const std::vector<GlobalPointInfo>& records, int n, bool closed, double* t);

// Knots by averaging two neighbouring parameters. Open paths: the n + 1 knots 0, 0,
// (t(1) + t(2)) / 2 .. (t(n - 3) + t(n - 2)) / 2, 1, 1 (clamped ends). Loops: the periodic knots
// u(k) = (t(k) + t(k + 1)) / 2 with t(n) = 1, so that t(k) lies in span [u(k - 1), u(k)], stored
// from u(-2) to u(n): n + 3 of them.
void AverageKnots(const double* t, int n, bool closed, double* knots);

// Basis values N[0..2] of the quadratic at t in the span whose left knot is knots[i], by the
// triangular Cox-de Boor scheme.
void BasisValues(const double* knots, int i, double t, double* N);

// Row r of the records' system into row (n entries, zero beforehand): an open curve's first and
// last rows their unit entry, every other row its three basis values; a loop's every row, at
// columns taken modulo n.
void FillRow(const CurveWorkspace& ws, int n, int r, double* row, bool periodic);

// The records' system solved by the dense inversion, which keeps every pivot above
// kPivotTolerance, into ws.solution, refined where its residual is large; false, and ws.solution
// untouched, where it stops at a smaller pivot (a singular or nearly singular system).
bool SolveDense(CurveWorkspace& ws, int n, bool periodic);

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
void SolveRankDeficient(CurveWorkspace& ws, int n, const double* knots, bool periodic);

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

} // namespace curve_construction
