#pragma once

#include "SP_NurbsCurve.h"

#include <cstdint>
#include <memory>
#include <vector>

// How a path of pointCount user points (1 to 64) lies in the records of its curve: one record per
// point for four points or more and for every loop; an open row of fewer points gets four records
// with user point i in record i + 1 and the first and last point doubled at the ends of the row
// (with three points record 4 is a spare one the curve never reads); a lone point fills all four,
// so that its curve stays at the point instead of running to the origin through records nobody
// wrote. loop is the curve's closed mode (three points or more).

// Largest coordinate (scene units, absolute) a path's curve may reach, its length included: the
// path object refuses points and edits beyond it, and the host program checks its own inputs
// against the same bound. Squared distances between two such positions, or between one and a
// query of the same size, stay finite: 3 (2e150)^2 = 1.2e301 < DBL_MAX. Far beyond any scene,
// and a little inside the rows whose squares overflow the curve's own arithmetic (points some
// 1e153 apart).
constexpr double kMaxPathCoordinate = 1e150;

// The number of records the curve is made for.
std::uint32_t PathCurveRecords(std::uint32_t pointCount, bool loop);
// The record that holds user point index.
int PathRecord(std::uint32_t pointCount, bool loop, int index);
// Writes user point index into every record that holds it.
void SetPathPoint(SP_NurbsCurve& curve, std::uint32_t pointCount, bool loop, int index,
                  const Vec3d& p);

// The curve of a path object, made from the object's stored points exactly as the object makes
// it. The host program measures positions against it (closest --nearest, the track fit's
// deviations), since the host's interface asks only for the point nearest to a line. A stored
// closed row of fewer than three points is open, as the object loads it. Null for no points or
// when memory is short.
std::unique_ptr<SP_NurbsCurve> BuildPathCurve(const std::vector<Vec3d>& points, bool closed);
