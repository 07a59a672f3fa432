#include "QZ_Nurbs.h"

#include <cmath>
#include <cstddef>
#include <new>

namespace {
constexpr int kPreviewSteps = QZ_Nurbs::kPreviewCount - 1; // equal parameter steps to t = 1
constexpr double kMarkerPixels = 5.0;        // marker scale s, in pixels of the view at the point
constexpr double kBaseBehind = 1.5;          // base centre behind the point, multiples of s
constexpr double kTipFromBase = 3.0;         // tip ahead of the base centre, multiples of s
constexpr double kParallelTolerance = 1e-12; // sine of the angle below which the curve
                                             // direction counts as along the radial line

const Vec3d kUnpreparedPolyline[QZ_Nurbs::kPreviewCount] = {}; // all at the origin

// The world axis least aligned with d (unit), for a frame where d × W has no direction.
Vec3d LeastAlignedAxis(const Vec3d& d)
{
    const double ax = std::fabs(d.x);
    const double ay = std::fabs(d.y);
    const double az = std::fabs(d.z);
    if (ax <= ay && ax <= az)
        return Vec3d(1.0, 0.0, 0.0);
    if (ay <= az)
        return Vec3d(0.0, 1.0, 0.0);
    return Vec3d(0.0, 0.0, 1.0);
}

// The marker's frame at world point W: d along the curve, a across it and parallel to the ground
// (perpendicular to the line from the planet centre), b across it and roughly vertical. Where
// the curve has no direction (zero tangent) d is the x axis; where d runs along the line
// through the planet centre (or W is the centre) a is taken across d from a world axis. All
// three are then of unit length and finite.
void MarkerFrame(const Vec3d& world, const Vec3d& ahead, Vec3d& d, Vec3d& a, Vec3d& b)
{
    const Vec3d along = ahead - world;
    const double alongLength = along.Length();
    if (alongLength > 0.0 && std::isfinite(alongLength))
        d = along / alongLength;
    else
        d = Vec3d(1.0, 0.0, 0.0);

    Vec3d across = d.Cross(world);
    const double acrossLength = across.Length();
    if (!(acrossLength > kParallelTolerance * world.Length()) || !std::isfinite(acrossLength))
        across = d.Cross(LeastAlignedAxis(d));
    a = across / across.Length();

    const Vec3d up = d.Cross(a);
    b = up / up.Length();
}
} // namespace

// The polyline runs in equal parameter steps from user point 0 to the curve's end; the markers
// are square pyramids five pixels of the view in scale, centred on each point, pointing along
// the curve. Everything is stored in object space.
void QZ_Nurbs::PreparePreview(Camera* camera, FunContext*)
{
    if (camera == nullptr || m_numPoints == 0 || !m_globalCurve || m_globalCurve->VertexCount() < 2)
        return;

    if (!m_previewPoints) {
        m_previewPoints.reset(new (std::nothrow) Vec3d[kPreviewCount]);
        if (!m_previewPoints)
            return; // short of memory: no preview, as before it
    }

    GlobalPointInfo first{};
    GetGlobalPointInfo(0, first);
    const double t0 = first.parameter;
    const double h = (1.0 - t0) * (1.0 / kPreviewSteps);
    for (int i = 0; i < kPreviewCount; ++i) {
        Vec3d tangent;
        Vec3d bend;
        m_previewPoints[i] = m_globalCurve->SampleAt(t0 + i * h, tangent, bend);
    }

    const std::uint32_t n = m_numPoints;
    m_pointMarkers.reset(new Vec3d[static_cast<std::size_t>(n) * kMarkerVertices]());
    m_markerCount = n;

    for (std::uint32_t j = 0; j < n; ++j) {
        GlobalPointInfo info{};
        GetGlobalPointInfo(static_cast<int>(j), info);
        const Vec3d world = m_transform * info.position;
        const Vec3d ahead = m_transform * (info.position + info.tangent);
        Vec3d d;
        Vec3d a;
        Vec3d b;
        MarkerFrame(world, ahead, d, a, b);

        double s = kMarkerPixels * camera->PixelSize(world);
        if (!std::isfinite(s))
            s = 0.0;
        const Vec3d base = world - d * (kBaseBehind * s);
        const Vec3d baseCentre = m_inverseTransform * base;

        Vec3d* marker = &m_pointMarkers[static_cast<std::size_t>(j) * kMarkerVertices];
        marker[0] = m_inverseTransform * (base + a * s);
        marker[1] = m_inverseTransform * (base + b * s);
        marker[2] = baseCentre * 2.0 - marker[0];
        marker[3] = baseCentre * 2.0 - marker[1];
        marker[4] = m_inverseTransform * (base + d * (kTipFromBase * s));
    }
}

const Vec3d* QZ_Nurbs::PreviewPolyline() const
{
    return m_previewPoints ? m_previewPoints.get() : kUnpreparedPolyline;
}

int QZ_Nurbs::UpdatePreview(Camera* camera, FunContext* context)
{
    PreparePreview(camera, context);
    return kHandled;
}

void QZ_Nurbs::DeletePreview()
{
    m_pointMarkers.reset();
    m_markerCount = 0;
}
