#include "SampleFill.h"

#include "ClenshawCurtis.h"
#include "Integrator.h"

#include <atomic>
#include <cfloat>
#include <cmath>

namespace {

// Where the speed vanishes (coincident points, a reversal) rounding can take the expanded
// squared-speed polynomial a little below zero; its magnitude is as good a value there (both are
// rounding noise of the order of 1e-8 of the speed nearby), finite, and needs no branch.
inline double SpeedFromSquare(double square)
{
    return std::sqrt(std::fabs(square));
}

// Speed |C'(x)| on one span, straight from the span's squared-speed polynomial.
struct SpanSpeed
{
    const PowerSpan* span;
    double operator()(double x) const
    {
        const double u = x - span->start;
        return SpeedFromSquare(span->speed0 + u * (span->speed1 + u * span->speed2));
    }
};

// Squared-speed polynomial of a span at u = t - start.
inline double SpeedAt(const PowerSpan& span, double u)
{
    return SpeedFromSquare(span.speed0 + u * (span.speed1 + u * span.speed2));
}

// The integrator's first two levels as the rebuild places their nodes, read once per rebuild.
struct StepRule
{
    clenshaw_curtis::FirstLevels levels;
    // The 9-point pair nearer the midpoint, in half steps from either end: the integrator
    // reaches it by its recurrence X = X + Y with Y = 2 offset5 (half - X); with half = 1 that
    // is 1 - cos(3 pi / 8).
    double offset9b;
    double rootAccuracy;
    const double* table;
    StepRule()
        : levels(Integrator::SharedWeights()),
          offset9b(levels.offset9 + 2 * levels.offset5 * (1.0 - levels.offset9)),
          rootAccuracy(std::sqrt(kLengthAccuracy)), table(Integrator::SharedWeights())
    {
    }
};

// The integrator's 5- and 9-point levels over [a, b] in one span, with its weights and its
// convergence test; false when the levels do not yet agree and the full rule must run. With
// testConvergence false (a smooth span) the 9-point value is taken as the test would take it.
// The nodes are the rebuild's own, equal to the integrator's to rounding: the span polynomial is
// evaluated at offsets from u = a - start and u = b - start (two subtractions a step instead of
// one a node), the pair nearer the midpoint at one product with offset9b. The tables' lengths
// are defined by this placement, so it stays here rather than in the shared levels.
inline bool NinePointLength(const StepRule& rule, const PowerSpan& span, double a, double b,
                            double fa, double fb, bool testConvergence, double& length)
{
    const clenshaw_curtis::FirstLevels& w = rule.levels;
    const double half = (b - a) / 2;
    const double ua = a - span.start;
    const double ub = b - span.start;
    const double d = half * w.offset5;
    const double x1 = half * w.offset9;
    const double x3 = half * rule.offset9b;
    clenshaw_curtis::FirstSamples samples;
    samples.fa = fa;
    samples.fb = fb;
    samples.left = SpeedAt(span, ua + d);
    samples.right = SpeedAt(span, ub - d);
    samples.mid = SpeedAt(span, ua + half);
    samples.nearEnds = SpeedAt(span, ua + x1) + SpeedAt(span, ub - x1);
    samples.nearMiddle = SpeedAt(span, ua + x3) + SpeedAt(span, ub - x3);
    double mean = 0.0;
    if (testConvergence) {
        const clenshaw_curtis::FirstEstimates estimates =
            clenshaw_curtis::EstimateFirstLevels(w, samples, kLengthAccuracy, rule.rootAccuracy);
        if (!estimates.converged)
            return false;
        mean = estimates.mean9;
    } else {
        mean = clenshaw_curtis::NinePointMean(w, samples);
    }
    length = mean * (b - a);
    return true;
}

// Arc length of one span piece [a, b] with its end speeds known.
__attribute__((noinline)) double PieceLength(const StepRule& rule, const PowerSpan& span, double a,
                                             double b, double fa, double fb)
{
    double length = 0.0;
    if (NinePointLength(rule, span, a, b, fa, fb, true, length))
        return length;
    double work[clenshaw_curtis::kWorkSize];
    double err = 0.0;
    SpanSpeed speed{&span};
    return clenshaw_curtis::IntegrateNested(rule.table, work, speed, a, b, fa, fb, kLengthAccuracy,
                                            rule.rootAccuracy, &err);
}

// Arc length over [a, b] summed span by span in increasing order, each piece integrated on its
// own as the arc-length integrand does; used where a sample step meets a knot or the domain's end.
double StepAcrossSpans(const StepRule& rule, const CurveWorkspace& ws, int span, double a, double b)
{
    int j = span;
    while (j > ws.firstSpan && ws.spans[static_cast<std::size_t>(j)].start > a)
        --j;
    double out = 0.0;
    for (; j <= ws.lastSpan; ++j) {
        const PowerSpan& s = ws.spans[static_cast<std::size_t>(j)];
        if (!(s.start < s.end))
            continue;
        if (b < s.start)
            break;
        if (a > s.end)
            continue;
        const double lo = a <= s.start ? s.start : a;
        const double hi = b >= s.end ? s.end : b;
        if (lo == hi) // exact on purpose: a piece of zero length adds exactly nothing
            continue;
        const SpanSpeed speed{&s};
        const double fa = speed(lo);
        const double fb = speed(hi);
        out = out + PieceLength(rule, s, lo, hi, fa, fb);
    }
    return out;
}

// Speed |C'(t)| at a sample t in span s, from the span's first derivative: the length of the
// tangent the table queries give there.
inline double SampleSpeed(const PowerSpan& s, double t)
{
    const double u = t - s.start;
    const Vec3d d1(s.d1.x + u * s.d2.x, s.d1.y + u * s.d2.y, s.d1.z + u * s.d2.z);
    return std::sqrt(d1.x * d1.x + d1.y * d1.y + d1.z * d1.z);
}

// Arc length of the sample step [a, t] that ends at sample t in span s (index span), with the
// speeds fa at a and ft at t known: the 9-point value where the step lies in the span and its
// levels agree (smooth spans skip the test), the full rule on the span where they do not, and piece
// by piece where the step crosses a knot.
inline double SampleStepLength(const StepRule& rule, const CurveWorkspace& ws, int span,
                               const PowerSpan& s, double a, double t, double fa, double ft)
{
    double step = 0.0;
    const bool inside = a >= s.start && t <= s.end;
    if (!(inside && NinePointLength(rule, s, a, t, fa, ft, !s.smoothSteps, step)))
        step = inside ? PieceLength(rule, s, a, t, fa, ft) : StepAcrossSpans(rule, ws, span, a, t);
    return step;
}

// The path the fills take: Automatic until a test forces one.
std::atomic<int> g_forcedPath{static_cast<int>(SampleFillPath::Automatic)};

} // namespace

SampleRunFill SampleRunFillOf(SampleFillPath path)
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    switch (path) {
    case SampleFillPath::Sse2:
        return __builtin_cpu_supports("sse2") ? SampleRunFillSse2() : nullptr;
    case SampleFillPath::Avx2:
        return __builtin_cpu_supports("avx2") ? SampleRunFillAvx2() : nullptr;
    case SampleFillPath::Avx512:
        return __builtin_cpu_supports("avx512f") ? SampleRunFillAvx512() : nullptr;
    default:
        return nullptr;
    }
#else
    (void)path;
    return nullptr;
#endif
}

namespace {

// The widest path this build and this processor have, found once.
SampleFillPath WidestPath()
{
    static const SampleFillPath widest = [] {
        for (const SampleFillPath path :
             {SampleFillPath::Avx512, SampleFillPath::Avx2, SampleFillPath::Sse2})
            if (SampleRunFillOf(path) != nullptr)
                return path;
        return SampleFillPath::Scalar;
    }();
    return widest;
}

SampleFillRule VectorRule(const StepRule& rule)
{
    const clenshaw_curtis::FirstLevels& w = rule.levels;
    SampleFillRule out;
    out.offset5 = w.offset5;
    out.offset9 = w.offset9;
    out.offset9b = rule.offset9b;
    out.end5 = w.end5;
    out.mid5 = w.mid5;
    out.pair5 = w.pair5;
    out.end9 = w.end9;
    out.mid9 = w.mid9;
    out.pair9 = w.pair9;
    out.nearEnds9 = w.nearEnds9;
    out.nearMiddle9 = w.nearMiddle9;
    out.accuracy = kLengthAccuracy;
    out.rootAccuracy = rule.rootAccuracy;
    return out;
}

} // namespace

bool SampleFillPathAvailable(SampleFillPath path)
{
    return path == SampleFillPath::Automatic || path == SampleFillPath::Scalar ||
           SampleRunFillOf(path) != nullptr;
}

bool ForceSampleFillPath(SampleFillPath path)
{
    if (!SampleFillPathAvailable(path))
        return false;
    g_forcedPath.store(static_cast<int>(path), std::memory_order_relaxed);
    return true;
}

SampleFillPath ActiveSampleFillPath()
{
    const SampleFillPath forced =
        static_cast<SampleFillPath>(g_forcedPath.load(std::memory_order_relaxed));
    return forced == SampleFillPath::Automatic ? WidestPath() : forced;
}

SampleFillRule MakeSampleFillRule()
{
    return VectorRule(StepRule());
}

double SampleStepRefined(const PowerSpan& s, double a, double b, double fa, double fb)
{
    static const StepRule rule;
    return PieceLength(rule, s, a, b, fa, fb);
}

// Every sample's arc length from t = 0 (count samples a step h apart) and the span of each
// block's first sample. Samples in order, span by span: sample i at t_i lies in the span with
// start <= t_i < end (the last span also takes any t_i rounded past 1). Only the lengths are
// stored; the table queries evaluate points, tangents and bends at t_i in the same span with
// this arithmetic. A vector path takes every run of samples whose steps lie inside their span
// (all but a few around each knot); the scalar steps below take the rest.
void FillSampleLengths(const CurveWorkspace& ws, double h, int count, double* lengths,
                       std::int32_t* blockSpans)
{
    const StepRule rule;
    const SampleRunFill run = SampleRunFillOf(ActiveSampleFillPath());
    const SampleFillRule vectorRule = VectorRule(rule);
    double t = 0.0; // accumulated by addition, as the table's parameters are defined
    double previousSpeed = 0.0;
    int i = 0;
    for (int span = ws.firstSpan; span <= ws.lastSpan && i < count; ++span) {
        const PowerSpan& s = ws.spans[static_cast<std::size_t>(span)];
        if (!(s.start < s.end))
            continue;
        const double end = span == ws.lastSpan ? DBL_MAX : s.end;
        while (i < count && t < end) {
            // Never sample 0: its step would start at -h, before the first span, so no run
            // takes it.
            if (run != nullptr) {
                i = run(vectorRule, s, span, h, i, count, end, t, previousSpeed, lengths,
                        blockSpans);
                if (!(i < count && t < end))
                    break;
            }
            const double speed = SampleSpeed(s, t);
            if ((static_cast<std::uint32_t>(i) & (kSamplesPerBlock - 1u)) == 0u) // a block's first
                blockSpans[static_cast<std::uint32_t>(i) >> kBlockShift] = span;
            // The step [t - h, t]; its start shares the previous sample's speed.
            if (i == 0)
                lengths[0] = 0.0;
            else
                lengths[i] = lengths[i - 1] +
                             SampleStepLength(rule, ws, span, s, t - h, t, previousSpeed, speed);
            previousSpeed = speed;
            t += h;
            ++i;
        }
    }
}
