#include "QZ_Nurbs.h"

#include "AllocationHook.h"
#include "PathCurve.h"

#include <cmath>
#include <cstddef>
#include <new>

namespace {
// False for a coordinate that is not a number.
bool Within(const Vec3d& v, double reach)
{
    return std::fabs(v.x) <= reach && std::fabs(v.y) <= reach && std::fabs(v.z) <= reach;
}
} // namespace

// The record layout is the path curve's own (m_closed is never set with fewer than 3 points).
SP_NurbsCurve* QZ_Nurbs::NewGlobalCurve()
{
    return NewOrNull<SP_NurbsCurve>(kCurveOrder, PathCurveRecords(m_numPoints, m_closed), m_closed);
}

void QZ_Nurbs::SetGlobalPoint(int index, const Vec3d& p)
{
    if (!m_globalCurve)
        return;
    SetPathPoint(*m_globalCurve, m_numPoints, m_closed, index, p);
}

Vec3d QZ_Nurbs::GetGlobalPoint(int index)
{
    if (!m_globalCurve)
        return Vec3d();
    return m_globalCurve->GetPoint(PathRecord(m_numPoints, m_closed, index));
}

void QZ_Nurbs::GetGlobalPointInfo(int index, GlobalPointInfo& info)
{
    if (!m_globalCurve)
        return;
    m_globalCurve->GetPointInfo(PathRecord(m_numPoints, m_closed, index), info);
}

// The length table is a running sum, from 0, of integrals of the speed at every sample and at
// the nodes between samples; its last entry is finite only when all of them are, and so is every
// first derivative of the tables (the speed comes from its square, which overflows first). Every
// table position (every record's too) lies within that length of the first point along the
// curve, so a first point within kMaxPathCoordinate less the length keeps them all within
// kMaxPathCoordinate.
bool QZ_Nurbs::CurveAnswersFinite()
{
    if (!m_globalCurve)
        return false;
    const double length = m_globalCurve->LengthAt(kCurveEnd);
    GlobalPointInfo first{};
    GetGlobalPointInfo(0, first);
    // A length beyond kMaxPathCoordinate, infinite or not a number leaves no reach (negative or
    // NaN).
    return Within(first.position, kMaxPathCoordinate - length);
}

bool QZ_Nurbs::RebuildOrRevert(const std::vector<Vec3d>& previous)
{
    if (m_globalCurve->Rebuild() && CurveAnswersFinite())
        return true;
    for (std::size_t i = 0; i < previous.size(); ++i)
        SetGlobalPoint(static_cast<int>(i), previous[i]);
    m_globalCurve->Rebuild();
    return false;
}

bool QZ_Nurbs::ReplacePointRow(const std::vector<Vec3d>& points)
{
    const std::uint32_t oldCount = m_numPoints;
    m_numPoints = static_cast<std::uint32_t>(points.size());
    std::unique_ptr<SP_NurbsCurve> curve(NewGlobalCurve());
    if (!curve) {
        m_numPoints = oldCount;
        return false;
    }
    m_globalCurve.swap(curve); // curve holds the old one until the new one is accepted
    for (std::size_t i = 0; i < points.size(); ++i)
        SetGlobalPoint(static_cast<int>(i), points[i]);
    if (!m_globalCurve->Rebuild() || !CurveAnswersFinite()) {
        m_globalCurve.swap(curve);
        m_numPoints = oldCount;
        return false;
    }
    return true;
}

// An active point beyond the point count (any negative index included, compared as unsigned)
// is refused like the other refused edits: nothing changes and the host is not told.
void QZ_Nurbs::AddNewPoint(const Vec3d& p)
{
    const std::uint32_t count = m_numPoints;
    const std::uint32_t insertAt = static_cast<std::uint32_t>(m_activePoint);
    if (!m_globalCurve || insertAt > count || count >= kMaxPoints)
        return;

    std::vector<Vec3d> points;
    points.reserve(count + 1);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (i == insertAt)
            points.push_back(p);
        points.push_back(GetGlobalPoint(static_cast<int>(i)));
    }
    if (insertAt == count)
        points.push_back(p);
    if (!ReplacePointRow(points))
        return;

    FunContext* context = &globalCore.currentContext;
    PrepareForParameterSetChanged();
    m_params[kNumPointsParam]->SetInt(static_cast<int>(m_numPoints), context);
    m_params[kSelectLowParam]->SetInt(m_activePoint, context);
    m_params[kSelectHighParam]->SetInt(m_activePoint, context);
    ParameterSetChanged();
}

// The select-range parameters are left to the next parameter update, which clamps them.
void QZ_Nurbs::DeleteActivePoint()
{
    const std::uint32_t count = m_numPoints;
    const std::uint32_t removeAt = static_cast<std::uint32_t>(m_activePoint);
    if (!m_globalCurve || removeAt >= count || count <= kMinPoints)
        return;

    std::vector<Vec3d> points;
    points.reserve(count - 1);
    for (std::uint32_t i = 0; i < count; ++i)
        if (i != removeAt)
            points.push_back(GetGlobalPoint(static_cast<int>(i)));
    if (!ReplacePointRow(points))
        return;

    PrepareForParameterSetChanged();
    m_params[kNumPointsParam]->SetInt(static_cast<int>(m_numPoints), &globalCore.currentContext);
    ParameterSetChanged();
}

// With an odd count the middle point stays where it is. A loop then runs the other way from its
// old last point. A flip whose curve cannot be rebuilt (no memory for the dense solve) leaves the
// points as they were; the button returns to 0 either way.
void QZ_Nurbs::FlipDirection()
{
    if (!m_globalCurve)
        return;
    std::vector<Vec3d> previous(m_numPoints);
    for (std::uint32_t k = 0; k < m_numPoints; ++k)
        previous[k] = GetGlobalPoint(static_cast<int>(k));
    for (std::uint32_t i = 0; i < m_numPoints; ++i)
        SetGlobalPoint(static_cast<int>(i), previous[m_numPoints - 1 - i]);
    RebuildOrRevert(previous);

    PrepareForParameterSetChanged();
    m_params[kFlipParam]->SetInt(0, &globalCore.currentContext);
    m_flipRequested = false;
    ParameterSetChanged();
}
