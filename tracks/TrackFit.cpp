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

namespace {
// One fit: the track, its reference points and the options, and the steps of the search.
class Fitter
{
public:
    Fitter(const std::vector<Vec3d>& track, const FitOptions& options)
        : m_track(track), m_options(options),
          m_maxPoints(std::max<std::size_t>(2, options.maxPoints)),
          m_referenceIndices(DouglasPeuckerKeep(track, kReferencePoints)),
          m_reference(Pick(track, m_referenceIndices))
    {
    }

    bool Run(FitResult& result)
    {
        Candidate greedy;
        greedy.indices = DouglasPeuckerKeep(m_track, std::min(m_maxPoints, kMinGreedyStart));
        std::vector<double> distances;
        if (!Measure(m_track, m_reference, greedy, m_options.closed, &distances))
            return false;
        Candidate best = greedy;

        // With a tolerance every size is tried from 2 up: below the greedy start with the
        // Douglas-Peucker points alone, then with both candidates.
        if (m_options.tolerance)
            for (std::size_t size = 2; size < greedy.indices.size(); ++size) {
                Candidate dp;
                dp.indices = DouglasPeuckerKeep(m_track, size);
                if (!Measure(m_track, m_reference, dp, m_options.closed))
                    return false;
                if (Accept(dp, result))
                    return true;
            }
        for (;;) {
            const std::size_t size = greedy.indices.size();
            if (m_options.tolerance) {
                Candidate dp;
                dp.indices = DouglasPeuckerKeep(m_track, size);
                if (!Measure(m_track, m_reference, dp, m_options.closed))
                    return false;
                if (Accept(dp, result) || Accept(greedy, result))
                    return true;
                Consider(dp, best);
            }
            Consider(greedy, best);
            if (size >= m_maxPoints || size >= m_track.size() || !Grow(greedy, distances))
                break;
            if (!Measure(m_track, m_reference, greedy, m_options.closed, &distances))
                return false;
        }
        return Finish(best, result);
    }

private:
    static void Consider(const Candidate& c, Candidate& best)
    {
        if (c.deviation < best.deviation ||
            (c.deviation == best.deviation && c.indices.size() < best.indices.size()))
            best = c;
    }

    // The candidate as the result when it meets the tolerance against the whole track.
    bool Accept(const Candidate& c, FitResult& result) const
    {
        if (c.deviation > *m_options.tolerance)
            return false;
        double length = 0.0;
        const double full = FullDeviation(m_track, c.indices, m_options.closed, &length);
        if (!(full >= 0.0 && full <= *m_options.tolerance))
            return false;
        FitResult out;
        out.points = Pick(m_track, c.indices);
        out.deviation = full;
        out.length = length;
        result = std::move(out);
        return true;
    }

    // Adds the worst reference points of the worst stretches; false when none is left to add.
    bool Grow(Candidate& greedy, const std::vector<double>& distances) const
    {
        const std::size_t size = greedy.indices.size();
        const std::size_t batch =
            m_options.tolerance ? 1 : std::max<std::size_t>(1, (m_maxPoints - size) / kBatchShare);
        const std::vector<std::size_t> added =
            WorstOfGaps(greedy.indices, m_referenceIndices, distances, batch);
        for (std::size_t index : added)
            greedy.indices.insert(
                std::upper_bound(greedy.indices.begin(), greedy.indices.end(), index), index);
        return !added.empty(); // empty: every reference point lies on the curve
    }

    // The best candidate and the Douglas-Peucker points of maxPoints, both measured against the
    // whole track: the better one is the result.
    bool Finish(const Candidate& best, FitResult& result) const
    {
        const std::vector<std::size_t> dpIndices = DouglasPeuckerKeep(m_track, m_maxPoints);
        double dpLength = 0.0;
        double bestLength = 0.0;
        const double dpFull = FullDeviation(m_track, dpIndices, m_options.closed, &dpLength);
        const double bestFull = FullDeviation(m_track, best.indices, m_options.closed, &bestLength);
        if (dpFull < 0.0 || bestFull < 0.0)
            return false;
        const bool douglasPeuckerWins = dpFull <= bestFull;
        FitResult out;
        out.points = Pick(m_track, douglasPeuckerWins ? dpIndices : best.indices);
        out.deviation = douglasPeuckerWins ? dpFull : bestFull;
        out.length = douglasPeuckerWins ? dpLength : bestLength;
        out.douglasPeucker = dpFull;
        out.met = !m_options.tolerance || out.deviation <= *m_options.tolerance;
        result = std::move(out);
        return true;
    }

    const std::vector<Vec3d>& m_track;
    const FitOptions& m_options;
    const std::size_t m_maxPoints;
    const std::vector<std::size_t> m_referenceIndices; // into the track, ascending
    const std::vector<Vec3d> m_reference;
};
} // namespace

// Two candidates of each size: the Douglas-Peucker points, and a greedy fit that starts from
// the Douglas-Peucker ones of a small size and adds the reference point farthest from the curve
// (the polyline's worst point and the curve's worst point differ where the curve overshoots).
// Both are steered by the reference; the winner is measured against the whole track, and the
// Douglas-Peucker points of maxPoints are measured too, so the answer is never worse than them.
bool FitTrack(const std::vector<Vec3d>& track, const FitOptions& options, FitResult& result)
{
    return Fitter(track, options).Run(result);
}
