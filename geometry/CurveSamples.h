#pragma once

// The samples of a built table from the power form: sample k's parameter, span, point, tangent
// and bend exactly as the rebuild computed them, inline for the table queries and the
// closest-point search. Private to the curve's sources (and its reference and tests).

#include "CurveWorkspace.h"
#include "SP_NurbsCurve.h"

#include <cmath>

// Everything below reproduces what the rebuild computed for sample k, operation for operation
// (no contraction into fused multiply-adds is enabled, so equal expressions round equally).

// A span's point and tangent at u = t - start, as the rebuild fills its samples.
inline Vec3d SpanPoint(const PowerSpan& s, double u)
{
    return Vec3d(s.point.x + u * (s.d1.x + u * s.halfD2.x),
                 s.point.y + u * (s.d1.y + u * s.halfD2.y),
                 s.point.z + u * (s.d1.z + u * s.halfD2.z));
}

inline Vec3d SpanTangent(const PowerSpan& s, double u)
{
    return Vec3d(s.d1.x + u * s.d2.x, s.d1.y + u * s.d2.y, s.d1.z + u * s.d2.z);
}

inline double SP_NurbsCurve::SampleParameter(std::uint32_t k) const
{
    const SampleBlock& block = m_blockParameters[k >> kBlockShift];
    const std::uint32_t offset = k & (kSamplesPerBlock - 1u);
    if (block.uniform)
        return block.start + static_cast<double>(offset) * block.increment;
    double t = block.start; // rare: the sums of the block round differently
    for (std::uint32_t i = 0; i < offset; ++i)
        t += m_sampleStep;
    return t;
}

inline const PowerSpan& SP_NurbsCurve::SampleSpan(std::uint32_t k, double t) const
{
    // The rebuild moves on to the next span once t reaches its end; the last span takes the rest.
    const CurveWorkspace& ws = *m_workspace;
    int span = m_blockSpans[k >> kBlockShift];
    while (span < ws.lastSpan && !(t < ws.spans[static_cast<std::size_t>(span)].end))
        ++span;
    return ws.spans[static_cast<std::size_t>(span)];
}

inline Vec3d SP_NurbsCurve::SamplePoint(std::uint32_t k) const
{
    const double t = SampleParameter(k);
    const PowerSpan& s = SampleSpan(k, t);
    return SpanPoint(s, t - s.start);
}

inline Vec3d SP_NurbsCurve::SampleTangent(std::uint32_t k) const
{
    const double t = SampleParameter(k);
    const PowerSpan& s = SampleSpan(k, t);
    return SpanTangent(s, t - s.start);
}

inline void SP_NurbsCurve::SamplePointTangent(std::uint32_t k, Vec3d& point, Vec3d& tangent) const
{
    const double t = SampleParameter(k);
    const PowerSpan& s = SampleSpan(k, t);
    const double u = t - s.start;
    point = SpanPoint(s, u);
    tangent = SpanTangent(s, u);
}

inline void SP_NurbsCurve::SamplePairSpans(std::uint32_t k, double& t0, double& t1,
                                           const PowerSpan*& s0, const PowerSpan*& s1) const
{
    // Sample k + 1's parameter is t_k + step by definition; its span is at or after sample k's.
    const CurveWorkspace& ws = *m_workspace;
    t0 = SampleParameter(k);
    t1 = t0 + m_sampleStep;
    const PowerSpan* spans = ws.spans.data();
    int span = m_blockSpans[k >> kBlockShift];
    while (span < ws.lastSpan && !(t0 < spans[span].end))
        ++span;
    s0 = spans + span;
    while (span < ws.lastSpan && !(t1 < spans[span].end))
        ++span;
    s1 = spans + span;
}

inline void SP_NurbsCurve::SampleTangentPair(std::uint32_t k, Vec3d& first, Vec3d& second) const
{
    double t0;
    double t1;
    const PowerSpan* s0;
    const PowerSpan* s1;
    SamplePairSpans(k, t0, t1, s0, s1);
    first = SpanTangent(*s0, t0 - s0->start);
    second = SpanTangent(*s1, t1 - s1->start);
}

inline void SP_NurbsCurve::SamplePointTangentPair(std::uint32_t k, Vec3d& point0, Vec3d& tangent0,
                                                  Vec3d& point1, Vec3d& tangent1) const
{
    double t0;
    double t1;
    const PowerSpan* s0;
    const PowerSpan* s1;
    SamplePairSpans(k, t0, t1, s0, s1);
    const double u0 = t0 - s0->start;
    const double u1 = t1 - s1->start;
    point0 = SpanPoint(*s0, u0);
    tangent0 = SpanTangent(*s0, u0);
    point1 = SpanPoint(*s1, u1);
    tangent1 = SpanTangent(*s1, u1);
}

inline void SP_NurbsCurve::SamplePointPair(std::uint32_t k, Vec3d& point0, Vec3d& point1) const
{
    double t0;
    double t1;
    const PowerSpan* s0;
    const PowerSpan* s1;
    SamplePairSpans(k, t0, t1, s0, s1);
    point0 = SpanPoint(*s0, t0 - s0->start);
    point1 = SpanPoint(*s1, t1 - s1->start);
}

inline Vec3d SP_NurbsCurve::SampleBend(std::uint32_t k, const Vec3d& tangent) const
{
    // A telescoping sum: the mean of the differences m = low .. high is
    // (tangent[high] - tangent[low - 1]) / (high - low + 1); (0, 0, 0) where the speed is zero.
    // A built table has at least 3 x 1024 samples, so the window is never empty.
    const int b = static_cast<int>(k);
    const int count = static_cast<int>(m_sampleCount);
    if (m_closed) {
        // A loop's window goes around the seam: sample N - 1 is sample 0 again, so the samples
        // repeat with a period of N - 1, and the last sample takes sample 0's speed.
        const int period = count - 1;
        const Vec3d first = b == period ? SampleTangent(0) : tangent;
        const double square = first.x * first.x + first.y * first.y + first.z * first.z;
        if (!(square > 0.0))
            return Vec3d();
        const int high = (b + kBendHalfWindow - 1) % period;
        const int low = ((b - kBendHalfWindow - 1) % period + period) % period;
        return (SampleTangent(static_cast<std::uint32_t>(high)) -
                SampleTangent(static_cast<std::uint32_t>(low))) *
               (1.0 / (2.0 * kBendHalfWindow * std::sqrt(square)));
    }
    const int low = b - kBendHalfWindow < 1 ? 1 : b - kBendHalfWindow;
    const int high = b + kBendHalfWindow - 1 > count - 1 ? count - 1 : b + kBendHalfWindow - 1;
    const double square = tangent.x * tangent.x + tangent.y * tangent.y + tangent.z * tangent.z;
    if (!(square > 0.0)) // the rebuild asks speed > 0: the same for a square root of a square
        return Vec3d();  // (zero and no number fail both), decided before the root is taken
    const double speed = std::sqrt(square);
    return (SampleTangent(static_cast<std::uint32_t>(high)) -
            SampleTangent(static_cast<std::uint32_t>(low - 1))) *
           (1.0 / (static_cast<double>(high - low + 1) * speed));
}

inline void SP_NurbsCurve::SampleBendPair(std::uint32_t k, const Vec3d& tangent0,
                                          const Vec3d& tangent1, Vec3d& bend0, Vec3d& bend1) const
{
    // SampleBend of samples k and k + 1: their windows start and end one sample apart (or at the
    // same clipped sample), so each pair of window ends is one paired lookup; a loop's as well,
    // away from its seam (LoopBendPair).
    const int b = static_cast<int>(k);
    const int count = static_cast<int>(m_sampleCount);
    const double square0 =
        tangent0.x * tangent0.x + tangent0.y * tangent0.y + tangent0.z * tangent0.z;
    const double square1 =
        tangent1.x * tangent1.x + tangent1.y * tangent1.y + tangent1.z * tangent1.z;
    Vec3d before0;
    Vec3d before1;
    Vec3d after0;
    Vec3d after1;
    if (b > kBendHalfWindow && b + kBendHalfWindow < count - 1) {
        // Both windows whole, clear of the ends and of a loop's seam (whose period is count - 1):
        // 2 kBendHalfWindow differences each, open or closed.
        SampleTangentPair(static_cast<std::uint32_t>(b - kBendHalfWindow - 1), before0, before1);
        SampleTangentPair(static_cast<std::uint32_t>(b + kBendHalfWindow - 1), after0, after1);
        const double differences = 2.0 * kBendHalfWindow;
        bend0 = square0 > 0.0 ? (after0 - before0) * (1.0 / (differences * std::sqrt(square0)))
                              : Vec3d();
        bend1 = square1 > 0.0 ? (after1 - before1) * (1.0 / (differences * std::sqrt(square1)))
                              : Vec3d();
        return;
    }
    if (m_closed) {
        LoopBendPair(k, tangent0, tangent1, bend0, bend1);
        return;
    }
    const int low0 = b - kBendHalfWindow < 1 ? 1 : b - kBendHalfWindow;
    const int low1 = b + 1 - kBendHalfWindow < 1 ? 1 : b + 1 - kBendHalfWindow;
    const int high0 = b + kBendHalfWindow - 1 > count - 1 ? count - 1 : b + kBendHalfWindow - 1;
    const int high1 = b + kBendHalfWindow > count - 1 ? count - 1 : b + kBendHalfWindow;
    SampleTangentPair(static_cast<std::uint32_t>(low0 - 1), before0, before1);
    if (low1 == low0)
        before1 = before0;
    if (high0 + 1 < count) { // then high1 = high0 + 1: only the last sample clips the end
        SampleTangentPair(static_cast<std::uint32_t>(high0), after0, after1);
    } else {
        after0 = SampleTangent(static_cast<std::uint32_t>(high0));
        after1 = after0;
    }
    bend0 = square0 > 0.0 ? (after0 - before0) *
                                (1.0 / (static_cast<double>(high0 - low0 + 1) * std::sqrt(square0)))
                          : Vec3d();
    bend1 = square1 > 0.0 ? (after1 - before1) *
                                (1.0 / (static_cast<double>(high1 - low1 + 1) * std::sqrt(square1)))
                          : Vec3d();
}
