#pragma once

// The accuracy figures beside the closest-point timings: the true minimum of a distance over the
// exact curve, found without the search under test (the geometry tests' own reference).

#include "NearestBruteForce.h"

namespace bench {

using Distance = CurveDistanceFunction;

// The diagonal of the box of a dense scan of the exact curve, scene units.
inline double ExactCurveSize(const SP_NurbsCurve& curve)
{
    Vec3d low;
    Vec3d high;
    ExactCurveBox(curve, low, high);
    return (high - low).Length();
}

// Queries whose accuracy a case reports: the first this many of its arguments.
constexpr unsigned kAccuracyQueries = 128;

} // namespace bench
