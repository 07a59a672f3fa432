#include "TrackFit.h"

#include "TrackCurve.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <queue>
#include <unordered_map>

namespace {
// The fit is steered by a reference of at most this many track points (the Douglas-Peucker
// ranking's first ones), so that a long track costs one simplification and one final
// measurement, not a measurement per candidate path.
constexpr std::size_t kReferencePoints = 2048;
constexpr std::size_t kMinGreedyStart = 4; // a curve of fewer points cannot bend
// Shares of the progress reported: the Douglas-Peucker ranking, then the candidates made on the
// reference points; the rest is the measurement against the whole track.
constexpr double kRankingShare = 0.1;
constexpr double kCandidateShare = 0.6;
constexpr std::size_t kHardPoints = 64; // track points kept as found worst by a measurement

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

// The farthest interior point of stretches of the track from their chords, as a scan of every
// point finds it (the first of equals), without visiting every point: the track's points are
// held in boxes of consecutive runs, a complete binary tree over runs of kLeafPoints, and the
// distance to a segment, being convex, is largest over a box at one of its corners. A box
// whose corners all lie nearer the chord than the farthest point found so far is passed over.
class ChordSearch
{
public:
    explicit ChordSearch(const std::vector<Vec3d>& track) : m_track(track)
    {
        m_leaves = 1;
        while (m_leaves * kLeafPoints < track.size())
            m_leaves *= 2;
        m_boxes.assign(2 * m_leaves, Box{});
        for (std::size_t leaf = 0; leaf < m_leaves; ++leaf) {
            Box& box = m_boxes[m_leaves + leaf];
            const std::size_t begin = leaf * kLeafPoints;
            const std::size_t end = std::min(track.size(), begin + kLeafPoints);
            for (std::size_t i = begin; i < end; ++i)
                box.Include(track[i]);
        }
        for (std::size_t node = m_leaves - 1; node >= 1; --node) {
            m_boxes[node] = m_boxes[2 * node];
            m_boxes[node].Include(m_boxes[2 * node + 1]);
        }
    }

    Stretch Farthest(std::size_t first, std::size_t last) const
    {
        Stretch s{-1.0, first, last, first};
        if (last - first < 2)
            return s;
        const Vec3d& a = m_track[first];
        const Vec3d& b = m_track[last];
        const Vec3d ab = b - a;
        // Rounding of a squared distance computed at a corner rather than at a point inside.
        const double slack = kBoundRounding * (ab.x * ab.x + ab.y * ab.y + ab.z * ab.z);
        std::vector<std::size_t> open = {1}; // nodes left to visit, the leftmost on top
        while (!open.empty()) {
            const std::size_t node = open.back();
            open.pop_back();
            const std::size_t width = kLeafPoints * (m_leaves >> Level(node));
            const std::size_t begin = (node - (std::size_t(1) << Level(node))) * width;
            const std::size_t from = std::max(begin, first + 1);
            const std::size_t to = std::min(begin + width, last);
            if (from >= to || m_boxes[node].empty)
                continue;
            if (s.distanceSquared >= 0.0) {
                const double bound = m_boxes[node].LargestSquared(a, b);
                if (bound * (1.0 + kBoundRounding) + slack < s.distanceSquared)
                    continue;
            }
            if (node >= m_leaves) {
                for (std::size_t i = from; i < to; ++i) {
                    const double d = SegmentDistanceSquared(m_track[i], a, b);
                    if (d > s.distanceSquared) {
                        s.distanceSquared = d;
                        s.farthest = i;
                    }
                }
                continue;
            }
            open.push_back(2 * node + 1);
            open.push_back(2 * node);
        }
        return s;
    }

private:
    static constexpr std::size_t kLeafPoints = 64;  // points of the track in one box of the tree
    static constexpr double kBoundRounding = 1e-12; // relative, widens every corner bound

    struct Box
    {
        Vec3d low;
        Vec3d high;
        bool empty = true;
        void Include(const Vec3d& p)
        {
            if (empty) {
                low = high = p;
                empty = false;
                return;
            }
            low = Vec3d(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
            high = Vec3d(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
        }
        void Include(const Box& other)
        {
            if (!other.empty) {
                Include(other.low);
                Include(other.high);
            }
        }
        double LargestSquared(const Vec3d& a, const Vec3d& b) const
        {
            double largest = 0.0;
            for (int corner = 0; corner < 8; ++corner) {
                const Vec3d c((corner & 1) ? high.x : low.x, (corner & 2) ? high.y : low.y,
                              (corner & 4) ? high.z : low.z);
                largest = std::max(largest, SegmentDistanceSquared(c, a, b));
            }
            return largest;
        }
    };

    static int Level(std::size_t node)
    {
        int level = 0;
        while ((node >> (level + 1)) != 0)
            ++level;
        return level;
    }

    const std::vector<Vec3d>& m_track;
    std::size_t m_leaves;     // a power of two
    std::vector<Box> m_boxes; // node k's children are 2k and 2k + 1; the leaves from m_leaves
};

std::vector<Vec3d> Pick(const std::vector<Vec3d>& track, const std::vector<std::size_t>& indices)
{
    std::vector<Vec3d> points;
    points.reserve(indices.size());
    for (std::size_t i : indices)
        points.push_back(track[i]);
    return points;
}

// The diagonal of the points' bounding box, scene units.
double Size(const std::vector<Vec3d>& points)
{
    if (points.empty())
        return 0.0;
    Vec3d low = points.front();
    Vec3d high = low;
    for (const Vec3d& p : points) {
        low = Vec3d(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
        high = Vec3d(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
    }
    return (high - low).Length();
}

// Curves are made through the path's points as the object makes them.
bool BuildCurve(const std::vector<Vec3d>& track, const std::vector<std::size_t>& indices,
                bool closed, TrackCurve& curve)
{
    return curve.Build(Pick(track, indices), closed);
}

constexpr int kProjectionSteps = 2;
constexpr std::size_t kGridUse = 1;   // points per grid sample before a scan makes a grid
constexpr double kGridRegrowth = 2.0; // largest distance over the cell edge that remakes a grid
// The nearest-point search finds distances to this fraction of the curve's size: measured
// distances closer than it to the largest one do not raise it.
constexpr double kSearchRounding =
    1e-10; // points per grid sample before a scan makes a grid // Newton steps of a local
           // projection from a neighbour's foot

// An upper bound of the distance from p to the curve: the distance to the curve point reached by
// a few Newton steps of the projection from parameter t (which receives it). Any parameter gives
// a bound; starting from a neighbouring track point's foot it is usually the distance itself.
double LocalDistance(const SP_NurbsCurve& curve, const Vec3d& p, double& t, int& hint)
{
    Vec3d c;
    Vec3d d1;
    Vec3d d2;
    for (int step = 0; step < kProjectionSteps; ++step) {
        curve.EvaluateD2(t, c, d1, d2, 0, &hint);
        const Vec3d r = c - p;
        const double slope = r.x * d1.x + r.y * d1.y + r.z * d1.z;
        const double curvature =
            d1.x * d1.x + d1.y * d1.y + d1.z * d1.z + (r.x * d2.x + r.y * d2.y + r.z * d2.z);
        if (!(curvature > 0.0))
            break; // not near a minimum: the point reached so far still bounds the distance
        t = std::clamp(t - slope / curvature, 0.0, 1.0);
    }
    curve.EvaluateD1(t, c, d1, 0, &hint);
    return (c - p).Length();
}

// Curve points at equal steps of t in a hash grid of cubes, for a quick upper bound of a
// position's distance from the curve: the distance to any sample is one. Cells whose keys
// collide share a list; that costs time, never a wrong bound.
class SampleGrid
{
public:
    SampleGrid(const SP_NurbsCurve& curve, double cell) : m_cell(cell)
    {
        const BBox3d& box = curve.Bounds();
        const Vec3d extent = box.max - box.min;
        const double size =
            std::max({std::fabs(extent.x), std::fabs(extent.y), std::fabs(extent.z),
                      std::fabs(box.max.x), std::fabs(box.max.y), std::fabs(box.max.z),
                      std::fabs(box.min.x), std::fabs(box.min.y), std::fabs(box.min.z)});
        if (!(cell > 0.0) || !(size / cell < kMaxCellsAcross))
            return; // cells too small for their indices: no grid, every bound is searched
        m_samples.resize(kSamples);
        m_parameters.resize(kSamples);
        int hint = 0;
        Vec3d d1;
        for (std::uint32_t k = 0; k < kSamples; ++k) {
            const double t = static_cast<double>(k) / (kSamples - 1);
            curve.EvaluateD1(t, m_samples[k], d1, 0, &hint);
            m_parameters[k] = t;
            m_cells[Key(Cell(m_samples[k].x), Cell(m_samples[k].y), Cell(m_samples[k].z))]
                .push_back(k);
        }
    }

    static constexpr std::uint32_t kSamples = 4096; // about 64 per span of a 64-point path

    double Cell() const { return m_cell; }

    // A sample within radius of p among those of p's cell and its 26 neighbours: its distance
    // and parameter; false when there is none (or no grid).
    bool Within(const Vec3d& p, double radius, double& distance, double& t) const
    {
        if (m_cells.empty())
            return false;
        const std::int64_t cx = Cell(p.x);
        const std::int64_t cy = Cell(p.y);
        const std::int64_t cz = Cell(p.z);
        const double radiusSquared = radius * radius;
        for (std::int64_t dx = -1; dx <= 1; ++dx)
            for (std::int64_t dy = -1; dy <= 1; ++dy)
                for (std::int64_t dz = -1; dz <= 1; ++dz) {
                    const auto found = m_cells.find(Key(cx + dx, cy + dy, cz + dz));
                    if (found == m_cells.end())
                        continue;
                    for (std::uint32_t k : found->second) {
                        const Vec3d r = m_samples[k] - p;
                        const double squared = r.x * r.x + r.y * r.y + r.z * r.z;
                        if (squared <= radiusSquared) {
                            distance = std::sqrt(squared);
                            t = m_parameters[k];
                            return true;
                        }
                    }
                }
        return false;
    }

private:
    static constexpr double kMaxCellsAcross = 1e12; // keeps cell indices far inside 64 bits

    std::int64_t Cell(double coordinate) const
    {
        return static_cast<std::int64_t>(std::floor(coordinate / m_cell));
    }
    static std::uint64_t Key(std::int64_t x, std::int64_t y, std::int64_t z)
    {
        const std::uint64_t kMixX = 0x9E3779B97F4A7C15ull; // odd constants spreading the bits
        const std::uint64_t kMixY = 0xC2B2AE3D27D4EB4Full;
        const std::uint64_t kMixZ = 0x165667B19E3779F9ull;
        return static_cast<std::uint64_t>(x) * kMixX ^ static_cast<std::uint64_t>(y) * kMixY ^
               static_cast<std::uint64_t>(z) * kMixZ;
    }

    double m_cell; // edge of a cube, scene units
    std::vector<Vec3d> m_samples;
    std::vector<double> m_parameters;
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> m_cells;
};

// The largest distance from the points to a curve, given a lower bound of it (the largest
// distance of some of its points), measuring only the points that could raise it. A point p
// lies at most |p - q| + u from the curve when its neighbour q lies at most u from it, at most
// its local distance (LocalDistance from q's foot), and at most its distance to any curve
// sample; only where these bounds exceed the largest distance so far is the global nearest
// point searched. Measuring stops as soon as the
// largest distance passes giveUpAbove (the curve then cannot win): the value returned is then
// only known to lie above it. Distances up to noise (the rounding of the nearest-point search)
// are not told apart. worst receives the index of the farthest point measured (the
// track's size when the lower bound stays the largest).
double LargestDistance(const TrackCurve& curve, const std::vector<Vec3d>& points, double lowerBound,
                       double giveUpAbove, double noise, std::size_t& worst)
{
    const CurveDistance measure(curve);
    const SP_NurbsCurve& exact = curve.Curve();
    // Worth its making only over many more points than it has samples.
    const bool useGrid = points.size() > kGridUse * SampleGrid::kSamples;
    // Made when a point first needs it, with cells of the largest distance then; made again when
    // the largest distance outgrows them.
    std::optional<SampleGrid> grid;
    double largest = lowerBound;
    worst = points.size();
    const Vec3d* last = nullptr; // the last point bounded
    double lastBound = 0.0;      // an upper bound of its distance
    double t = 0.0;              // the curve parameter of its bound
    int hint = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Vec3d& p = points[i];
        const double enough = std::max(largest, noise);
        if (last != nullptr && lastBound + (p - *last).Length() <= enough)
            continue;
        double bound = std::numeric_limits<double>::infinity();
        if (useGrid && largest > 0.0) {
            if (!grid || grid->Cell() * kGridRegrowth < largest) // cells too small to reach
                grid.emplace(exact, largest);
            grid->Within(p, enough, bound, t);
        }
        if (!(bound <= enough) && last != nullptr)
            bound = LocalDistance(exact, p, t, hint);
        if (!(bound <= enough)) {
            bound = measure.Distance(p, &t);
            if (bound > largest) {
                largest = bound;
                worst = i;
                if (largest > giveUpAbove)
                    return largest;
            }
        }
        last = &p;
        lastBound = bound;
    }
    return largest;
}

// Indices in the order a 3-D Douglas-Peucker simplification adds them: both ends, then at each
// step the point farthest from the chord of the stretch holding it; at most count of them.
std::vector<std::size_t> DouglasPeuckerRanking(const std::vector<Vec3d>& track, std::size_t count)
{
    std::vector<std::size_t> ranking;
    if (track.empty() || count == 0)
        return ranking;
    ranking.push_back(0);
    if (track.size() == 1 || count < 2)
        return ranking;
    ranking.push_back(track.size() - 1);
    const ChordSearch search(track);
    std::priority_queue<Stretch> open;
    open.push(search.Farthest(0, track.size() - 1));
    while (ranking.size() < count && !open.empty()) {
        const Stretch s = open.top();
        open.pop();
        if (s.last - s.first < 2)
            continue;
        ranking.push_back(s.farthest);
        open.push(search.Farthest(s.first, s.farthest));
        open.push(search.Farthest(s.farthest, s.last));
    }
    return ranking;
}

std::vector<std::size_t> SortedPrefix(const std::vector<std::size_t>& ranking, std::size_t count)
{
    std::vector<std::size_t> kept(ranking.begin(),
                                  ranking.begin() + std::min(count, ranking.size()));
    std::sort(kept.begin(), kept.end());
    return kept;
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
    return SortedPrefix(DouglasPeuckerRanking(track, count), count);
}

namespace {
// One fit: the track, its Douglas-Peucker ranking and reference points, and the candidate paths.
//
// Every size from 2 up to maxPoints has two candidates: the Douglas-Peucker points of that size,
// and from kMinGreedyStart a greedy path grown by one point per size (the reference point
// farthest from the last one's curve: the polyline's worst point and the curve's worst point
// differ where the curve overshoots). Both are steered by the reference points, whose largest
// distance bounds each candidate's deviation from below; the whole track decides among them.
// The same track gives the same candidates of each size whatever maxPoints is, and the answer
// is the best of all of them, so more points never give a worse path.
class Fitter
{
public:
    Fitter(const std::vector<Vec3d>& track, const FitOptions& options)
        : m_track(track), m_options(options),
          m_maxPoints(std::max<std::size_t>(2, options.maxPoints)),
          m_ranking(DouglasPeuckerRanking(track, std::max(kReferencePoints, m_maxPoints))),
          m_referenceIndices(SortedPrefix(m_ranking, kReferencePoints)),
          m_reference(Pick(track, m_referenceIndices)), m_noise(kSearchRounding * Size(track))
    {
    }

    bool Run(FitResult& result)
    {
        Report(kRankingShare);
        if (!MakeCandidates())
            return false;
        const Candidate* best = nullptr;
        if (m_options.tolerance && !Fewest(*m_options.tolerance, best))
            return false;
        if (best == nullptr && !Best(best))
            return false;
        double douglasPeucker = 0.0;
        if (!m_options.tolerance || !(best->deviation <= *m_options.tolerance))
            if (!Deviation(m_candidates[m_lastDouglasPeucker], douglasPeucker))
                return false;
        TrackCurve curve;
        if (!BuildCurve(m_track, best->indices, m_options.closed, curve))
            return false;
        FitResult out;
        out.points = Pick(m_track, best->indices);
        out.deviation = best->deviation;
        out.length = curve.Length();
        out.douglasPeucker = douglasPeucker;
        out.met = !m_options.tolerance || out.deviation <= *m_options.tolerance;
        result = std::move(out);
        Report(1.0);
        return true;
    }

private:
    struct Candidate
    {
        std::vector<std::size_t> indices; // into the track, ascending
        double reference = 0.0;           // largest distance of the reference points: a lower
                                          // bound of the deviation
        double deviation = -1.0;          // against the whole track; -1 until measured
        bool aboveBound = false;          // measuring stopped: deviation only bounds it below
    };

    void Report(double fraction) const
    {
        if (m_options.progress)
            m_options.progress(fraction);
    }

    // Builds the candidate's curve and measures it against the reference points: the largest
    // distance, and the reference point where it lies (the reference's size when every point lies
    // on the curve); false when the curve cannot be made.
    bool Add(std::vector<std::size_t> indices, std::size_t* worst)
    {
        TrackCurve curve;
        if (!BuildCurve(m_track, indices, m_options.closed, curve))
            return false;
        Candidate c;
        c.indices = std::move(indices);
        std::size_t farthest = m_reference.size();
        c.reference = LargestDistance(curve, m_reference, 0.0,
                                      std::numeric_limits<double>::infinity(), m_noise, farthest);
        if (worst != nullptr)
            *worst = farthest;
        m_candidates.push_back(std::move(c));
        return true;
    }

    bool MakeCandidates()
    {
        const std::size_t last = std::min(m_maxPoints, m_track.size());
        const std::size_t greedyStart = std::min(kMinGreedyStart, last);
        std::vector<std::size_t> greedy;
        std::size_t worst = m_reference.size(); // of the greedy path's curve, in the reference
        double greedyDeviation = 0.0;           // of that curve, against the reference
        for (std::size_t size = 2; size <= last; ++size) {
            std::vector<std::size_t> dp = SortedPrefix(m_ranking, size);
            if (size == greedyStart)
                greedy = dp; // the greedy path grows from these points
            if (size == last)
                m_lastDouglasPeucker = m_candidates.size();
            if (!Add(std::move(dp), size == greedyStart ? &worst : nullptr))
                return false;
            if (size == greedyStart)
                greedyDeviation = m_candidates.back().reference;
            if (size > greedyStart && !greedy.empty()) {
                // Nothing is left to add when every reference point lies on the curve (to the
                // search's rounding, path points included).
                const std::size_t added =
                    worst == m_reference.size() ? m_track.size() : m_referenceIndices[worst];
                if (added == m_track.size() || greedyDeviation <= m_noise ||
                    std::binary_search(greedy.begin(), greedy.end(), added)) {
                    greedy.clear();
                } else {
                    greedy.insert(std::upper_bound(greedy.begin(), greedy.end(), added), added);
                    if (!Add(greedy, &worst))
                        return false;
                    greedyDeviation = m_candidates.back().reference;
                }
            }
            Report(kRankingShare + kCandidateShare * size / last);
        }
        return true;
    }

    // The candidate's deviation against the whole track, or a value above giveUpAbove once it
    // is known to exceed it. The track points found worst for earlier candidates are measured
    // first: a candidate that fails where another failed is refused without a scan.
    bool Deviation(Candidate& c, double& deviation,
                   double giveUpAbove = std::numeric_limits<double>::infinity())
    {
        if (c.deviation >= 0.0 && (!c.aboveBound || c.deviation > giveUpAbove)) {
            deviation = c.deviation;
            return true;
        }
        TrackCurve curve;
        if (!BuildCurve(m_track, c.indices, m_options.closed, curve))
            return false;
        const CurveDistance measure(curve);
        double lower = c.reference;
        for (std::size_t i : m_hardPoints)
            lower = std::max(lower, measure.Distance(m_track[i]));
        std::size_t worst = m_track.size();
        const double full = lower > giveUpAbove ? lower
                                                : LargestDistance(curve, m_track, lower,
                                                                  giveUpAbove, m_noise, worst);
        if (worst < m_track.size() && m_hardPoints.size() < kHardPoints &&
            std::find(m_hardPoints.begin(), m_hardPoints.end(), worst) == m_hardPoints.end())
            m_hardPoints.push_back(worst);
        c.deviation = full;
        c.aboveBound = full > giveUpAbove;
        deviation = full;
        return true;
    }

    // Without a tolerance (or when none is met): the candidate nearest the whole track, fewer
    // points on a tie. Candidates are measured in the order of their lower bounds, each only
    // until it is known to lose, and the search ends where the lower bound reaches the best.
    bool Best(const Candidate*& best)
    {
        std::vector<std::size_t> order(m_candidates.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
            const Candidate& x = m_candidates[a];
            const Candidate& y = m_candidates[b];
            if (x.reference != y.reference)
                return x.reference < y.reference;
            return x.indices.size() != y.indices.size() ? x.indices.size() < y.indices.size()
                                                        : a < b;
        });
        best = nullptr;
        double bestDeviation = std::numeric_limits<double>::infinity();
        for (std::size_t k = 0; k < order.size(); ++k) {
            Candidate& c = m_candidates[order[k]];
            if (best != nullptr && c.reference >= bestDeviation)
                break; // it lies at least as far, with at least as many points
            double deviation = 0.0;
            if (!Deviation(c, deviation, bestDeviation))
                return false;
            if (deviation < bestDeviation || (deviation == bestDeviation && best != nullptr &&
                                              c.indices.size() < best->indices.size())) {
                best = &c;
                bestDeviation = deviation;
            }
            Report(kRankingShare + kCandidateShare +
                   (1.0 - kRankingShare - kCandidateShare) * (k + 1) / order.size());
        }
        return true;
    }

    // With a tolerance: the first candidate, by size, whose curve meets it against the whole
    // track; best stays null when none does.
    bool Fewest(double tolerance, const Candidate*& best)
    {
        best = nullptr;
        for (Candidate& c : m_candidates) {
            if (c.reference > tolerance)
                continue;
            double deviation = 0.0;
            if (!Deviation(c, deviation, tolerance))
                return false;
            if (deviation <= tolerance) {
                best = &c;
                return true;
            }
        }
        return true;
    }

    const std::vector<Vec3d>& m_track;
    const FitOptions& m_options;
    const std::size_t m_maxPoints;
    const std::vector<std::size_t> m_ranking;          // Douglas-Peucker order, into the track
    const std::vector<std::size_t> m_referenceIndices; // into the track, ascending
    const std::vector<Vec3d> m_reference;
    const double m_noise;                  // distances this close are not told apart, scene units
    std::vector<Candidate> m_candidates;   // by size; of one size the Douglas-Peucker one first
    std::size_t m_lastDouglasPeucker = 0;  // the Douglas-Peucker candidate of the largest size
    std::vector<std::size_t> m_hardPoints; // track points found farthest by earlier measurements
};
} // namespace

bool FitTrack(const std::vector<Vec3d>& track, const FitOptions& options, FitResult& result)
{
    return Fitter(track, options).Run(result);
}
