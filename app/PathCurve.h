#pragma once

#include "SP_NurbsCurve.h"

#include <memory>
#include <vector>

// The curve of a path object, made here with the geometry's own class from the object's stored
// points exactly as the object makes it: at least four records, with fewer points the first and
// last doubled at the ends of the row and a lone point in all four. The host program measures
// positions against it (closest --nearest), since the host's interface asks only for the point
// nearest to a line. Null for no points or when memory is short.
std::unique_ptr<SP_NurbsCurve> BuildPathCurve(const std::vector<Vec3d>& points, bool closed);
