#include "LimitKernel.h"
#include "LimitKernelSpans.h"

#include <cmath>

namespace limitkernel {
namespace {
constexpr double kPi = 3.14159265358979323846;

constexpr int kBendHalfWindow = 100; // tangent differences m = i - 100 .. i + 99 are averaged
constexpr int kSpeedRing = 128;      // speeds kept for the lagging bend (> kBendHalfWindow)

// Rounding can take the expanded square a little below zero where the speed nearly vanishes;
// the rebuild takes its magnitude there, and so does the kernel.
inline double Speed(const Span& s, double u)
{
    return std::sqrt(std::fabs(s.speed0 + u * (s.speed1 + u * s.speed2)));
}

// The 9-point rule over [a, b] inside one span, end speeds given.
inline double StepLength(const Rule& rule, const Span& s, double a, double b, double fa, double fb)
{
    const double half = (b - a) / 2;
    const double ua = a - s.start;
    const double ub = b - s.start;
    const double d1 = half * rule.offset[1];
    const double d2 = half * rule.offset[2];
    const double d3 = half * rule.offset[3];
    const double sum = rule.c[0] * (fa / 2 + fb / 2) + rule.c[4] * Speed(s, ua + half) +
                       rule.c[2] * (Speed(s, ua + d2) + Speed(s, ub - d2)) +
                       rule.c[1] * (Speed(s, ua + d1) + Speed(s, ub - d1)) +
                       rule.c[3] * (Speed(s, ua + d3) + Speed(s, ub - d3));
    return sum * (b - a);
}

void BasisValues(const double* knots, int i, double t, double* N)
{
    double left[3];
    double right[3];
    N[0] = 1.0;
    for (int j = 1; j < 3; ++j) {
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

} // namespace

Rule::Rule()
{
    const double h = 1.0 / kRuleHalf;
    double v[kRuleHalf + 1];
    v[0] = h / 2;
    for (int j = 1; j <= kRuleHalf; ++j)
        v[j] = h / static_cast<double>(1 - 4 * j * j);
    v[kRuleHalf] /= 2;
    for (int m = 0; m <= kRuleHalf; ++m) {
        double sum = 0.0;
        for (int j = 0; j <= kRuleHalf; ++j)
            sum += v[j] * std::cos(kPi * j * m / kRuleHalf);
        c[m] = sum;
        offset[m] = 1.0 - std::cos(kPi * m / (2 * kRuleHalf));
    }
}

bool PowerForm(const Vec3d* points, int count, Span* spans)
{
    if (count < 4 || count > kMaxPoints)
        return false;
    const int n = count;
    for (int i = 1; i < n; ++i)
        if (points[i] == points[i - 1])
            return false;

    // Chord-length parameters, averaged knots, clamped ends.
    double t[kMaxPoints];
    double total = 0.0;
    for (int i = 1; i < n; ++i)
        total += (points[i] - points[i - 1]).Length();
    t[0] = 0.0;
    for (int i = 1; i <= n - 2; ++i)
        t[i] = t[i - 1] + (points[i] - points[i - 1]).Length() / total;
    t[n - 1] = 1.0;
    double knots[kMaxPoints + 1];
    knots[0] = knots[1] = 0.0;
    for (int j = 0; j <= n - 4; ++j)
        knots[j + 2] = (t[j + 1] + t[j + 2]) / 2;
    knots[n - 1] = knots[n] = 1.0;

    // The interpolation matrix is tridiagonal: row r has the basis values of span r - 1.
    double lower[kMaxPoints];
    double diagonal[kMaxPoints];
    double upper[kMaxPoints];
    Vec3d v[kMaxPoints];
    lower[0] = upper[0] = 0.0;
    diagonal[0] = 1.0;
    for (int r = 1; r <= n - 2; ++r) {
        double N[3];
        BasisValues(knots, r, t[r], N);
        lower[r] = N[0];
        diagonal[r] = N[1];
        upper[r] = N[2];
    }
    lower[n - 1] = upper[n - 1] = 0.0;
    diagonal[n - 1] = 1.0;
    v[0] = points[0];
    for (int r = 1; r < n; ++r) {
        const double m = lower[r] / diagonal[r - 1];
        diagonal[r] -= m * upper[r - 1];
        v[r] = points[r] - v[r - 1] * m;
    }
    v[n - 1] = v[n - 1] / diagonal[n - 1];
    for (int r = n - 2; r >= 0; --r)
        v[r] = (v[r] - v[r + 1] * upper[r]) / diagonal[r];

    // Power form of every span.
    const int spanCount = n - 2;
    for (int j = 0; j < spanCount; ++j) {
        const double k0 = knots[j], k1 = knots[j + 1], k2 = knots[j + 2], k3 = knots[j + 3];
        const Vec3d first = (v[j + 1] - v[j]) / (k2 - k0);
        const Vec3d second = (v[j + 2] - v[j + 1]) / (k3 - k1);
        const Vec3d change = (second - first) / (k2 - k1);
        const Vec3d d1 = first * 2.0;
        const Vec3d d2 = change * 2.0;
        spans[j] = Span{k1, k2,         v[j] + first * (k1 - k0), d1,        change,
                        d2, d1.Dot(d1), 2.0 * d1.Dot(d2),         d2.Dot(d2)};
    }
    return true;
}

const Rule& TheRule()
{
    static const Rule rule;
    return rule;
}

bool BuildTables(const Vec3d* points, int count, Vec3d* samplePoints, Vec3d* sampleTangents,
                 Vec3d* sampleBends, double* sampleLengths)
{
    Span spans[kMaxPoints];
    if (!PowerForm(points, count, spans))
        return false;
    const int n = count;
    const int spanCount = n - 2;
    const Rule& rule = TheRule();
    const int samples = n * kSamplesPerPoint;
    const double h = 1.0 / static_cast<double>(samples - 1);
    double speeds[kSpeedRing];
    auto bendAt = [&](int b) {
        const int low = b - kBendHalfWindow < 1 ? 1 : b - kBendHalfWindow;
        const int high =
            b + kBendHalfWindow - 1 > samples - 1 ? samples - 1 : b + kBendHalfWindow - 1;
        const double speed = speeds[b & (kSpeedRing - 1)];
        sampleBends[b] = speed > 0.0 ? (sampleTangents[high] - sampleTangents[low - 1]) *
                                           (1.0 / (static_cast<double>(high - low + 1) * speed))
                                     : Vec3d();
    };

    double tt = 0.0;
    double previousSpeed = 0.0;
    int i = 0;
    for (int j = 0; j < spanCount; ++j) {
        const Span& s = spans[j];
        const double end = j == spanCount - 1 ? 2.0 : s.end; // the last span takes the rest
        for (; i < samples && tt < end; ++i) {
            const double u = tt - s.start;
            const Vec3d d1(s.d1.x + u * s.d2.x, s.d1.y + u * s.d2.y, s.d1.z + u * s.d2.z);
            samplePoints[i] = Vec3d(s.point.x + u * (s.d1.x + u * s.half.x),
                                    s.point.y + u * (s.d1.y + u * s.half.y),
                                    s.point.z + u * (s.d1.z + u * s.half.z));
            sampleTangents[i] = d1;
            const double speed = std::sqrt(d1.x * d1.x + d1.y * d1.y + d1.z * d1.z);
            speeds[i & (kSpeedRing - 1)] = speed;
            if (i == 0) {
                sampleLengths[0] = 0.0;
            } else {
                const double a = tt - h;
                const double b = tt < 1.0 ? tt : 1.0;
                double step;
                if (a >= s.start && b == tt) {
                    step = StepLength(rule, s, a, b, previousSpeed, speed);
                } else {
                    // A step across a knot (or past the end): a rule per piece, fresh end values.
                    const Span& left = spans[j > 0 && a < s.start ? j - 1 : j];
                    const double knot = a < s.start ? s.start : b;
                    step = StepLength(rule, left, a, knot, Speed(left, a - left.start),
                                      Speed(left, knot - left.start));
                    if (knot < b)
                        step += StepLength(rule, s, knot, b, Speed(s, knot - s.start),
                                           Speed(s, b - s.start));
                }
                sampleLengths[i] = sampleLengths[i - 1] + step;
            }
            previousSpeed = speed;
            const int b = i - (kBendHalfWindow - 1);
            if (b > kBendHalfWindow) {
                // Unclipped window: 200 differences, T[b + 99] - T[b - 101].
                const double bendSpeed = speeds[b & (kSpeedRing - 1)];
                sampleBends[b] = bendSpeed > 0.0 ? (d1 - sampleTangents[i - 2 * kBendHalfWindow]) *
                                                       (1.0 / (2.0 * kBendHalfWindow * bendSpeed))
                                                 : Vec3d();
            } else if (b >= 0) {
                bendAt(b);
            }
            tt += h;
        }
    }
    for (int b = samples - (kBendHalfWindow - 1); b < samples; ++b)
        bendAt(b);
    return true;
}

} // namespace limitkernel

namespace limitkernel {

bool BuildLengths(const Vec3d* points, int count, double* sampleLengths)
{
    Span spans[kMaxPoints];
    if (!LengthsKernelAvailable() || !PowerForm(points, count, spans))
        return false;
    FillLengthsFourWide(TheRule(), spans, count - 2, count * kSamplesPerPoint, sampleLengths);
    return true;
}

bool LengthsKernelAvailable()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

} // namespace limitkernel
