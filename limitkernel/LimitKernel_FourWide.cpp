// The lengths-only limit kernel's sample loop, built for AVX2: the arithmetic of BuildTables'
// lengths, with the 8 square roots of each sample step taken as two 4-wide roots.

#include "LimitKernelSpans.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

namespace limitkernel {
namespace {

// As BuildTables' Speed and StepLength, written here so that this source calls no function
// compiled for the baseline instruction set inline (and none of its own leaks out).
inline double SpeedAt(const Span& s, double u)
{
    return __builtin_sqrt(__builtin_fabs(s.speed0 + u * (s.speed1 + u * s.speed2)));
}

inline double Square(const Span& s, double u)
{
    return __builtin_fabs(s.speed0 + u * (s.speed1 + u * s.speed2));
}

inline double StepLength(const Rule& rule, const Span& s, double a, double b, double fa, double fb)
{
    const double half = (b - a) / 2;
    const double ua = a - s.start;
    const double ub = b - s.start;
    const double d1 = half * rule.offset[1];
    const double d2 = half * rule.offset[2];
    const double d3 = half * rule.offset[3];
    const double sum = rule.c[0] * (fa / 2 + fb / 2) + rule.c[4] * SpeedAt(s, ua + half) +
                       rule.c[2] * (SpeedAt(s, ua + d2) + SpeedAt(s, ub - d2)) +
                       rule.c[1] * (SpeedAt(s, ua + d1) + SpeedAt(s, ub - d1)) +
                       rule.c[3] * (SpeedAt(s, ua + d3) + SpeedAt(s, ub - d3));
    return sum * (b - a);
}

} // namespace

void FillLengthsFourWide(const Rule& rule, const Span* spans, int spanCount, int samples,
                         double* lengths)
{
    const double h = 1.0 / static_cast<double>(samples - 1);
    double tt = 0.0;
    double previousSpeed = 0.0;
    int i = 0;
    for (int j = 0; j < spanCount; ++j) {
        const Span& s = spans[j];
        const double end = j == spanCount - 1 ? 2.0 : s.end; // the last span takes the rest
        for (; i < samples && tt < end; ++i) {
            const double u = tt - s.start;
            const double dx = s.d1.x + u * s.d2.x;
            const double dy = s.d1.y + u * s.d2.y;
            const double dz = s.d1.z + u * s.d2.z;
            const double square = dx * dx + dy * dy + dz * dz;
            double speed;
            if (i == 0) {
                speed = __builtin_sqrt(square);
                lengths[0] = 0.0;
            } else {
                const double a = tt - h;
                const double b = tt < 1.0 ? tt : 1.0;
                double step;
                if (a >= s.start && b == tt) {
                    const double half = (b - a) / 2;
                    const double ua = a - s.start;
                    const double ub = b - s.start;
                    const double d1 = half * rule.offset[1];
                    const double d2 = half * rule.offset[2];
                    const double d3 = half * rule.offset[3];
                    // Lanes 0 .. 3 of each: the sample, the midpoint, the inner pair; the outer
                    // pair, the pair nearest the midpoint.
                    alignas(32) double first[4];
                    alignas(32) double second[4];
                    _mm256_store_pd(
                        first, _mm256_sqrt_pd(_mm256_set_pd(Square(s, ub - d2), Square(s, ua + d2),
                                                            Square(s, ua + half), square)));
                    _mm256_store_pd(second, _mm256_sqrt_pd(_mm256_set_pd(
                                                Square(s, ub - d3), Square(s, ua + d3),
                                                Square(s, ub - d1), Square(s, ua + d1))));
                    speed = first[0];
                    const double sum = rule.c[0] * (previousSpeed / 2 + speed / 2) +
                                       rule.c[4] * first[1] + rule.c[2] * (first[2] + first[3]) +
                                       rule.c[1] * (second[0] + second[1]) +
                                       rule.c[3] * (second[2] + second[3]);
                    step = sum * (b - a);
                } else {
                    speed = __builtin_sqrt(square);
                    // A step across a knot (or past the end): a rule per piece, fresh end values.
                    const Span& left = spans[j > 0 && a < s.start ? j - 1 : j];
                    const double knot = a < s.start ? s.start : b;
                    step = StepLength(rule, left, a, knot, SpeedAt(left, a - left.start),
                                      SpeedAt(left, knot - left.start));
                    if (knot < b)
                        step += StepLength(rule, s, knot, b, SpeedAt(s, knot - s.start),
                                           SpeedAt(s, b - s.start));
                }
                lengths[i] = lengths[i - 1] + step;
            }
            previousSpeed = speed;
            tt += h;
        }
    }
}

} // namespace limitkernel

#else

namespace limitkernel {
void FillLengthsFourWide(const Rule&, const Span*, int, int, double*) {}
} // namespace limitkernel

#endif
