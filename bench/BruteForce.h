#pragma once

// The accuracy figures beside the closest-point timings: the true minimum of a distance over the
// exact curve, found without the search under test.

#include "SP_NurbsCurve.h"

#include <functional>

namespace bench {

using Distance = std::function<double(const Vec3d&)>;

// The smallest distance over t in [0, 1]: a dense scan of the container's own evaluation (96
// samples per knot span), every local minimum of the scan refined by golden-section search.
double BruteForceMinimum(const SP_NurbsCurve& curve, const Distance& distance);

// The diagonal of the box of a dense scan of the exact curve, scene units.
double ExactCurveSize(const SP_NurbsCurve& curve);

// Queries whose accuracy a case reports: the first this many of its arguments.
constexpr unsigned kAccuracyQueries = 128;

} // namespace bench
