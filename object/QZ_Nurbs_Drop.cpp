#include "QZ_Nurbs.h"

#include <cmath>

namespace {
constexpr double kPresetValue = 1.0; // what the host's evaluators read during a drop
constexpr int kTerrainLayer = 0;
constexpr int kSurfaceHeightParam = 1; // the surface object's terrain height
} // namespace

// Moves every selected point along the line from the planet centre (the world origin) through
// it to the planet radius plus "Ground Reference" (evaluated on the base sphere below the point)
// plus "Ground Offset". A point at the world origin has no such line and stays where it is.
void QZ_Nurbs::DropToGround()
{
    const double offset = m_params[kGroundOffsetParam]->GetDouble();
    const int low = m_params[kSelectLowParam]->GetInt();

    // Indices outside 0 .. n - 1 are skipped; those below 0 and past the last point never move
    // anything, so the walk starts at 0 and ends at the last point. "Select Range High" is read
    // again after every point.
    if (m_globalCurve) {
        for (long long i = low < 0 ? 0 : low;
             i <= m_params[kSelectHighParam]->GetInt() && i < static_cast<long long>(m_numPoints);
             ++i) {
            const int index = static_cast<int>(i);
            const Vec3d world = m_transform * GetGlobalPoint(index);
            const double distance = world.Length();
            if (!(distance > 0.0) || !std::isfinite(distance))
                continue;
            const Vec3d up = world / distance;
            const double radius = globalCore.PlanetRadius();

            FunContext heightContext = globalCore.currentContext;
            heightContext.evalPosition = up * radius;
            heightContext.presetValue = kPresetValue;
            FunContext surfaceContext = heightContext;
            // Neither value is used; the host expects both evaluations before the reference.
            globalCore.PlanetHeight(&heightContext, kTerrainLayer);
            if (globalCore.surfaceObject != nullptr) {
                if (Param* surfaceHeight = globalCore.surfaceObject->GetParam(kSurfaceHeightParam))
                    surfaceHeight->Evaluate(&surfaceContext);
            }
            const double reference = m_params[kGroundReferenceParam]->Evaluate(&surfaceContext);

            const double dropped = radius + (reference + offset);
            if (!std::isfinite(dropped))
                continue; // a reference or offset without a value leaves the point
            SetGlobalPoint(index, m_inverseTransform * (up * dropped));
        }
        m_globalCurve->Rebuild();
    }

    FunContext* context = &globalCore.currentContext;
    Update(-1, context);

    PrepareForParameterSetChanged();
    m_params[kDropParam]->SetInt(0, context);
    m_dropRequested = false;
    ParameterSetChanged();
}
