#include "FullSampleTables.h"

#include "CurveSamples.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace {
constexpr int kSpeedRing = 128;           // speeds kept for the lagging bend (> kBendHalfWindow)
constexpr std::size_t kSpareEntries = 10; // as the curve's tables: never read
static_assert((kSpeedRing & (kSpeedRing - 1)) == 0, "the ring is indexed by masking");
static_assert(kSpeedRing > kBendHalfWindow,
              "the lagging bend reads speeds kBendHalfWindow - 1 samples back");
} // namespace

FullSampleTables::FullSampleTables(SP_NurbsCurve& built) : curve(&built)
{
    const std::size_t size = static_cast<std::size_t>(built.m_sampleCount) + kSpareEntries;
    points.assign(size, Vec3d());
    tangents.assign(size, Vec3d());
    bends.assign(size, Vec3d());
    lengths.assign(size, 0.0);
    ready.assign(size, 0);
    Fill();
}

std::size_t FullSampleTables::CurveTableBytes(const SP_NurbsCurve& c)
{
    return c.m_sampleLengths.capacity() * sizeof(double) +
           c.m_blockSpans.capacity() * sizeof(std::int32_t) +
           (c.m_samplePoints.capacity() + c.m_sampleTangents.capacity() +
            c.m_sampleBends.capacity()) *
               sizeof(Vec3d) +
           c.m_sampleReady.capacity();
}

// Needs the curve's workspace and at least one sample. One pass over the spans writes points and
// tangents, and each bend once the tangents of its window exist; bends near the ends are finished
// afterwards.
void FullSampleTables::Fill()
{
    const SP_NurbsCurve& built = *curve;
    const CurveWorkspace& ws = *built.m_workspace;
    const int count = static_cast<int>(built.m_sampleCount);
    const double h = built.m_sampleStep;
    // The same integration fills the lengths of both; copied, as a rebuild that stored all five
    // columns would have written them.
    std::copy(built.m_sampleLengths.begin(), built.m_sampleLengths.end(), lengths.begin());

    double speeds[kSpeedRing];
    // Bend for a window cut off at the ends of an open curve: the tangent difference across the
    // window, divided by its number of steps and by the speed at b. If kBendHalfWindow were 4, b =
    // 2 would give low = 1 and high = 5, so tangents[5] - tangents[0] over 5 steps. A single
    // sample makes high less than low and gets a default bend.
    auto clippedBend = [&](int b) {
        const int low = b - kBendHalfWindow < 1 ? 1 : b - kBendHalfWindow;
        const int high = b + kBendHalfWindow - 1 > count - 1 ? count - 1 : b + kBendHalfWindow - 1;
        const double speed = speeds[b & (kSpeedRing - 1)];
        bends[static_cast<std::size_t>(b)] =
            high >= low && speed > 0.0 ? (tangents[static_cast<std::size_t>(high)] -
                                          tangents[static_cast<std::size_t>(low - 1)]) *
                                             (1.0 / (static_cast<double>(high - low + 1) * speed))
                                       : Vec3d();
    };

    // Both t and i carry on from one span to the next, so each sample is evaluated once.
    double t = 0.0;
    int i = 0;
    for (int span = ws.firstSpan; span <= ws.lastSpan && i < count; ++span) {
        const PowerSpan& s = ws.spans[static_cast<std::size_t>(span)];
        if (!(s.start < s.end))
            continue;
        // The last span has no upper limit, because the accumulated t of the final sample can land
        // on or just past its end and would otherwise be left unfilled.
        const double end = span == ws.lastSpan ? DBL_MAX : s.end;
        for (; i < count && t < end; ++i) {
            const std::size_t k = static_cast<std::size_t>(i);
            // The offset u is local to the span. The tangent is the derivative of the point's
            // quadratic: with d1.x = 3, d2.x = 4, halfD2.x = 2 and u = 0.5, the point moves by 2
            // and the tangent is 5.
            const double u = t - s.start;
            const Vec3d d1(s.d1.x + u * s.d2.x, s.d1.y + u * s.d2.y, s.d1.z + u * s.d2.z);
            points[k] = Vec3d(s.point.x + u * (s.d1.x + u * s.halfD2.x),
                              s.point.y + u * (s.d1.y + u * s.halfD2.y),
                              s.point.z + u * (s.d1.z + u * s.halfD2.z));
            tangents[k] = d1;
            const double speed = std::sqrt(d1.x * d1.x + d1.y * d1.y + d1.z * d1.z);
            speeds[i & (kSpeedRing - 1)] = speed;
            const int b = i - (kBendHalfWindow - 1); // its window ends at this sample
            // Full windows only: beyond kBendHalfWindow the left index i - 2 * kBendHalfWindow is
            // at least 0. With a half window of 4, i = 10 gives b = 7 and tangents[10] -
            // tangents[2] over 8 steps. Earlier bends are clipped on an open curve and left for
            // the wrap on a closed one, whose far tangents do not exist yet.
            if (b > kBendHalfWindow) {
                const double bendSpeed = speeds[b & (kSpeedRing - 1)];
                bends[static_cast<std::size_t>(b)] =
                    bendSpeed > 0.0
                        ? (d1 - tangents[static_cast<std::size_t>(i - 2 * kBendHalfWindow)]) *
                              (1.0 / (2.0 * kBendHalfWindow * bendSpeed))
                        : Vec3d();
            } else if (b >= 0 && !built.m_closed) {
                clippedBend(b);
            }
            t += h;
        }
    }
    // First bend whose window would run past the last sample. With 100 samples and a half window
    // of 4 it is 97, and the loop above stopped at 96.
    const int tail = count > kBendHalfWindow - 1 ? count - (kBendHalfWindow - 1) : 0;
    if (built.m_closed) {
        // The window wraps across the seam: sample N - 1 is sample 0 again, so the loop's
        // samples repeat with a period of N - 1, and the bends at t = 0 and t = 1 are one value.
        const int period = count - 1;
        // The remainder of a negative number is negative in C++, hence the second modulo: with a
        // period of 100, a half window of 4 and b = 2, the left index -3 becomes 97. The speed is
        // recomputed from the tangent because the ring may have overwritten early samples. The
        // period is a divisor, so a closed curve needs at least two samples.
        auto wrappedBend = [&](int b) {
            const std::size_t high = static_cast<std::size_t>((b + kBendHalfWindow - 1) % period);
            const std::size_t low =
                static_cast<std::size_t>(((b - kBendHalfWindow - 1) % period + period) % period);
            const Vec3d& d = tangents[static_cast<std::size_t>(b % period)];
            const double speed = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            bends[static_cast<std::size_t>(b)] =
                speed > 0.0
                    ? (tangents[high] - tangents[low]) * (1.0 / (2.0 * kBendHalfWindow * speed))
                    : Vec3d();
        };
        // The last window of the sample loop reads sample N - 1 where the loop has sample 0:
        // that bend is made again here.
        for (int b = 0; b <= kBendHalfWindow && b < tail; ++b)
            wrappedBend(b);
        for (int b = tail > 0 ? tail - 1 : 0; b < count; ++b)
            wrappedBend(b);
    } else {
        // The ring still holds these speeds, since they belong to the last kBendHalfWindow - 1
        // samples written.
        for (int b = tail; b < count; ++b)
            clippedBend(b);
    }
    // Spare entries past count stay marked as not ready.
    std::memset(ready.data(), 1, static_cast<std::size_t>(count));
}

double FullSampleTables::LengthAt(double t) const
{
    const int lo = curve->SampleIndex(t);
    const int last = static_cast<int>(curve->m_sampleCount - 1u);
    // The last sample has no right neighbour; blending there would read a spare entry.
    if (lo == last)
        return lengths[static_cast<std::size_t>(lo)];
    const double step = curve->m_sampleStep;
    const double f = (t - lo * step) / step;
    return (1 - f) * lengths[static_cast<std::size_t>(lo)] +
           f * lengths[static_cast<std::size_t>(lo + 1)];
}

// Uses the same index, fraction and order of arithmetic as the built branch of the curve's
// SampleAt, but reads stored samples.
Vec3d FullSampleTables::SampleAt(double t, Vec3d& tangent, Vec3d& bend) const
{
    const std::size_t lo = static_cast<std::size_t>(curve->SampleIndex(t));
    if (lo + 1u >= curve->m_sampleCount) {
        tangent = tangents[lo];
        bend = bends[lo];
        return points[lo];
    }
    const double step = curve->m_sampleStep;
    const double f = (t - static_cast<double>(lo) * step) / step;
    const double g = 1 - f;
    const Vec3d* p = points.data() + lo;
    const Vec3d* d = tangents.data() + lo;
    const Vec3d* b = bends.data() + lo;
    tangent = Vec3d(d[0].x * g + d[1].x * f, d[0].y * g + d[1].y * f, d[0].z * g + d[1].z * f);
    bend = Vec3d(b[0].x * g + b[1].x * f, b[0].y * g + b[1].y * f, b[0].z * g + b[1].z * f);
    return Vec3d(p[0].x * g + p[1].x * f, p[0].y * g + p[1].y * f, p[0].z * g + p[1].z * f);
}

Vec3d FullSampleTables::SamplePointAt(double t) const
{
    const int lo = curve->SampleIndex(t);
    const int last = static_cast<int>(curve->m_sampleCount - 1u);
    if (lo == last)
        return points[static_cast<std::size_t>(lo)];
    const double step = curve->m_sampleStep;
    const double f = (t - lo * step) / step;
    return points[static_cast<std::size_t>(lo)] * (1 - f) +
           points[static_cast<std::size_t>(lo + 1)] * f;
}

// The parameter comes from the curve's own search, with BisectLength as the fallback when
// ReplayBisection reports failure. Only the point, tangent and bend at that parameter are read
// from these columns.
double FullSampleTables::ParameterAtLength(double s, Vec3d& point, Vec3d& tangent,
                                           Vec3d& bend) const
{
    double t = 0.0;
    if (!curve->ReplayBisection(s, t))
        t = curve->BisectLength(s);
    point = SampleAt(t, tangent, bend);
    return t;
}

// Measured by capacity like CurveTableBytes, so the two totals can be compared; the spare entries
// count as well.
std::size_t FullSampleTables::Bytes() const
{
    return (points.capacity() + tangents.capacity() + bends.capacity()) * sizeof(Vec3d) +
           lengths.capacity() * sizeof(double) + ready.capacity();
}
