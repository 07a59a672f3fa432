#include "QZ_Nurbs.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace {
constexpr double kPresetValue = 1.0; // what the host's evaluators read during a drop
constexpr int kTerrainLayer = 0;
constexpr int kSurfaceHeightParam = 1; // the surface object's terrain height
// The one sub-plug slot, "Drop": sub-plug 0, the group of the drop's parameters.
constexpr SPWidgetType kDropWidget = 3; // host widget code of the "Drop" slot
constexpr OTYPE kDropSlotType = 25;
constexpr int kDropSlotFamily = 0;

// Where a point at world position w drops to: along the line from the planet centre (the world
// origin) through w, at the planet radius plus the reference evaluated on the base sphere in
// that direction plus offset. False, and dropped untouched, for a point at the centre (it has
// no direction) or when the height has no value.
bool DroppedPosition(const Vec3d& w, double offset, const Param& reference, Vec3d& dropped)
{
    const double distance = w.Length();
    if (!(distance > 0.0) || !std::isfinite(distance))
        return false;
    const Vec3d up = w / distance;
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
    const double height = radius + (reference.Evaluate(&surfaceContext) + offset);
    if (!std::isfinite(height))
        return false;
    dropped = up * height;
    return true;
}
} // namespace

// Drops the points "Select Range Low" ... "Select Range High" (read again after every point)
// onto the ground; indices outside the points are skipped. A point that cannot drop stays where
// it is; when the dropped row's curve would not answer with finite numbers (an offset far beyond
// any scene) no point moves. The curve is rebuilt and the object brought up to date even when
// nothing moved.
void QZ_Nurbs::DropToGround()
{
    const double offset = m_params[kGroundOffsetParam]->GetDouble();
    const int low = m_params[kSelectLowParam]->GetInt();

    if (m_globalCurve) {
        const std::int64_t count = m_numPoints;
        std::vector<Vec3d> previous(m_numPoints);
        for (std::uint32_t k = 0; k < m_numPoints; ++k)
            previous[k] = GetGlobalPoint(static_cast<int>(k));
        for (std::int64_t i = low < 0 ? 0 : low; i < count; ++i) {
            if (i > m_params[kSelectHighParam]->GetInt())
                break;
            const int index = static_cast<int>(i);
            Vec3d dropped;
            if (DroppedPosition(m_transform * GetGlobalPoint(index), offset,
                                *m_params[kGroundReferenceParam], dropped))
                SetGlobalPoint(index, m_inverseTransform * dropped);
        }
        RebuildOrRevert(previous);
    }

    FunContext* context = &globalCore.currentContext;
    Update(kWholeObject, context);

    PrepareForParameterSetChanged();
    m_params[kDropParam]->SetInt(0, context);
    m_dropRequested = false;
    ParameterSetChanged();
}

SPWidgetType QZ_Nurbs::SubPlugWidgetType(int)
{
    return kDropWidget;
}

void QZ_Nurbs::SubPlugType(int, std::vector<OTYPEFamilyPair>& types)
{
    OTYPEFamilyPair pair;
    pair.type = kDropSlotType;
    pair.family = kDropSlotFamily;
    types.push_back(pair);
}

int QZ_Nurbs::SubPlugCreate(int)
{
    return 0;
}
