#pragma once

// The true minimum of a distance over the exact curve, found without the searches it checks: the
// reference of the closest-point tests and of the benchmarks' accuracy figures.

#include "SP_NurbsCurve.h"

#include <functional>

using CurveDistanceFunction = std::function<double(const Vec3d&)>;

// The container's own evaluation of the curve at t in [0, 1].
Vec3d ExactCurvePoint(const SP_NurbsCurve& curve, double t);

// The smallest distance over t in [tmin, tmax]: a dense scan (96 samples per knot span), every
// local minimum of the scan (nearest first, at most 48) refined by golden-section search over the
// two scan steps around it. An empty range (tmax <= tmin) gives the distance at tmin.
double BruteForceMinimum(const SP_NurbsCurve& curve, const CurveDistanceFunction& distance,
                         double tmin = 0.0, double tmax = 1.0);

// The box of a dense scan (4096 steps) of the exact curve.
void ExactCurveBox(const SP_NurbsCurve& curve, Vec3d& low, Vec3d& high);
