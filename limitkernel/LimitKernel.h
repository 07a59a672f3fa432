#pragma once

// The unavoidable arithmetic of a curve rebuild, as a yardstick for SP_NurbsCurve::Rebuild: the
// same quadratic interpolation through the same points and the same four sample tables, with
// nothing else. Per sample: one evaluation of the span's power form (point and first derivative)
// and the speed there; per sample step the 9-point Clenshaw-Curtis rule over the step, whose
// shared end values are reused, so that 8 integrand values are new (the step's own end is the
// sample's speed); the bend as the telescoped window sum of tangent differences (two reads).
//
// What it leaves out, because a rebuild needs it only for other inputs: the convergence test of
// the rule and its finer levels, rows whose points coincide (singular systems), steps that cross
// more than one knot, the sample-ready flags, the bounding box and the per-point records.

#include "VexaTypes.h"

namespace limitkernel {

constexpr int kSamplesPerPoint = 1024; // as the curve's tables
constexpr int kMaxPoints = 66;         // an object's 64 points plus the two closed-mode repeats

// Writes count * 1024 entries of each table for the open quadratic curve through points[0 ..
// count - 1]: sample i at parameter t_i (t_0 = 0, t_i = t_{i-1} + 1 / (N - 1)), its point, first
// derivative, bend vector and the arc length from 0. Needs 4 <= count <= kMaxPoints and no two
// consecutive points equal; false (tables untouched) otherwise. Allocates nothing.
bool BuildTables(const Vec3d* points, int count, Vec3d* samplePoints, Vec3d* sampleTangents,
                 Vec3d* sampleBends, double* sampleLengths);

// The lengths-only kernel, the yardstick of the rebuild, which keeps only the lengths: the same
// interpolation and sample lengths as BuildTables, bit for bit, with nothing else written and
// the 8 square roots of each sample step taken as two 4-wide AVX2 roots. False (lengths
// untouched) where BuildTables refuses the points or the processor has no AVX2.
bool BuildLengths(const Vec3d* points, int count, double* sampleLengths);
bool LengthsKernelAvailable(); // whether this processor runs BuildLengths

} // namespace limitkernel
