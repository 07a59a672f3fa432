#include "SP_NurbsCurve.h"

#include "CurveSamples.h"

#include <cfloat>
#include <cmath>

namespace {

constexpr double kBoxMargin = 500.0;  // scene units around the bounds for the quick rejection
constexpr int kMaxPasses = 12;        // the first pass and up to eleven refinements
constexpr int kRefinementSamples = 8; // samples of every pass after the first
// The first pass reads this many evenly spaced table samples (16 per record of a 64-point curve,
// more on smaller ones): dense enough that the nearest stretch of the curve is the one refined.
// Over the whole curve these are the samples every (records) apart, and the last one.
constexpr int kFirstPassSamples = 1024;
constexpr double kExactStepFraction =
    0.25; // exact evaluation once a step is this many sample steps
constexpr double kAgreement =
    1e-5; // squared scene units: accepted passes this close end the search

struct Candidate
{
    double t = 0.0;
    Vec3d point;
    double distance2 = DBL_MAX; // squared distance from the line, squared scene units
};

// |cos| of the angle between the tangent and the perpendicular from the curve to the line; not a
// number where either vector is zero.
double Cosine(const Vec3d& tangent, const Vec3d& toLine)
{
    return std::fabs((tangent / tangent.Length()).Dot(toLine / toLine.Length()));
}

// Squared distance from p to the line through origin along the unit direction.
inline double SquaredDistance(double px, double py, double pz, const Vec3d& origin,
                              const Vec3d& direction)
{
    const double rx = px - origin.x;
    const double ry = py - origin.y;
    const double rz = pz - origin.z;
    const double along = rx * direction.x + ry * direction.y + rz * direction.z;
    const double wx = direction.x * along - rx; // foot on the line minus p
    const double wy = direction.y * along - ry;
    const double wz = direction.z * along - rz;
    return wx * wx + wy * wy + wz * wz;
}

// One pass over built tables: n parameters a + i step, each point interpolated between samples
// q = t (N - 1) and its successor (points(k): sample k); keeps the nearest (the earlier one among
// equals). Parameters outside [0, 1] are left to the caller.
template <typename SamplePoints>
void ScanTables(const SamplePoints& points, std::uint32_t sampleCount, double a, double step, int n,
                const Vec3d& origin, const Vec3d& direction, Candidate& best)
{
    const double samplesPerUnit = static_cast<double>(sampleCount - 1u);
    const int lastIndex = static_cast<int>(sampleCount - 2u);
    const double lastLow = static_cast<double>(lastIndex);
    for (int i = 0; i < n; ++i) {
        const double ti = a + i * step;
        const double q = ti * samplesPerUnit; // in [0, N - 1]: ti lies in [0, 1]
        const int lo = q < lastLow ? static_cast<int>(q) : lastIndex;
        const double f = q - lo;
        const Vec3d p0 = points(static_cast<std::uint32_t>(lo));
        const Vec3d p1 = points(static_cast<std::uint32_t>(lo + 1));
        const double px = p0.x + (p1.x - p0.x) * f;
        const double py = p0.y + (p1.y - p0.y) * f;
        const double pz = p0.z + (p1.z - p0.z) * f;
        const double d2 = SquaredDistance(px, py, pz, origin, direction);
        if (d2 < best.distance2) {
            best.distance2 = d2;
            best.t = ti;
            best.point = Vec3d(px, py, pz);
        }
    }
}

// The first pass over the whole curve: the coarse copy of the table, sample i * stride at
// parameter (i * stride) times the sample step, the last entry the last sample.
void ScanCoarse(const std::vector<Vec3d>& coarse, int stride, double sampleStep,
                const Vec3d& origin, const Vec3d& direction, Candidate& best)
{
    const int count = static_cast<int>(coarse.size());
    for (int i = 0; i < count; ++i) {
        const Vec3d& p = coarse[static_cast<std::size_t>(i)];
        const double d2 = SquaredDistance(p.x, p.y, p.z, origin, direction);
        if (d2 < best.distance2) {
            best.distance2 = d2;
            best.t = i;
            best.point = p;
        }
    }
    if (best.distance2 < DBL_MAX) {
        const int index = static_cast<int>(best.t);
        const int sample = index == count - 1 ? (count - 2) * stride + stride - 1 : index * stride;
        best.t = sample * sampleStep;
    }
}

} // namespace

bool SP_NurbsCurve::ClosestPoint(const Vec3d* linePoint, const Vec3d* lineDir, double* tOut,
                                 Vec3d* pointOut, double maxDistance, const ParamInterval* range)
{
    if (!m_usable || linePoint == nullptr || lineDir == nullptr || tOut == nullptr ||
        pointOut == nullptr)
        return false;
    const Vec3d origin = *linePoint;
    const Vec3d direction = *lineDir;
    auto footOnLine = [&](const Vec3d& p) {
        return origin + direction * ((p - origin).Dot(direction));
    };

    const Vec3d margin(kBoxMargin, kBoxMargin, kBoxMargin);
    const BBox3d box(m_bounds.min - margin, m_bounds.max + margin);
    if (!box.Inside(footOnLine(Vec3d()))) {
        *tOut = 0.0;
        *pointOut = SamplePointAt(0.0);
        return false;
    }

    double tmin = 0.0;
    double tmax = 1.0;
    if (range != nullptr) {
        tmin = range->Min() > 0.0 ? range->Min() : 0.0;
        tmax = range->Max() < 1.0 ? range->Max() : 1.0;
    }
    const double maxDistance2 = maxDistance * maxDistance;
    const bool exactFromPowerForm = m_tablesBuilt && m_workspace->powerFormValid;
    const bool tableRead = m_tablesBuilt && m_sampleCount >= 2;
    const int coarseStride = m_workspace->coarseStride;
    const bool wholeCurve = tableRead && tmin == 0.0 && tmax == 1.0 && // exact on purpose:
                            !m_workspace->coarsePoints.empty();        // the unrestricted range

    double bestCos = 1.0;
    double bestDist2 = DBL_MAX;
    double bestT = 0.0;
    Vec3d bestPoint;
    double prevBest = DBL_MAX;
    bool found = false;
    Candidate pass;
    double passCos = 1.0;

    double a = tmin;
    double e = tmax;
    int n = kFirstPassSamples;
    for (int passIndex = 0; passIndex < kMaxPasses; ++passIndex) {
        // A pass scans its whole window and keeps the sample nearest to the line.
        pass = Candidate{};
        passCos = 1.0;
        double step = (e - a) / (n - 1);
        const bool exact = kExactStepFraction * m_sampleStep >= step;
        int hint = 0;
        Vec3d passTangent;
        const bool inDomain = a >= 0.0 && a <= 1.0 && a + (n - 1) * step <= 1.0;
        if (passIndex == 0 && wholeCurve) {
            // Table samples every (records) apart; their spacing is the pass's step.
            step = coarseStride * m_sampleStep;
            ScanCoarse(m_workspace->coarsePoints, coarseStride, m_sampleStep, origin, direction,
                       pass);
        } else if (!exact && tableRead && inDomain) {
            const auto samplePoint = [this](std::uint32_t k) { return SamplePoint(k); };
            ScanTables(samplePoint, m_sampleCount, a, step, n, origin, direction, pass);
        } else {
            for (int i = 0; i < n; ++i) {
                const double ti = a + i * step;
                Vec3d p;
                Vec3d tangent;
                if (!exact)
                    p = SamplePointAt(ti);
                else if (exactFromPowerForm)
                    EvaluatePowerForm(ti, p, tangent, hint);
                else
                    EvaluateD1(ti, p, tangent, 0, &hint);
                const double d2 = SquaredDistance(p.x, p.y, p.z, origin, direction);
                if (d2 < pass.distance2) {
                    pass.distance2 = d2;
                    pass.t = ti;
                    pass.point = p;
                    passTangent = tangent;
                }
            }
        }
        if (!exact) {
            Vec3d bend;
            SampleAt(pass.t, passTangent, bend);
        }
        passCos = Cosine(passTangent, footOnLine(pass.point) - pass.point);

        // A cosine without a value (point on the line, zero tangent) satisfies its comparison.
        if ((!(passCos > bestCos) || pass.distance2 <= bestDist2) && pass.t > 0.0) {
            found = true;
            bestCos = passCos;
            bestDist2 = pass.distance2;
            bestT = pass.t;
            bestPoint = pass.point;
            if (pass.distance2 > maxDistance2)
                break;
            if (std::fabs(prevBest - pass.distance2) < kAgreement)
                break;
            prevBest = pass.distance2;
        }

        // Next window: one step either side of the best so far, inside the range.
        a = bestT - step;
        double centre = bestT;
        if (a < tmin) {
            a = tmin;
            centre = tmin;
        }
        e = centre + step;
        if (e > tmax) {
            a = tmax - step;
            e = tmax;
        }
        n = kRefinementSamples;
    }
    if (!found) {
        bestT = pass.t;
        bestPoint = pass.point;
    }
    *tOut = bestT;
    *pointOut = bestPoint;
    return true;
}
