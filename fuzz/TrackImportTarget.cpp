// Fuzz target: bytes as a track file through the whole import short of the project: read, the
// line chosen as the import chooses it, heights completed, world positions, repeats dropped, the
// fit and its deviation. The first byte picks the fit's options. Lines are cut to a few thousand
// points so that one input stays within a second; the fit's cost on long tracks is measured by
// the benchmark instead.
//
// Checked: the path's points are distinct track points in track order, 2 to maxPoints of them;
// the deviation is the largest distance from the track to the path's curve, measured again
// here; it is never worse than the Douglas-Peucker points' one; a met tolerance is met.

#include "TrackCurve.h"
#include "TrackFile.h"
#include "TrackFit.h"
#include "TrackImport.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {
constexpr double kPlanetRadius = 6371000.0;
constexpr std::size_t kMaxLinePoints = 2000; // of the chosen line, before repeats are dropped
constexpr std::size_t kLargestFit = 64;
// The tolerance the option byte can ask, metres: a tenth of the byte's low bits cubed.
constexpr double kToleranceScale = 0.1;
// The fit's deviation skips points that cannot raise it; measured point by point the largest
// distance agrees to the rounding of the nearest-point search, relative to the track's size.
constexpr double kAgreement = 1e-9;

double Size(const std::vector<Vec3d>& points)
{
    Vec3d low = points.front();
    Vec3d high = low;
    for (const Vec3d& p : points) {
        low = Vec3d(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
        high = Vec3d(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
    }
    return (high - low).Length();
}

void Expect(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::uint8_t choice = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    TrackDocument document;
    std::string error;
    if (!ParseTrackText(text, "t", document, error))
        return 0;
    const bool closed = (choice & 1) != 0;
    const std::size_t index = FirstUsableLine(document, kPlanetRadius, 0.0, closed);
    if (index == document.lines.size())
        return 0;
    TrackLine line = document.lines[index];
    if (line.points.size() > kMaxLinePoints)
        line.points.resize(kMaxLinePoints);
    const std::vector<Vec3d> track = DistinctTrack(line, kPlanetRadius, 0.0, closed);
    if (track.size() < NeededPoints(closed))
        return 0; // the cut removed the points that made the line usable

    FitOptions options;
    options.closed = closed;
    options.maxPoints = 2 + (choice >> 1) % (kLargestFit - 1);
    if ((choice & 2) != 0) {
        const double step = (choice >> 2) & 15;
        options.tolerance = kToleranceScale * step * step * step + kToleranceScale;
    }
    FitResult result;
    Expect(FitTrack(track, options, result));
    Expect(result.points.size() >= std::min<std::size_t>(2, track.size()));
    Expect(result.points.size() <= options.maxPoints);
    std::size_t next = 0;
    for (const Vec3d& p : result.points) {
        while (next < track.size() && !(track[next] == p))
            ++next;
        Expect(next < track.size()); // a track point, later than the one before it
        ++next;
    }
    Expect(std::isfinite(result.deviation) && result.deviation >= 0.0);
    TrackCurve curve;
    Expect(curve.Build(result.points, closed));
    const double measured = CurveDistance(curve).Largest(track);
    Expect(std::fabs(measured - result.deviation) <= kAgreement * (Size(track) + measured));
    if (result.douglasPeucker > 0.0)
        Expect(result.deviation <= result.douglasPeucker);
    if (options.tolerance && result.met)
        Expect(result.deviation <= *options.tolerance);
    return 0;
}
