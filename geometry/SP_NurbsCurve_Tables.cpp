#include "SP_NurbsCurve.h"

#include "CurveWorkspace.h"

#include <cmath>

namespace {
constexpr double kLengthAccuracy = 1e-8; // relative, asked of every span integration
} // namespace

// Everything below reproduces what the rebuild computed for sample k, operation for operation
// (no contraction into fused multiply-adds is enabled, so equal expressions round equally).

double SP_NurbsCurve::SampleParameter(std::uint32_t k) const
{
    const SampleBlock& block = m_sampleBlocks[k >> kBlockShift];
    const std::uint32_t offset = k & (kSamplesPerBlock - 1u);
    if (block.uniform)
        return block.start + static_cast<double>(offset) * block.increment;
    double t = block.start; // rare: the sums of the block round differently
    for (std::uint32_t i = 0; i < offset; ++i)
        t += m_sampleStep;
    return t;
}

const PowerSpan& SP_NurbsCurve::SampleSpan(std::uint32_t k, double t) const
{
    // The rebuild moves on to the next span once t reaches its end; the last span takes the rest.
    const CurveWorkspace& ws = *m_workspace;
    int span = m_sampleBlocks[k >> kBlockShift].span;
    while (span < ws.lastSpan && !(t < ws.spans[static_cast<std::size_t>(span)].end))
        ++span;
    return ws.spans[static_cast<std::size_t>(span)];
}

Vec3d SP_NurbsCurve::SamplePoint(std::uint32_t k) const
{
    const double t = SampleParameter(k);
    const PowerSpan& s = SampleSpan(k, t);
    const double u = t - s.start;
    return Vec3d(s.point.x + u * (s.d1.x + u * s.halfD2.x),
                 s.point.y + u * (s.d1.y + u * s.halfD2.y),
                 s.point.z + u * (s.d1.z + u * s.halfD2.z));
}

Vec3d SP_NurbsCurve::SampleTangent(std::uint32_t k) const
{
    const double t = SampleParameter(k);
    const PowerSpan& s = SampleSpan(k, t);
    const double u = t - s.start;
    return Vec3d(s.d1.x + u * s.d2.x, s.d1.y + u * s.d2.y, s.d1.z + u * s.d2.z);
}

void SP_NurbsCurve::SamplePointTangent(std::uint32_t k, Vec3d& point, Vec3d& tangent) const
{
    const double t = SampleParameter(k);
    const PowerSpan& s = SampleSpan(k, t);
    const double u = t - s.start;
    point =
        Vec3d(s.point.x + u * (s.d1.x + u * s.halfD2.x), s.point.y + u * (s.d1.y + u * s.halfD2.y),
              s.point.z + u * (s.d1.z + u * s.halfD2.z));
    tangent = Vec3d(s.d1.x + u * s.d2.x, s.d1.y + u * s.d2.y, s.d1.z + u * s.d2.z);
}

Vec3d SP_NurbsCurve::SampleBend(std::uint32_t k, const Vec3d& tangent) const
{
    // A telescoping sum: the mean of the differences m = low .. high is
    // (tangent[high] - tangent[low - 1]) / (high - low + 1); (0, 0, 0) where the speed is zero.
    // A built table has at least 3 x 1024 samples, so the window is never empty.
    const int b = static_cast<int>(k);
    const int count = static_cast<int>(m_sampleCount);
    const int low = b - kBendHalfWindow < 1 ? 1 : b - kBendHalfWindow;
    const int high = b + kBendHalfWindow - 1 > count - 1 ? count - 1 : b + kBendHalfWindow - 1;
    const double speed =
        std::sqrt(tangent.x * tangent.x + tangent.y * tangent.y + tangent.z * tangent.z);
    if (!(speed > 0.0))
        return Vec3d();
    return (SampleTangent(static_cast<std::uint32_t>(high)) -
            SampleTangent(static_cast<std::uint32_t>(low - 1))) *
           (1.0 / (static_cast<double>(high - low + 1) * speed));
}

bool SP_NurbsCurve::LookupSample(double t, int& lo, int& hi)
{
    if (!m_usable || m_sampleCount == 0) {
        lo = 0;
        hi = 0;
        return true;
    }
    const std::uint32_t last = m_sampleCount - 1u;
    lo = SampleIndex(t);
    hi = static_cast<std::uint32_t>(lo) + 1u > last ? static_cast<int>(last) : lo + 1;
    if (m_tablesBuilt) // every sample is ready: nothing to compute
        return lo == hi;
    if (!EnsureLazySamples()) {
        lo = 0; // out of memory: as an inert curve, nothing to read
        hi = 0;
        return true;
    }
    const std::size_t low = static_cast<std::size_t>(lo);
    const std::size_t high = static_cast<std::size_t>(hi);
    const double tlo = lo * m_sampleStep;

    if (!m_sampleReady[low]) {
        // Here the bend table receives the exact second derivative, not the smoothed bend.
        EvaluateD2(tlo, m_samplePoints[low], m_sampleTangents[low], m_sampleBends[low], 0, nullptr);
        m_bounds.Include(m_samplePoints[low]);
        if (lo == 0) {
            m_sampleLengths[0] = 0.0;
        } else if (m_sampleReady[low - 1]) {
            const ParamInterval step(tlo - m_sampleStep, tlo);
            double length = 0.0;
            IntervalLength(&length, kLengthAccuracy, &step);
            m_sampleLengths[low] = length + m_sampleLengths[low - 1];
        } else {
            const ParamInterval start(0.0, tlo);
            double length = 0.0;
            IntervalLength(&length, kLengthAccuracy, &start);
            m_sampleLengths[low] = length;
        }
        m_sampleReady[low] = 1;
    }
    if (hi != lo && !m_sampleReady[high]) {
        const double thi = tlo + m_sampleStep;
        EvaluateD2(thi, m_samplePoints[high], m_sampleTangents[high], m_sampleBends[high], 0,
                   nullptr);
        const ParamInterval step(tlo, thi);
        double length = 0.0;
        IntervalLength(&length, kLengthAccuracy, &step);
        m_sampleLengths[high] = length + m_sampleLengths[low];
        m_sampleReady[high] = 1;
    }
    return lo == hi;
}

Vec3d SP_NurbsCurve::SampleAt(double t, Vec3d& tangent, Vec3d& bend)
{
    if (m_tablesBuilt) {
        // Built tables: the same lookup and interpolation, each sample from the power form.
        const std::uint32_t lo = static_cast<std::uint32_t>(SampleIndex(t));
        Vec3d p0;
        Vec3d d0;
        SamplePointTangent(lo, p0, d0);
        const Vec3d b0 = SampleBend(lo, d0);
        if (lo + 1u >= m_sampleCount) {
            tangent = d0;
            bend = b0;
            return p0;
        }
        Vec3d p1;
        Vec3d d1;
        SamplePointTangent(lo + 1u, p1, d1);
        const Vec3d b1 = SampleBend(lo + 1u, d1);
        const double f = (t - static_cast<double>(lo) * m_sampleStep) / m_sampleStep;
        const double g = 1 - f;
        tangent = Vec3d(d0.x * g + d1.x * f, d0.y * g + d1.y * f, d0.z * g + d1.z * f);
        bend = Vec3d(b0.x * g + b1.x * f, b0.y * g + b1.y * f, b0.z * g + b1.z * f);
        return Vec3d(p0.x * g + p1.x * f, p0.y * g + p1.y * f, p0.z * g + p1.z * f);
    }
    Vec3d point;
    int lo = 0;
    int hi = 0;
    if (!m_usable) {
        tangent = Vec3d();
        bend = Vec3d();
        return point;
    }
    if (LookupSample(t, lo, hi)) {
        if (m_samplePoints.empty()) { // out of memory for the lazy tables
            tangent = Vec3d();
            bend = Vec3d();
            return point;
        }
        tangent = m_sampleTangents[static_cast<std::size_t>(lo)];
        bend = m_sampleBends[static_cast<std::size_t>(lo)];
        return m_samplePoints[static_cast<std::size_t>(lo)];
    }
    const std::size_t a = static_cast<std::size_t>(lo);
    const std::size_t b = static_cast<std::size_t>(hi);
    const double f = (t - lo * m_sampleStep) / m_sampleStep;
    const double g = 1 - f;
    point = m_samplePoints[a] * g + m_samplePoints[b] * f;
    tangent = m_sampleTangents[a] * g + m_sampleTangents[b] * f;
    bend = m_sampleBends[a] * g + m_sampleBends[b] * f;
    return point;
}

Vec3d SP_NurbsCurve::SamplePointAt(double t)
{
    int lo = 0;
    int hi = 0;
    if (!m_usable)
        return Vec3d();
    if (m_tablesBuilt) {
        const std::uint32_t low = static_cast<std::uint32_t>(SampleIndex(t));
        const Vec3d p0 = SamplePoint(low);
        if (low + 1u >= m_sampleCount)
            return p0;
        const double f = (t - low * m_sampleStep) / m_sampleStep;
        return p0 * (1 - f) + SamplePoint(low + 1u) * f;
    }
    if (LookupSample(t, lo, hi)) {
        if (m_samplePoints.empty()) // out of memory for the lazy tables
            return Vec3d();
        return m_samplePoints[static_cast<std::size_t>(lo)];
    }
    const double f = (t - lo * m_sampleStep) / m_sampleStep;
    return m_samplePoints[static_cast<std::size_t>(lo)] * (1 - f) +
           m_samplePoints[static_cast<std::size_t>(hi)] * f;
}
