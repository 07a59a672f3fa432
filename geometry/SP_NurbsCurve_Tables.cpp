#include "SP_NurbsCurve.h"

#include "CurveSamples.h"

#include <cmath>

// The table lookups: the lazy fill of tables not built by a rebuild (each sample's length by the
// integrator, SP_NurbsCurve_ArcLength.cpp), and the interpolated sample at a parameter.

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
        // Lengths are cumulative from t = 0. With a step of 0.25 and lo = 2, a ready sample 1
        // needs only 0.25 to 0.5 integrated and added to its length; otherwise the whole stretch
        // from 0 to 0.5 is integrated.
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
    // This must follow the block for low, because the length at high is one step added to
    // m_sampleLengths[low].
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

void SP_NurbsCurve::LoopBendPair(std::uint32_t k, const Vec3d& tangent0, const Vec3d& tangent1,
                                 Vec3d& bend0, Vec3d& bend1) const
{
    // Away from the seam both windows' ends are neighbours, as on an open curve: low0 and
    // low0 + 1, high0 and high0 + 1, each below the period (sample N - 1 is sample 0 again only
    // in position, so a pair never reaches it), and neither sample k nor k + 1 is the last one,
    // whose speed is sample 0's. Elsewhere each bend is found alone.
    const int b = static_cast<int>(k);
    const int period = static_cast<int>(m_sampleCount) - 1;
    const int high0 = b + kBendHalfWindow - 1 < period ? b + kBendHalfWindow - 1
                                                       : b + kBendHalfWindow - 1 - period;
    const int low0 =
        b - kBendHalfWindow - 1 >= 0 ? b - kBendHalfWindow - 1 : b - kBendHalfWindow - 1 + period;
    if (!(b + 1 < period && high0 + 1 < period && low0 + 1 < period)) {
        bend0 = SampleBend(k, tangent0);
        bend1 = SampleBend(k + 1u, tangent1);
        return;
    }
    Vec3d before0;
    Vec3d before1;
    Vec3d after0;
    Vec3d after1;
    SampleTangentPair(static_cast<std::uint32_t>(low0), before0, before1);
    SampleTangentPair(static_cast<std::uint32_t>(high0), after0, after1);
    const double square0 =
        tangent0.x * tangent0.x + tangent0.y * tangent0.y + tangent0.z * tangent0.z;
    const double square1 =
        tangent1.x * tangent1.x + tangent1.y * tangent1.y + tangent1.z * tangent1.z;
    bend0 = square0 > 0.0
                ? (after0 - before0) * (1.0 / (2.0 * kBendHalfWindow * std::sqrt(square0)))
                : Vec3d();
    bend1 = square1 > 0.0
                ? (after1 - before1) * (1.0 / (2.0 * kBendHalfWindow * std::sqrt(square1)))
                : Vec3d();
}

Vec3d SP_NurbsCurve::SampleAt(double t, Vec3d& tangent, Vec3d& bend)
{
    if (m_tablesBuilt) {
        // Built tables: the same lookup and interpolation, each sample from the power form.
        const std::uint32_t lo = static_cast<std::uint32_t>(SampleIndex(t));
        Vec3d p0;
        Vec3d d0;
        if (lo + 1u >= m_sampleCount) {
            SamplePointTangent(lo, p0, d0);
            tangent = d0;
            bend = SampleBend(lo, d0);
            return p0;
        }
        Vec3d p1;
        Vec3d d1;
        // Points and tangents come first because the bend calls take the tangents as input.
        SamplePointTangentPair(lo, p0, d0, p1, d1);
        Vec3d b0;
        Vec3d b1;
        SampleBendPair(lo, d0, d1, b0, b1);
        // The fraction of the step past sample lo: with a step of 0.25, lo = 2 and t = 0.6, f is
        // about 0.4, so the right sample weighs 0.4 and the left 0.6.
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

// Gives the same position as SampleAt without the other two outputs. Before the tables are built,
// a missing sample still gets its tangent, bend and length too, since LookupSample marks it ready
// as a whole.
Vec3d SP_NurbsCurve::SamplePointAt(double t)
{
    int lo = 0;
    int hi = 0;
    if (!m_usable)
        return Vec3d();
    if (m_tablesBuilt) {
        const std::uint32_t low = static_cast<std::uint32_t>(SampleIndex(t));
        if (low + 1u >= m_sampleCount)
            return SamplePoint(low);
        Vec3d p0;
        Vec3d p1;
        SamplePointPair(low, p0, p1);
        const double f = (t - low * m_sampleStep) / m_sampleStep;
        return p0 * (1 - f) + p1 * f;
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
