#pragma once

// The limit kernels' shared pieces: the 9-point rule and the curve's spans in power form, plain
// data that the source built for AVX2 reads without calling an inline function of another header
// (whose out-of-line copy the linker could take from that source). Private to limitkernel/.

#include "LimitKernel.h"

namespace limitkernel {

constexpr int kRuleHalf = 4; // the 9-point rule: 8 intervals, 4 cosine weights a side

// Weights c[m] of the 9-point Clenshaw-Curtis rule on [a, b]: the integral is
// (b - a) (c[0] (f(a) + f(b)) / 2 + sum_{0<m<4} c[m] (f(x_m) + f(x_{8-m})) + c[4] f(mid)),
// x_m = a + (b - a) / 2 (1 - cos(m pi / 8)).
struct Rule
{
    Rule();
    double c[kRuleHalf + 1];
    double offset[kRuleHalf + 1]; // 1 - cos(m pi / 8)
};
const Rule& TheRule(); // built once

// A span in power form, u = t - start.
struct Span
{
    double start;
    double end;
    Vec3d point;                   // C(start)
    Vec3d d1;                      // C'(start)
    Vec3d half;                    // C'' / 2
    Vec3d d2;                      // C''
    double speed0, speed1, speed2; // |C'|^2 = speed0 + u (speed1 + u speed2)
};

// The count - 2 spans of the open quadratic curve through points (BuildTables' conditions).
bool PowerForm(const Vec3d* points, int count, Span* spans);

// The lengths of samples sample points a step 1 / (samples - 1) apart on spans[0 .. spanCount - 1],
// the 8 roots of each step taken as two 4-wide AVX2 roots. Needs AVX2.
void FillLengthsFourWide(const Rule& rule, const Span* spans, int spanCount, int samples,
                         double* lengths);

} // namespace limitkernel
