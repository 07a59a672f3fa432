#include "SP_NurbsCurve.h"

#include "CurveWorkspace.h"
#include "LengthFcn.h"
#include "SpanEvaluation.h"

#include <cmath>

namespace {

constexpr double kBisectionTolerance = 1e-8; // parameter bracket at which the bisection stops
// ParameterAtLength's replay decides a step from the table alone only when the interpolated length
// there cannot lie on the other side of the distance sought:
constexpr double kTieGuard = 1e-9;       // distance to a table entry, relative to the total length
constexpr double kFractionGuard = 1e-9;  // parameter distance to the crossing, in sample steps
constexpr double kRoundingGuard = 1e-14; // interpolation rounding, relative to the total length
constexpr double kMaxFractionGuard = 0.25; // beyond this the replay is not worth it
constexpr double kLastBracket = 0x1p-26;   // the bisection's bracket before its 27th midpoint
constexpr double kLastHalf = 0x1p-27;      // ... and half of it: every midpoint is a multiple
// The bisection from [0, 1] halves an exact bracket; it takes the 27th midpoint because the
// bracket 2^-26 is still above the tolerance, and stops there because 2^-27 is not.
static_assert(kLastHalf * 2 == kLastBracket, "the last midpoint halves the last bracket");
static_assert(kLastBracket > kBisectionTolerance && !(kLastHalf > kBisectionTolerance),
              "the replay's last bracket is the one the bisection's tolerance stops after");

void CopyBlock(const double* block, int dimension, Vec3d& v)
{
    v.x = block[0];
    if (dimension > 1)
        v.y = block[1];
    if (dimension > 2)
        v.z = block[2];
}

} // namespace

double LengthFcn::Value(double x, void* context)
{
    const LengthContext* length = static_cast<const LengthContext*>(context);
    int hint = length->spanHint;
    Vec3d point;
    Vec3d d1;
    length->curve->EvaluateD1(x, point, d1, 0, &hint);
    return std::sqrt(d1.x * d1.x + d1.y * d1.y + d1.z * d1.z);
}

void SP_NurbsCurve::EvaluateD1(double t, Vec3d& point, Vec3d& d1, int side, int* hint) const
{
    point = Vec3d();
    d1 = Vec3d();
    const int dimension = Dimension();
    if (dimension < 1 || dimension > kMaxDimension)
        return;
    double buffer[2 * kMaxDimension] = {};
    EvaluateAt(t, 1, dimension, buffer, side, hint);
    CopyBlock(buffer, dimension, point);
    CopyBlock(buffer + dimension, dimension, d1);
}

void SP_NurbsCurve::EvaluateD2(double t, Vec3d& point, Vec3d& d1, Vec3d& d2, int side,
                               int* hint) const
{
    point = Vec3d();
    d1 = Vec3d();
    d2 = Vec3d();
    const int dimension = Dimension();
    if (dimension < 1 || dimension > kMaxDimension)
        return;
    double buffer[3 * kMaxDimension] = {};
    EvaluateAt(t, 2, dimension, buffer, side, hint);
    CopyBlock(buffer, dimension, point);
    CopyBlock(buffer + dimension, dimension, d1);
    CopyBlock(buffer + 2 * dimension, dimension, d2);
}

int SP_NurbsCurve::IntervalLength(double* out, double tolerance, const ParamInterval* range)
{
    if (out == nullptr)
        return 1;
    *out = 0.0;
    if (m_knots == nullptr || m_vertices == nullptr)
        return 1;
    LengthFcn speed;
    Integrator integrator(&speed);
    for (int i = Degree() - 1; i < VertexCount() - 1; ++i) {
        const double start = KnotAt(i);
        const double end = KnotAt(i + 1);
        if (start >= end)
            continue;
        double a = start;
        double b = end;
        if (range != nullptr) {
            if (range->Max() < start)
                break;
            if (range->Min() > end)
                continue;
            a = range->Min() <= start ? start : range->Min();
            b = range->Max() >= end ? end : range->Max();
        }
        LengthContext context{i, this};
        double err = 0.0; // not examined: a span that does not converge adds its 33-point estimate
        *out = *out + integrator.Integrate(&context, a, b, tolerance, &err);
    }
    return 1;
}

double SP_NurbsCurve::TotalLength()
{
    double length = 0.0;
    IntervalLength(&length, kLengthAccuracy, nullptr);
    return length;
}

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

bool SP_NurbsCurve::ReplayBisection(double s, double& t) const
{
    if (!m_tablesBuilt || m_sampleCount < 2)
        return false;
    const int count = static_cast<int>(m_sampleCount);
    const double* lengths = m_sampleLengths.data();
    const double total = lengths[count - 1];
    // The table is a running sum of non-negative pieces, so it never decreases once finite.
    if (!(total > 0.0) || !std::isfinite(total) || !(s > lengths[0]) || !(s <= total))
        return false;

    // Bracket lengths[k] < s <= lengths[k + 1]: a guess in proportion to the length, widened
    // by doubling, then halved. Where the speed is even (chord parameters keep it so on open
    // paths) the length's share of s is within a few samples of k; elsewhere (a loop closed by
    // a long chord) the guess is made in proportion between the two coarse lengths, every
    // (records)-th sample's, around s. Either way the bracket found is the one crossing of the
    // non-decreasing table.
    const CurveWorkspace& ws = *m_workspace;
    double share = s / total * static_cast<double>(count - 1);
    if (!ws.evenSpeed) {
        const double* coarse = ws.coarseLengths.data();
        const int last = static_cast<int>(ws.coarseLengths.size()) - 1;
        int before = 0; // the last coarse entry below s (entry 0 is 0, below s)
        int size = last + 1;
        while (size > 1) { // selected without a branch: s comes in no predictable order
            const int half = size / 2;
            before = coarse[before + half] < s ? before + half : before;
            size -= half;
        }
        const int after = before < last ? before + 1 : last;
        const double from = static_cast<double>(before) * ws.coarseStride;
        const double to = after == last ? static_cast<double>(count - 1)
                                        : static_cast<double>(after) * ws.coarseStride;
        const double gap = coarse[after] - coarse[before];
        share = from + (gap > 0.0 ? (s - coarse[before]) / gap : 0.0) * (to - from);
    }
    int guess = share > 0.0 ? (share < count - 2 ? static_cast<int>(share) : count - 2) : 0;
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
        hi = guess;
        lo = guess - 1;
        int stride = 1;
        while (lo > 0 && !(lengths[lo] < s)) {
            hi = lo;
            stride *= 2;
            lo = hi - stride < 0 ? 0 : hi - stride;
        }
        if (lo < 0)
            return false;
    }
    while (hi - lo > 1) {
        const int mid = lo + (hi - lo) / 2;
        if (lengths[mid] < s)
            lo = mid;
        else
            hi = mid;
    }
    const int k = lo;
    // The answer lies between samples k and k + 1 (to within one sample); start fetching the
    // block the final SampleAt evaluates from while the replay runs.
    __builtin_prefetch(&m_sampleBlocks[static_cast<std::uint32_t>(k) >> kBlockShift]);
    const double a = lengths[k];
    const double b = lengths[k + 1];
    const double guard = kTieGuard * total;
    if (!(s - a > guard && b - s > guard))
        return false;

    // Where the interpolation between samples k and k + 1 reaches s, and how close to it a step
    // must come before the interpolated value itself is needed.
    const double fraction = (s - a) / (b - a);
    double margin = kFractionGuard;
    if (kRoundingGuard * total > kFractionGuard * (b - a)) { // rare: a very short table step
        margin = kRoundingGuard * total / (b - a);
        if (!(margin < kMaxFractionGuard))
            return false;
    }
    const double crossing = k * m_sampleStep + m_sampleStep * fraction;
    const double below = crossing - margin * m_sampleStep;
    const double above = crossing + margin * m_sampleStep;

    // Every midpoint of the bisection is a multiple of 2^-27, computed exactly. When none of them
    // can lie within the margin of the crossing, each step goes to the side of the crossing its
    // midpoint lies on: the bracket before the last step is [m 2^-26, (m + 1) 2^-26] with
    // m = floor(crossing 2^26), and the last midpoint is its centre.
    const double nearest =
        static_cast<double>(static_cast<std::int64_t>(crossing / kLastHalf + 0.5)) * kLastHalf;
    if (above - below < kLastHalf && (nearest < below || nearest > above)) {
        t = static_cast<double>(static_cast<std::int64_t>(crossing / kLastBracket)) * kLastBracket +
            kLastHalf;
        return true;
    }

    // Otherwise the steps themselves, each decided from the table unless its midpoint is near
    // the crossing.
    double low = 0.0;
    double high = 1.0;
    double mid = 0.0;
    while (std::fabs(high - low) > kBisectionTolerance) {
        mid = (low + high) * 0.5;
        bool reaches = mid > above;
        // Rare (so well predicted): too close to the crossing to decide unseen. The other
        // outcomes are selected without a branch, as they come in no predictable order.
        if ((mid >= below) & !reaches)
            reaches = InterpolatedLength(mid) >= s;
        high = reaches ? mid : high;
        low = reaches ? low : mid;
    }
    t = mid;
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
