#include "QZ_Nurbs.h"

#include <cmath>

namespace {
constexpr int kHit = 1;
constexpr int kMiss = 0;
constexpr double kPointTolerance = 8.0;  // pixels at the depth of the point
constexpr double kCurveTolerance = 4.0;  // pixels at the depth of the curve sample
constexpr double kFarAway = 1e50;        // initial best distance from the ray, object units
constexpr double kSmallestStep = 0.0001; // curve parameter; bounds the walk to 10^4 samples

// A usable ray direction: finite and of non-zero length (distances are measured as
// |(origin - P) x direction|, which a zero or non-finite direction makes meaningless).
bool UsableDirection(const Vec3d& direction)
{
    const double lengthSq = direction.LengthSquared();
    return std::isfinite(lengthSq) && lengthSq > 0.0;
}
} // namespace

// Point and curve closeness are measured in world units and compared with the camera's pixel
// size at the candidate, so the tolerances are the same on screen near and far. The offset point
// P + c lies as far from P (in object space) as P lies from the ray; the transform carries that
// distance into world space, scale included. In order: the nearest user point, else the nearest
// curve sample, then where a point inserted there would go.
int QZ_Nurbs::FastHit(const Vec3d& origin, const Vec3d& direction, Vec3d& hit, int& pointIndex,
                      int& insertIndex)
{
    pointIndex = -1;
    insertIndex = 0;
    const Camera* camera = globalCore.currentCamera;
    if (m_numPoints == 0 || !m_globalCurve || camera == nullptr || !UsableDirection(direction))
        return kMiss;
    if (NearestPointHit(*camera, origin, direction, hit, pointIndex)) {
        insertIndex = pointIndex;
        return kHit;
    }
    double t = 0.0;
    if (!NearestCurveHit(*camera, origin, direction, hit, t))
        return kMiss;
    insertIndex = InsertionIndexAt(t);
    return kHit;
}

// Nearest user point; on equal distances the lower index stays. Distances are compared in
// squares (the order is the same) to keep square roots out of the per-sample walk below.
bool QZ_Nurbs::NearestPointHit(const Camera& camera, const Vec3d& origin, const Vec3d& direction,
                               Vec3d& hit, int& pointIndex)
{
    const int n = static_cast<int>(m_numPoints);
    double best = kFarAway * kFarAway;
    int nearest = 0;
    Vec3d candidate = GetGlobalPoint(0);
    Vec3d offsetPoint = candidate;
    for (int i = 0; i < n; ++i) {
        const Vec3d p = GetGlobalPoint(i);
        const Vec3d c = (origin - p).Cross(direction);
        const double distanceSq = c.LengthSquared();
        if (distanceSq < best) {
            nearest = i;
            candidate = p;
            offsetPoint = p + c;
            best = distanceSq;
        }
    }
    const Vec3d pointHit = candidate * m_transform;
    const double pointMiss = (pointHit - offsetPoint * m_transform).Length();
    if (!(pointMiss < kPointTolerance * camera.PixelSize(pointHit)))
        return false;
    hit = pointHit;
    pointIndex = nearest;
    return true;
}

// Nearest curve sample, walking t in steps of about one pixel of curve length. L is the arc
// length up to the last user point's parameter; on a loop the whole lap, the closing stretch
// back to point 0 included. hit is the sample's world position even when it is too far.
bool QZ_Nurbs::NearestCurveHit(const Camera& camera, const Vec3d& origin, const Vec3d& direction,
                               Vec3d& hit, double& bestT)
{
    GlobalPointInfo last;
    GetGlobalPointInfo(static_cast<int>(m_numPoints) - 1, last);
    const double length = m_closed ? m_globalCurve->LengthAt(1.0) : last.length;
    double best = kFarAway * kFarAway;
    bestT = 0.0;
    Vec3d candidate = m_globalCurve->SamplePointAt(0.0);
    Vec3d offsetPoint = candidate;
    for (double t = 0.0; t < 1.0;) {
        const Vec3d p = m_globalCurve->SamplePointAt(t);
        const Vec3d c = (origin - p).Cross(direction);
        const double distanceSq = c.LengthSquared();
        if (distanceSq < best) {
            bestT = t;
            candidate = p;
            offsetPoint = p + c;
            best = distanceSq;
        }
        if (!(length > 0.0))
            break; // a curve of zero length: its first sample is the only one
        double step = camera.PixelSize(p * m_transform) / length;
        if (!(step >= kSmallestStep))
            step = kSmallestStep;
        t += step;
    }
    hit = candidate * m_transform;
    const double curveMiss = (hit - offsetPoint * m_transform).Length();
    return curveMiss < kCurveTolerance * camera.PixelSize(hit);
}

// A point inserted at curve parameter t goes before the first user point lying beyond it (on a
// loop's closing stretch: after the last point).
int QZ_Nurbs::InsertionIndexAt(double t)
{
    const int n = static_cast<int>(m_numPoints);
    for (int i = 0; i < n; ++i) {
        GlobalPointInfo info;
        GetGlobalPointInfo(i, info);
        if (info.parameter > t)
            return i;
    }
    return n;
}

// The direction is carried into object space without renormalising: the object's transform has
// no scale (scaling is refused), so its length is kept.
int QZ_Nurbs::QuickHit(const Vec3d& origin, const Vec3d& direction, Vec3d& hit)
{
    const Vec3d objectOrigin = origin * m_inverseTransform;
    const Vec3d objectDirection = direction.DirectionApply(m_inverseTransform);
    int pointIndex = -1;
    int insertIndex = 0;
    return FastHit(objectOrigin, objectDirection, hit, pointIndex, insertIndex);
}
