#pragma once

// The sample fill's vector runs, written once for any width: each lane is one sample and its step,
// and every lane repeats the scalar fill's operations in the scalar fill's order (no contraction
// into fused multiply-adds: the sources that include this are compiled without it), so each
// length is the same double. Included by one source per instruction set, each compiled with its
// own flags; everything here has internal linkage, so the copies for different instruction sets
// never merge at link time, and nothing here calls an inline function of another header (whose
// out-of-line copy the linker could take from a source built for a wider instruction set).
//
// Lanes provides: V, a vector of kCount doubles with the compiler's vector operators; Set(x), x
// in every lane; Sqrt(v), correctly rounded per lane as the scalar root is; ShiftIn(v, x), the
// lanes (x, v[0] .. v[kCount - 2]).
//
// Magnitude is the scalar std::fabs, PolynomialSpeed the scalar SpeedAt.

#include "SampleFill.h"

#include <cstdint>

namespace {

template <class Lanes> typename Lanes::V Magnitude(typename Lanes::V v)
{
    using V = typename Lanes::V;
    using Bits = decltype(v < v); // lanes of 64-bit integers
    // Every bit but the sign, as the scalar magnitude: -0 becomes +0, whose root is +0.
    const Bits sign = reinterpret_cast<Bits>(Lanes::Set(-0.0));
    return reinterpret_cast<V>(reinterpret_cast<Bits>(v) & ~sign);
}

// The speed from the span's squared-speed polynomial at u, as the scalar SpeedAt.
template <class Lanes> typename Lanes::V PolynomialSpeed(const PowerSpan& s, typename Lanes::V u)
{
    const typename Lanes::V square =
        Lanes::Set(s.speed0) + u * (Lanes::Set(s.speed1) + u * Lanes::Set(s.speed2));
    return Lanes::Sqrt(Magnitude<Lanes>(square));
}

template <class Lanes>
int FillRuns(const SampleFillRule& rule, const PowerSpan& s, int span, double h, int i, int count,
             double end, double& tNext, double& previousSpeed, double* lengths,
             std::int32_t* blockSpans)
{
    using V = typename Lanes::V;
    constexpr int kLanes = Lanes::kCount;
    using Bits = decltype(V() < V());
    double t = tNext;
    double speedBefore = previousSpeed;
    while (i + kLanes <= count) {
        // The run's parameters, accumulated one by one as the scalar fill does.
        V tv;
        double last = t;
        tv[0] = t;
        for (int k = 1; k < kLanes; ++k) {
            last = last + h;
            tv[k] = last;
        }
        // Every step [t_k - h, t_k] inside the span (the lanes rise with k), and every t_k before
        // the span's end of the fill.
        if (!(t - h >= s.start && last <= s.end && last < end))
            break;

        const V start = Lanes::Set(s.start);
        const V a = tv - Lanes::Set(h);
        const V half = (tv - a) / Lanes::Set(2.0);
        const V ua = a - start;
        const V ub = tv - start;
        // The sample's own speed from its tangent, as SampleSpeed.
        const V dx = Lanes::Set(s.d1.x) + ub * Lanes::Set(s.d2.x);
        const V dy = Lanes::Set(s.d1.y) + ub * Lanes::Set(s.d2.y);
        const V dz = Lanes::Set(s.d1.z) + ub * Lanes::Set(s.d2.z);
        const V fb = Lanes::Sqrt(dx * dx + dy * dy + dz * dz);
        const V fa = Lanes::ShiftIn(fb, speedBefore);
        // The 9-point nodes, as NinePointLength places them.
        const V d = half * Lanes::Set(rule.offset5);
        const V x1 = half * Lanes::Set(rule.offset9);
        const V x3 = half * Lanes::Set(rule.offset9b);
        const V left = PolynomialSpeed<Lanes>(s, ua + d);
        const V right = PolynomialSpeed<Lanes>(s, ub - d);
        const V mid = PolynomialSpeed<Lanes>(s, ua + half);
        const V nearEnds = PolynomialSpeed<Lanes>(s, ua + x1) + PolynomialSpeed<Lanes>(s, ub - x1);
        const V nearMiddle =
            PolynomialSpeed<Lanes>(s, ua + x3) + PolynomialSpeed<Lanes>(s, ub - x3);
        const V ends = fa / Lanes::Set(2.0) + fb / Lanes::Set(2.0);
        const V pair = left + right;
        const V mean9 = ends * Lanes::Set(rule.end9) + mid * Lanes::Set(rule.mid9) +
                        nearEnds * Lanes::Set(rule.nearEnds9) + pair * Lanes::Set(rule.pair9) +
                        nearMiddle * Lanes::Set(rule.nearMiddle9);
        const V steps = mean9 * (tv - a);

        // The first refinement's two tests, where the span does not vouch for them, as
        // EstimateFirstLevels orders them; a lane that fails takes the full rule alone.
        Bits refine = Bits(); // no lane
        if (!s.smoothSteps) {
            const V eref =
                Lanes::Set(0.5) * (Magnitude<Lanes>(fa / Lanes::Set(2.0)) + Magnitude<Lanes>(mid) +
                                   Magnitude<Lanes>(left) + Magnitude<Lanes>(fb / Lanes::Set(2.0)) +
                                   Magnitude<Lanes>(right));
            const V raw5 = ends + mid + pair;
            const V mean5 = ends * Lanes::Set(rule.end5) + pair * Lanes::Set(rule.pair5) +
                            mid * Lanes::Set(rule.mid5);
            const V raw9 = raw5 + nearEnds + nearMiddle;
            const V e = Lanes::Set(20.0) * Magnitude<Lanes>(mean9 - mean5);
            const V erra = Lanes::Set(rule.accuracy) * eref;
            const V errb = Lanes::Set(rule.rootAccuracy) * eref;
            const V errir = Magnitude<Lanes>(raw9 - Lanes::Set(2.0) * raw5) * Lanes::Set(0.0625);
            refine = ((e <= errb) & (errir <= erra)) == Bits(); // a no number fails both
        }

        double length = lengths[i - 1];
        for (int k = 0; k < kLanes; ++k) {
            const double step =
                refine[k] != 0 ? SampleStepRefined(s, a[k], tv[k], fa[k], fb[k]) : steps[k];
            length = length + step;
            lengths[i + k] = length;
        }
        // The block directory: the span of every block whose first sample is in the run.
        const std::uint32_t firstBlockSample =
            (static_cast<std::uint32_t>(i) + (kSamplesPerBlock - 1u)) & ~(kSamplesPerBlock - 1u);
        if (firstBlockSample < static_cast<std::uint32_t>(i + kLanes))
            blockSpans[firstBlockSample >> kBlockShift] = span;

        speedBefore = fb[kLanes - 1];
        t = last + h;
        i += kLanes;
    }
    tNext = t;
    previousSpeed = speedBefore;
    return i;
}

} // namespace
