#pragma once

#include "SP_NurbsCurve.h"

#include <memory>
#include <vector>

// The curve of a path object, made from the object's stored points exactly as the object makes
// it: one record per point for four points or more and for every loop; an open row of fewer
// points gets four records with the first and last point doubled at the ends, a lone point all
// four. The host program measures positions against it (closest --nearest, the track fit's
// deviations), since the host's interface asks only for the point nearest to a line. Null for
// no points or when memory is short.
std::unique_ptr<SP_NurbsCurve> BuildPathCurve(const std::vector<Vec3d>& points, bool closed);
