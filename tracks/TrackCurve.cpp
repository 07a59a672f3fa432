#include "TrackCurve.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace {
constexpr std::size_t kMinRecords = 4;       // the object's smallest curve
constexpr std::size_t kMaxPoints = 64;       // the object's largest row
constexpr int kOrder = 3;                    // quadratic
constexpr std::size_t kSamplesPerSpan = 128; // exact evaluations per record of the dense scan
constexpr std::size_t kChunkSamples = 64;    // samples bounded by one sphere
constexpr int kRefineSteps = 6;              // projections onto the tangent; each squares the error
} // namespace

bool TrackCurve::Build(const std::vector<Vec3d>& points, bool closed)
{
    if (points.empty() || points.size() > kMaxPoints)
        return false;
    const std::size_t n = points.size();
    const std::size_t records = std::max(n, kMinRecords);
    std::unique_ptr<SP_NurbsCurve> curve(
        new (std::nothrow) SP_NurbsCurve(kOrder, static_cast<unsigned>(records), closed));
    if (!curve)
        return false;
    if (n >= kMinRecords) {
        for (std::size_t i = 0; i < n; ++i)
            curve->SetPoint(static_cast<int>(i), points[i]);
    } else if (n == 1) {
        for (std::size_t r = 0; r < kMinRecords; ++r)
            curve->SetPoint(static_cast<int>(r), points[0]);
    } else {
        // Point i is record i + 1; record 0 repeats the first point and record n + 1 the last.
        curve->SetPoint(0, points.front());
        curve->SetPoint(static_cast<int>(n) + 1, points.back());
        for (std::size_t i = 0; i < n; ++i)
            curve->SetPoint(static_cast<int>(i) + 1, points[i]);
    }
    curve->Rebuild();
    m_curve = std::move(curve);
    return true;
}

CurveDistance::CurveDistance(const TrackCurve& curve) : m_curve(curve.Curve())
{
    const std::size_t records = static_cast<std::size_t>(m_curve.PointCount());
    const std::size_t count = std::max<std::size_t>(records, 2) * kSamplesPerSpan + 1;
    m_samples.reserve(count);
    m_parameters.reserve(count);
    int hint = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const double t = i + 1 == count ? 1.0 : static_cast<double>(i) / (count - 1);
        Vec3d point;
        Vec3d d1;
        m_curve.EvaluateD1(t, point, d1, 0, &hint);
        m_samples.push_back(point);
        m_parameters.push_back(t);
        if (i > 0)
            m_largestStep = std::max(m_largestStep, (point - m_samples[i - 1]).Length());
    }
    for (std::size_t first = 0; first < count; first += kChunkSamples) {
        Chunk chunk;
        chunk.first = first;
        chunk.end = std::min(count, first + kChunkSamples + 1); // neighbours share a sample
        Vec3d low = m_samples[first];
        Vec3d high = low;
        for (std::size_t i = first; i < chunk.end; ++i) {
            const Vec3d& p = m_samples[i];
            low = Vec3d(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
            high = Vec3d(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
        }
        chunk.centre = (low + high) * 0.5;
        for (std::size_t i = first; i < chunk.end; ++i)
            chunk.radius = std::max(chunk.radius, (m_samples[i] - chunk.centre).Length());
        m_chunks.push_back(chunk);
        if (chunk.end == count)
            break;
    }
}

// Newton steps on the squared distance along the exact curve, kept within the two sample steps
// around the nearest sample; the sample itself stands when the steps find nothing closer.
double CurveDistance::Refine(const Vec3d& p, std::size_t sample, double& parameter) const
{
    const double low = m_parameters[sample == 0 ? 0 : sample - 1];
    const double high = m_parameters[std::min(sample + 1, m_parameters.size() - 1)];
    double best = (p - m_samples[sample]).Length();
    parameter = m_parameters[sample];
    double t = parameter;
    int hint = 0;
    for (int step = 0; step < kRefineSteps; ++step) {
        Vec3d point;
        Vec3d d1;
        Vec3d d2;
        m_curve.EvaluateD2(t, point, d1, d2, 0, &hint);
        const Vec3d r = point - p;
        const double slope = r.x * d1.x + r.y * d1.y + r.z * d1.z;
        const double curvature =
            d1.x * d1.x + d1.y * d1.y + d1.z * d1.z + (r.x * d2.x + r.y * d2.y + r.z * d2.z);
        const double distance = r.Length();
        if (distance < best) {
            best = distance;
            parameter = t;
        }
        if (!(curvature > 0.0))
            break;
        const double next = std::min(high, std::max(low, t - slope / curvature));
        if (next == t) // converged to the last bit, or stopped at the bracket's end
            break;
        t = next;
    }
    Vec3d point;
    Vec3d d1;
    m_curve.EvaluateD1(t, point, d1, 0, &hint);
    const double last = (point - p).Length();
    if (last < best) {
        best = last;
        parameter = t;
    }
    return best;
}

// The chunk nearest by its sphere gives a first bound; chunks whose sphere lies beyond the best
// sample so far are skipped. Every local minimum among the samples within reach of the best (by
// the scan's own error, half the largest step) is refined, so that two stretches passing close
// by each other are both tried.
double CurveDistance::Distance(const Vec3d& p, double* parameter) const
{
    std::size_t nearest = 0;
    double nearestReach = std::numeric_limits<double>::infinity();
    for (std::size_t c = 0; c < m_chunks.size(); ++c) {
        const double reach = (p - m_chunks[c].centre).Length() - m_chunks[c].radius;
        if (reach < nearestReach) {
            nearestReach = reach;
            nearest = c;
        }
    }
    double bestSample = std::numeric_limits<double>::infinity();
    for (std::size_t i = m_chunks[nearest].first; i < m_chunks[nearest].end; ++i)
        bestSample = std::min(bestSample, (p - m_samples[i]).Length());
    for (const Chunk& chunk : m_chunks) {
        if ((p - chunk.centre).Length() - chunk.radius > bestSample)
            continue;
        for (std::size_t i = chunk.first; i < chunk.end; ++i)
            bestSample = std::min(bestSample, (p - m_samples[i]).Length());
    }
    const double bound = bestSample + 0.5 * m_largestStep;
    double best = std::numeric_limits<double>::infinity();
    double bestParameter = 0.0;
    for (const Chunk& chunk : m_chunks) {
        if ((p - chunk.centre).Length() - chunk.radius > bound)
            continue;
        for (std::size_t i = chunk.first; i < chunk.end; ++i) {
            const double d = (p - m_samples[i]).Length();
            if (d > bound)
                continue;
            const bool localMinimum =
                (i == 0 || d <= (p - m_samples[i - 1]).Length()) &&
                (i + 1 == m_samples.size() || d <= (p - m_samples[i + 1]).Length());
            if (!localMinimum)
                continue;
            double t = 0.0;
            const double refined = Refine(p, i, t);
            if (refined < best) {
                best = refined;
                bestParameter = t;
            }
        }
    }
    if (parameter != nullptr)
        *parameter = bestParameter;
    return best;
}

double CurveDistance::Largest(const std::vector<Vec3d>& points) const
{
    double largest = 0.0;
    for (const Vec3d& p : points)
        largest = std::max(largest, Distance(p));
    return largest;
}
