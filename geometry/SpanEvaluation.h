#pragma once

// The two evaluation steps of a NURBS curve: finding the knot span of a parameter and evaluating
// one span with derivatives. Knots follow the container's convention (the textbook vector
// without its first and last knot).

constexpr int kMaxDimension = 8; // coordinates per point, without the weight; callers' buffers
                                 // hold this many per derivative

// Index j in 0 .. cvCount - order of the span with knots[j + order - 2] <= t < knots[j + order -
// 1]. A t before the domain gives the first non-empty span, a t at or beyond the domain's end the
// last non-empty span. side >= 0: a t exactly on an interior knot takes the span to its right; side
// < 0: the span to its left. hint is only a guess and is checked before use. Returns 0 when the
// shape has no span (cvCount < order).
int FindKnotSpan(int order, int cvCount, const double* knots, double t, int side, int hint);

// Point and derivatives 0 .. derivativeCount of one span at t into out (block k at
// out[k * outStride], dimension doubles each). knots: the 2 * (order - 1) knots of the span,
// starting at the container's knot j; cv: its order vertices, cvStride doubles apart,
// homogeneous (weight last) when rational; rational spans are converted by the quotient rule.
// False (out untouched) for an order outside 2 .. 16, more than 8 derivatives, a dimension outside
// 1 .. 8, outStride < dimension, an empty span, or a zero weight at t.
bool EvaluateNurbsSpan(int dimension, bool rational, int order, const double* knots, int cvStride,
                       const double* cv, int derivativeCount, double t, int outStride, double* out);
