#include "SP_NurbsCurve.h"

#include "CurveConstruction.h"

// The parameters of a rebuild: each record's parameter from the chord lengths, and the knots
// averaged from them.

namespace {

double Distance(const Vec3d& a, const Vec3d& b)
{
    return (a - b).Length();
}

} // namespace

namespace curve_construction {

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

} // namespace curve_construction
