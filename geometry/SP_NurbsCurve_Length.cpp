#include "SP_NurbsCurve.h"

#include "CurveWorkspace.h"
#include "SpanEvaluation.h"

#include <cmath>

// The distance queries on the length table: the length at a parameter, and the parameter at a
// length by the bisection or its replay from the table and the length index.

namespace {

constexpr double kBisectionTolerance = 1e-8; // parameter bracket at which the bisection stops
// A share of the length leads to within this many samples of its step on curves of even speed;
// beyond, ParameterAtLength reads the length index first.
constexpr double kEvenSpeedSamples = 16.0;
// ParameterAtLength's replay decides a step from the table alone only where the interpolated
// length there cannot lie on the other side of the distance sought s.
//
// One interpolation (1 - f) L[k] + f L[k + 1] rounds three times, so it lies up to about one and
// a half units in the last place of the total length (2^-52 of it) from the exact blend of its two
// entries (the tests seek out such midpoints); the replay allows 45 units, relative to the total
// length, any bound above the rounding being as good. Divided by the length of the step holding s,
// it is the margin, in sample steps, around the crossing within which a midpoint is interpolated.
// The parameter side needs no margin of its own: the crossing and the interpolation share the
// rounded sample parameter k * step, the fraction rounds by a few 2^-53 of a step, far below this
// margin (never under kRoundingGuard steps, as no step is longer than the whole), and rounding the
// crossing to a double cannot carry it past a midpoint, every midpoint being a double.
constexpr double kRoundingGuard = 1e-14;
// How near s may come to an entry of the step holding it, relative to the total length, before
// the replay gives way to the bisection. Midpoints in the neighbouring steps are decided by the
// side of step k they lie on, which the margin covers only while those steps are not much shorter
// than step k. Where one is flat (all points at one place: the table is rounding noise, with runs
// of equal entries), the blend of two equal entries rounds to one unit above them a few times in
// a hundred, so an s one unit past the end of the run is reached inside it. Any guard above one
// unit of the total length (2^-52 of it; kRoundingGuard would do) closes that; 1e-9 costs nothing
// more, as distances so near an entry are rare and fall back to the bisection.
constexpr double kTieGuard = 1e-9;
constexpr double kLastBracket = 0x1p-26; // the bisection's bracket before its 27th midpoint
constexpr double kLastHalf = 0x1p-27;    // ... and half of it: every midpoint is a multiple
// The bisection from [0, 1] halves an exact bracket; it takes the 27th midpoint because the
// bracket 2^-26 is still above the tolerance, and stops there because 2^-27 is not.
static_assert(kLastHalf * 2 == kLastBracket, "the last midpoint halves the last bracket");
static_assert(kLastBracket > kBisectionTolerance && !(kLastHalf > kBisectionTolerance),
              "the replay's last bracket is the one the bisection's tolerance stops after");

// Where the interpolated length reaches s, in the curve parameter: at, and the margin around it
// [below, above] within which the table alone cannot tell the side of a midpoint.
struct Crossing
{
    double at;
    double below;
    double above;
};

// The step k with lengths[k] < s <= lengths[k + 1], for lengths[0] < s <= lengths[count - 1] of a
// non-decreasing table: from the guess, a bracket widened by doubling, then halved. It is the one
// crossing of the table. Going down, the bracket's low end stops at 0 at the latest, where
// lengths[0] < s holds, so it never leaves the table.
int StepHolding(const double* lengths, int count, double share, double s)
{
    const int guess = share > 0.0 ? (share < count - 2 ? static_cast<int>(share) : count - 2) : 0;
    int lo;
    int hi;
    if (lengths[guess] < s) {
        lo = guess;
        hi = guess + 1;
        int stride = 1;
        while (hi < count - 1 && lengths[hi] < s) {
            lo = hi;
            stride *= 2;
            hi = lo + stride > count - 1 ? count - 1 : lo + stride;
        }
    } else {
        hi = guess; // guess >= 1 here: lengths[0] < s
        lo = guess - 1;
        int stride = 1;
        while (lo > 0 && !(lengths[lo] < s)) {
            hi = lo;
            stride *= 2;
            lo = hi - stride < 0 ? 0 : hi - stride;
        }
    }
    while (hi - lo > 1) {
        const int mid = lo + (hi - lo) / 2;
        if (lengths[mid] < s)
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

// The step of the table holding s (0 < s <= total, as StepHolding asks): on curves of even speed
// s's share of the samples; elsewhere from the index, the two entries around s's share of the
// total, and in proportion between them. Only a starting guess: StepHolding finds the step from
// any guess.
double IndexedGuess(const CurveWorkspace& ws, int count, double s, double total)
{
    if (ws.evenSpeed)
        return s / total * static_cast<double>(count - 1);
    const std::uint32_t* index = ws.lengthIndex.data();
    const double share = s / total * static_cast<double>(kLengthIndexEntries);
    const std::uint32_t below = share < static_cast<double>(kLengthIndexEntries)
                                    ? static_cast<std::uint32_t>(share)
                                    : kLengthIndexEntries - 1u;
    const double low = static_cast<double>(index[below]);
    const double high = static_cast<double>(index[below + 1u]);
    return low + (share - static_cast<double>(below)) * (high - low);
}

// The crossing of s in step k, whose entries are a < s < b, and its margin (kRoundingGuard above).
// A margin wider than the table only means every midpoint is interpolated.
Crossing CrossingInStep(int k, double a, double b, double s, double total, double step)
{
    const double fraction = (s - a) / (b - a);
    const double margin = kRoundingGuard * total / (b - a); // sample steps
    const double at = k * step + step * fraction;
    return Crossing{at, at - margin * step, at + margin * step};
}

// Every midpoint of the bisection is a multiple of 2^-27, computed exactly. When none of them can
// lie within the margin of the crossing, each step goes to the side of the crossing its midpoint
// lies on: the bracket before the last step is [m 2^-26, (m + 1) 2^-26] with
// m = floor(crossing 2^26), and the last midpoint (t) is its centre. False where a midpoint lies
// within the margin: the margin is the same on both sides, so if any midpoint lies within it the
// one nearest the crossing does, however wide it is.
bool ClosedFormAnswer(const Crossing& crossing, double& t)
{
    const double nearest =
        static_cast<double>(static_cast<std::int64_t>(crossing.at / kLastHalf + 0.5)) * kLastHalf;
    if (!(nearest < crossing.below || nearest > crossing.above))
        return false;
    t = static_cast<double>(static_cast<std::int64_t>(crossing.at / kLastBracket)) * kLastBracket +
        kLastHalf;
    return true;
}

// The bisection's steps themselves, each decided from the side of the crossing its midpoint lies
// on unless it lies within the margin, where lengthAt(midpoint) >= s decides as in the bisection.
template <class LengthAt>
double ReplaySteps(const Crossing& crossing, double s, const LengthAt& lengthAt)
{
    double low = 0.0;
    double high = 1.0;
    double mid = 0.0;
    while (std::fabs(high - low) > kBisectionTolerance) {
        mid = (low + high) * 0.5;
        bool reaches = mid > crossing.above;
        // Rare (so well predicted): too close to the crossing to decide unseen. The other
        // outcomes are selected without a branch, as they come in no predictable order.
        if ((mid >= crossing.below) & !reaches)
            reaches = lengthAt(mid) >= s;
        high = reaches ? mid : high;
        low = reaches ? low : mid;
    }
    return mid; // Deliberate: the last midpoint, as the bisection returns it.
}

} // namespace

double SP_NurbsCurve::LengthAt(double t)
{
    if (m_tablesBuilt)
        return InterpolatedLength(t);
    int lo = 0;
    int hi = 0;
    if (LookupSample(t, lo, hi))
        return m_sampleLengths[static_cast<std::size_t>(lo)];
    const double f = (t - lo * m_sampleStep) / m_sampleStep;
    return (1 - f) * m_sampleLengths[static_cast<std::size_t>(lo)] +
           f * m_sampleLengths[static_cast<std::size_t>(hi)];
}

double SP_NurbsCurve::InterpolatedLength(double t) const
{
    const int lo = SampleIndex(t);
    const int last = static_cast<int>(m_sampleCount - 1u);
    if (lo == last)
        return m_sampleLengths[static_cast<std::size_t>(lo)];
    const double f = (t - lo * m_sampleStep) / m_sampleStep;
    return (1 - f) * m_sampleLengths[static_cast<std::size_t>(lo)] +
           f * m_sampleLengths[static_cast<std::size_t>(lo + 1)];
}

double SP_NurbsCurve::BisectLength(double s)
{
    double lo = 0.0;
    double hi = 1.0;
    double mid = 0.0;
    while (std::fabs(hi - lo) > kBisectionTolerance) {
        mid = (lo + hi) * 0.5;
        if (LengthAt(mid) >= s)
            hi = mid;
        else
            lo = mid;
    }
    return mid; // Deliberate: the last midpoint, not the centre of the final bracket.
}

void SP_NurbsCurve::UpdateLengthIndex()
{
    CurveWorkspace& ws = *m_workspace;
    std::uint32_t* index = ws.lengthIndex.data();
    const int count = static_cast<int>(m_sampleCount);
    const double* lengths = m_sampleLengths.data();
    const double total = lengths[count - 1];
    index[0] = 0u;
    int k = 0;
    double spread = 0.0; // samples
    for (std::uint32_t b = 1; b <= kLengthIndexEntries; ++b) {
        // The shares are found in increasing order, each from the last one's step. A table
        // without a positive total keeps step 0 (ReplayBisection reads no entry of it).
        const double s = total * (static_cast<double>(b) / kLengthIndexEntries);
        if (s > lengths[0] && s <= total)
            k = StepHolding(lengths, count, static_cast<double>(k), s);
        index[b] = static_cast<std::uint32_t>(k);
        const double share = static_cast<double>(b) / kLengthIndexEntries * (count - 1);
        const double off = std::fabs(static_cast<double>(k) - share);
        spread = off > spread ? off : spread;
    }
    ws.evenSpeed = total > 0.0 && spread <= kEvenSpeedSamples;
}

bool SP_NurbsCurve::ReplayBisection(double s, double& t) const
{
    if (!m_tablesBuilt || m_sampleCount < 2)
        return false;
    const int count = static_cast<int>(m_sampleCount);
    const double* lengths = m_sampleLengths.data();
    const double total = lengths[count - 1];
    // The table is a running sum of non-negative pieces, so it never decreases once finite. A
    // total past the doubles needs no test of its own: its tie guard below is infinite.
    if (!(total > 0.0) || !(s > lengths[0]) || !(s <= total))
        return false;

    const int k = StepHolding(lengths, count, IndexedGuess(*m_workspace, count, s, total), s);
    // The answer lies between samples k and k + 1 (to within one sample); start fetching the
    // block the final SampleAt evaluates from while the replay runs.
    __builtin_prefetch(&m_blockSpans[static_cast<std::uint32_t>(k) >> kBlockShift]);
    const double a = lengths[k];
    const double b = lengths[k + 1];
    // Also where the search's step does not hold s at all (it always does: a search that strayed
    // would only cost the bisection).
    const double guard = kTieGuard * total;
    if (!(s - a > guard && b - s > guard))
        return false;

    const Crossing crossing = CrossingInStep(k, a, b, s, total, m_sampleStep);
    if (ClosedFormAnswer(crossing, t))
        return true;
    t = ReplaySteps(crossing, s, [this](double mid) { return InterpolatedLength(mid); });
    return true;
}

double SP_NurbsCurve::ParameterAtLength(double s, Vec3d& point, Vec3d& tangent, Vec3d& bend)
{
    double t = 0.0;
    if (!ReplayBisection(s, t))
        t = BisectLength(s);
    point = SampleAt(t, tangent, bend);
    return t;
}
