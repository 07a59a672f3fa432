#pragma once

#include "VexaTypes.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

// Fitting a path of at most 64 points to a track of any length, in scene units (metres).

// The track without its repeats: a point closer than minDistance to the last one kept is
// dropped (the first point always stays; the last one replaces the kept point it repeats).
std::vector<Vec3d> DropDuplicates(const std::vector<Vec3d>& track, double minDistance);

// The first count points of a 3-D Douglas-Peucker ranking of the track: both ends, then at each
// step the point farthest from the chord of the stretch holding it. Indices into track,
// ascending; all of them when the track has no more than count points.
std::vector<std::size_t> DouglasPeuckerKeep(const std::vector<Vec3d>& track, std::size_t count);

struct FitOptions
{
    std::size_t maxPoints = 64;      // 2 to 64
    std::optional<double> tolerance; // scene units; the fewest points that meet it
    bool closed = false;
    // Called now and then with the fraction of the work done (0 to 1), for a progress display.
    std::function<void(double)> progress;
};

struct FitResult
{
    std::vector<Vec3d> points;   // the path's points, a subset of the track in order
    double deviation = 0.0;      // largest distance of any track point from the path's curve
    double douglasPeucker = 0.0; // the same for the maxPoints points Douglas-Peucker keeps;
                                 // measured without a tolerance or when it is not met, else 0
    bool met = true;             // false when a tolerance was asked and could not be met
    double length = 0.0;         // of the path's curve
};

// Fits a path to a track of at least two distinct points (after DropDuplicates). Without a
// tolerance: the best path of at most maxPoints points found, never worse than the
// Douglas-Peucker points nor than any path of fewer points the fit tried (so a larger maxPoints
// never gives a worse path). With one: the fewest points found whose curve meets it, or met
// false with the best of maxPoints points. Deviations are measured against every point of
// track. False only when the curve cannot be made (memory).
bool FitTrack(const std::vector<Vec3d>& track, const FitOptions& options, FitResult& result);
