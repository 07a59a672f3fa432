#include "TrackFit.h"

#include "TrackCurve.h"

#include <algorithm>
#include <cmath>
#include <queue>

namespace {
// The fit is steered by a reference of at most this many track points (the Douglas-Peucker
// ranking's first ones), so that a long track costs one simplification and one final
// measurement, not a measurement per candidate path.
constexpr std::size_t kReferencePoints = 2048;
constexpr std::size_t kMinGreedyStart = 4; // a curve of fewer points cannot bend
// Without a tolerance the greedy fit adds up to (points still free) / kBatchShare points per
// rebuild, each the worst of a different stretch between path points: a dozen rebuilds instead
// of sixty, for a deviation within a few per cent of one point at a time.
constexpr std::size_t kBatchShare = 3;

double SegmentDistanceSquared(const Vec3d& p, const Vec3d& a, const Vec3d& b)
{
    const Vec3d ab = b - a;
    const Vec3d ap = p - a;
    const double lengthSquared = ab.x * ab.x + ab.y * ab.y + ab.z * ab.z;
    double u = 0.0;
    if (lengthSquared > 0.0)
        u = std::clamp((ap.x * ab.x + ap.y * ab.y + ap.z * ab.z) / lengthSquared, 0.0, 1.0);
    const Vec3d r = ap - ab * u;
    return r.x * r.x + r.y * r.y + r.z * r.z;
}

struct Stretch
{
    double distanceSquared; // of its farthest point from the chord
    std::size_t first;
    std::size_t last;
    std::size_t farthest;
    bool operator<(const Stretch& other) const
    {
        if (distanceSquared != other.distanceSquared)
            return distanceSquared < other.distanceSquared;
        return farthest > other.farthest; // ties: the earlier point first, for repeatable runs
    }
};

Stretch MakeStretch(const std::vector<Vec3d>& track, std::size_t first, std::size_t last)
{
    Stretch s{-1.0, first, last, first};
    for (std::size_t i = first + 1; i < last; ++i) {
        const double d = SegmentDistanceSquared(track[i], track[first], track[last]);
        if (d > s.distanceSquared) {
            s.distanceSquared = d;
            s.farthest = i;
        }
    }
    return s;
}

std::vector<Vec3d> Pick(const std::vector<Vec3d>& track, const std::vector<std::size_t>& indices)
{
    std::vector<Vec3d> points;
    points.reserve(indices.size());
    for (std::size_t i : indices)
        points.push_back(track[i]);
    return points;
}

struct Candidate
{
    std::vector<std::size_t> indices; // into the track, ascending
    double deviation = 0.0;           // against the reference points
};

// Measures a candidate's curve against the reference; false when the curve cannot be made.
bool Measure(const std::vector<Vec3d>& track, const std::vector<Vec3d>& reference,
             Candidate& candidate, bool closed, std::vector<double>* distances = nullptr)
{
    TrackCurve curve;
    if (!curve.Build(Pick(track, candidate.indices), closed))
        return false;
    const CurveDistance measure(curve);
    candidate.deviation = 0.0;
    if (distances != nullptr)
        distances->assign(reference.size(), 0.0);
    for (std::size_t i = 0; i < reference.size(); ++i) {
        const double d = measure.Distance(reference[i]);
        candidate.deviation = std::max(candidate.deviation, d);
        if (distances != nullptr)
            (*distances)[i] = d;
    }
    return true;
}

// The reference point farthest from the curve in each stretch between neighbouring path points,
// for the count stretches where it lies farthest; points already on the path or on the curve are
// not taken.
std::vector<std::size_t> WorstOfGaps(const std::vector<std::size_t>& path,
                                     const std::vector<std::size_t>& referenceIndices,
                                     const std::vector<double>& distances, std::size_t count)
{
    std::vector<std::pair<double, std::size_t>> worst(path.size() + 1, {0.0, 0});
    for (std::size_t i = 0; i < referenceIndices.size(); ++i) {
        const std::size_t gap = static_cast<std::size_t>(
            std::upper_bound(path.begin(), path.end(), referenceIndices[i]) - path.begin());
        if (distances[i] > worst[gap].first &&
            !std::binary_search(path.begin(), path.end(), referenceIndices[i]))
            worst[gap] = {distances[i], referenceIndices[i]};
    }
    std::sort(worst.begin(), worst.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    std::vector<std::size_t> chosen;
    for (const auto& w : worst)
        if (w.first > 0.0 && chosen.size() < count)
            chosen.push_back(w.second);
    return chosen;
}

double FullDeviation(const std::vector<Vec3d>& track, const std::vector<std::size_t>& indices,
                     bool closed, double* length)
{
    TrackCurve curve;
    if (!curve.Build(Pick(track, indices), closed))
        return -1.0;
    if (length != nullptr)
        *length = curve.Length();
    return CurveDistance(curve).Largest(track);
}
} // namespace

std::vector<Vec3d> DropDuplicates(const std::vector<Vec3d>& track, double minDistance)
{
    std::vector<Vec3d> kept;
    for (const Vec3d& p : track) {
        if (!kept.empty() && (p - kept.back()).Length() < minDistance) {
            if (kept.size() > 1)
                kept.back() = p;
            continue;
        }
        kept.push_back(p);
    }
    return kept;
}

std::vector<std::size_t> DouglasPeuckerKeep(const std::vector<Vec3d>& track, std::size_t count)
{
    std::vector<std::size_t> kept;
    if (track.empty())
        return kept;
    kept.push_back(0);
    if (track.size() == 1 || count < 2)
        return kept;
    kept.push_back(track.size() - 1);
    std::priority_queue<Stretch> open;
    open.push(MakeStretch(track, 0, track.size() - 1));
    while (kept.size() < count && !open.empty()) {
        const Stretch s = open.top();
        open.pop();
        if (s.last - s.first < 2)
            continue;
        kept.push_back(s.farthest);
        open.push(MakeStretch(track, s.first, s.farthest));
        open.push(MakeStretch(track, s.farthest, s.last));
    }
    std::sort(kept.begin(), kept.end());
    return kept;
}

// Two candidates of each size: the Douglas-Peucker points, and a greedy fit that starts from
// the Douglas-Peucker ones of a small size and adds the reference point farthest from the curve
// (the polyline's worst point and the curve's worst point differ where the curve overshoots).
// Both are steered by the reference; the winner is measured against the whole track, and the
// Douglas-Peucker points of maxPoints are measured too, so the answer is never worse than them.
bool FitTrack(const std::vector<Vec3d>& track, const FitOptions& options, FitResult& result)
{
    const std::size_t maxPoints = std::max<std::size_t>(2, options.maxPoints);
    const std::vector<std::size_t> referenceIndices = DouglasPeuckerKeep(track, kReferencePoints);
    const std::vector<Vec3d> reference = Pick(track, referenceIndices);

    Candidate greedy;
    greedy.indices = DouglasPeuckerKeep(track, std::min(maxPoints, kMinGreedyStart));
    std::vector<double> distances;
    if (!Measure(track, reference, greedy, options.closed, &distances))
        return false;

    Candidate best = greedy;
    auto consider = [&](const Candidate& c) {
        if (c.deviation < best.deviation ||
            (c.deviation == best.deviation && c.indices.size() < best.indices.size()))
            best = c;
    };
    FitResult out;
    double length = 0.0;

    // With a tolerance every size is tried from 2 up: below the greedy start with the
    // Douglas-Peucker points alone, then with both candidates.
    auto accept = [&](const Candidate& c) {
        if (c.deviation > *options.tolerance)
            return false;
        double length = 0.0;
        const double full = FullDeviation(track, c.indices, options.closed, &length);
        if (!(full >= 0.0 && full <= *options.tolerance))
            return false;
        result.points = Pick(track, c.indices);
        result.deviation = full;
        result.length = length;
        result.douglasPeucker = 0.0;
        result.met = true;
        return true;
    };
    if (options.tolerance)
        for (std::size_t size = 2; size < greedy.indices.size(); ++size) {
            Candidate dp;
            dp.indices = DouglasPeuckerKeep(track, size);
            if (!Measure(track, reference, dp, options.closed))
                return false;
            if (accept(dp))
                return true;
        }
    for (;;) {
        const std::size_t size = greedy.indices.size();
        if (options.tolerance) {
            Candidate dp;
            dp.indices = DouglasPeuckerKeep(track, size);
            if (!Measure(track, reference, dp, options.closed))
                return false;
            if (accept(dp) || accept(greedy))
                return true;
            consider(dp);
        }
        consider(greedy);
        if (size >= maxPoints || greedy.indices.size() >= track.size())
            break;
        const std::size_t batch =
            options.tolerance ? 1 : std::max<std::size_t>(1, (maxPoints - size) / kBatchShare);
        const std::vector<std::size_t> added =
            WorstOfGaps(greedy.indices, referenceIndices, distances, batch);
        if (added.empty())
            break; // every reference point lies on the curve: nothing left to add
        for (std::size_t index : added)
            greedy.indices.insert(
                std::upper_bound(greedy.indices.begin(), greedy.indices.end(), index), index);
        if (!Measure(track, reference, greedy, options.closed, &distances))
            return false;
    }

    const std::vector<std::size_t> dpIndices = DouglasPeuckerKeep(track, maxPoints);
    double dpLength = 0.0;
    const double dpFull = FullDeviation(track, dpIndices, options.closed, &dpLength);
    const double bestFull = FullDeviation(track, best.indices, options.closed, &length);
    if (dpFull < 0.0 || bestFull < 0.0)
        return false;
    const bool douglasPeuckerWins = dpFull <= bestFull;
    out.points = Pick(track, douglasPeuckerWins ? dpIndices : best.indices);
    out.deviation = douglasPeuckerWins ? dpFull : bestFull;
    out.length = douglasPeuckerWins ? dpLength : length;
    out.douglasPeucker = dpFull;
    out.met = !options.tolerance || out.deviation <= *options.tolerance;
    result = std::move(out);
    return true;
}
