#include "TrackImport.h"

#include "SP_NurbsCurve.h"
#include "TrackFit.h"

#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kDegreesToRadians = kPi / 180.0;
} // namespace

Vec3d GeoPoint(double radius, double latitude, double longitude)
{
    const double phi = latitude * kDegreesToRadians;
    const double lambda = longitude * kDegreesToRadians;
    return Vec3d(std::cos(phi) * std::cos(lambda), std::cos(phi) * std::sin(lambda),
                 std::sin(phi)) *
           radius;
}

std::vector<double> LineHeights(const TrackLine& line, double fallback)
{
    const std::vector<TrackPoint>& points = line.points;
    std::vector<double> heights(points.size(), fallback);
    // Distance along the line on the unit sphere: only ratios of it are used.
    std::vector<double> along(points.size(), 0.0);
    for (std::size_t i = 1; i < points.size(); ++i)
        along[i] = along[i - 1] + (GeoPoint(1.0, points[i].latitude, points[i].longitude) -
                                   GeoPoint(1.0, points[i - 1].latitude, points[i - 1].longitude))
                                      .Length();
    constexpr std::size_t kNoHeight = static_cast<std::size_t>(-1);
    std::size_t previous = kNoHeight; // the last point seen with a height
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (!points[i].hasHeight)
            continue;
        heights[i] = points[i].height;
        if (previous == kNoHeight) {
            for (std::size_t k = 0; k < i; ++k) // the start takes the first height
                heights[k] = points[i].height;
        } else {
            const double span = along[i] - along[previous];
            for (std::size_t k = previous + 1; k < i; ++k) {
                // Repeated positions have no length between them: the mean of the two.
                const double u = span > 0.0 ? (along[k] - along[previous]) / span : 0.5;
                heights[k] =
                    points[previous].height + u * (points[i].height - points[previous].height);
            }
        }
        previous = i;
    }
    if (previous != kNoHeight)
        for (std::size_t k = previous + 1; k < points.size(); ++k) // the end takes the last one
            heights[k] = points[previous].height;
    return heights;
}

std::size_t NeededPoints(bool closed)
{
    return closed ? kMinLoopPoints : 2u;
}

std::vector<Vec3d> DistinctTrack(const TrackLine& line, double radius, double fallback, bool closed)
{
    const std::vector<double> heights = LineHeights(line, fallback);
    std::vector<Vec3d> world;
    world.reserve(line.points.size());
    for (std::size_t i = 0; i < line.points.size(); ++i)
        world.push_back(
            GeoPoint(radius + heights[i], line.points[i].latitude, line.points[i].longitude));
    std::vector<Vec3d> track = DropDuplicates(world, kDuplicateDistance);
    if (closed && track.size() > 1 && (track.back() - track.front()).Length() < kDuplicateDistance)
        track.pop_back(); // a loop written with its start repeated at the end
    return track;
}

std::size_t FirstUsableLine(const TrackDocument& document, double radius, double fallback,
                            bool closed)
{
    for (std::size_t i = 0; i < document.lines.size(); ++i)
        if (DistinctTrack(document.lines[i], radius, fallback, closed).size() >=
            NeededPoints(closed))
            return i;
    return document.lines.size();
}
