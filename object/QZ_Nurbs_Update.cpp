#include "QZ_Nurbs.h"

#include <cmath>

namespace {
constexpr int kDependsOnChanged = 0;              // message to dependants: the object changed
constexpr std::uint32_t kMinFirstBuildPoints = 2; // a row along the drag needs both ends

// Changes one int parameter from inside the object; the host does not call Update back.
void ChangeFromInside(ParamObj& object, Param* param, int value, FunContext* context)
{
    object.PrepareForParameterSetChanged();
    param->SetInt(value, context);
    object.ParameterSetChanged();
}
} // namespace

// Runs, in order: classify the change, refresh the colours and the order of the selection, the
// curve work (first build, flip, drop or resample; only the first that applies), keep the
// selection inside the points, tell dependants.
void QZ_Nurbs::Update(int which, FunContext* context)
{
    // The count the points are to be resampled to. m_numPoints keeps the count of the stored row
    // until the resample has read it: with fewer than four points it decides where a user point's
    // record is.
    std::uint32_t wantedCount = m_numPoints;
    if (ClassifyChange(which, context, wantedCount))
        RefreshCaches(which, context);
    if (!m_creating) {
        RunCurveWork(wantedCount, context);
        KeepSelectionInside(context);
    }
    TellDependsOn(kDependsOnChanged, nullptr);
    ParamObj::Update(which, context);
}

// Sets m_structureChanged and the pending requests for the parameter that changed, and
// wantedCount for a new point count; false for a button press (flip, drop), whose update
// refreshes no cache.
bool QZ_Nurbs::ClassifyChange(int which, FunContext* context, std::uint32_t& wantedCount)
{
    if (which == kWholeObject || which == kNumPointsParam) {
        m_structureChanged = false;
        const int wanted = m_params[kNumPointsParam]->GetInt();
        const std::uint32_t newCount = static_cast<std::uint32_t>(wanted);
        if (newCount != m_numPoints) {
            if (newCount >= kMinPoints && newCount <= kMaxPoints) {
                m_structureChanged = true;
                wantedCount = newCount;
                if (!m_globalCurve)
                    m_numPoints = newCount; // nothing to resample: the first build takes it
            } else {
                // A count the object cannot be resampled to (negative, below 4, above 64) is
                // not taken: the parameter returns to the count in effect.
                ChangeFromInside(*this, m_params[kNumPointsParam], static_cast<int>(m_numPoints),
                                 context);
            }
        }
        return true;
    }
    if (which == kFlipParam) {
        // The button's value is not looked at: any update of it counts as a press.
        m_structureChanged = true;
        m_flipRequested = true;
        return false;
    }
    if (which == kDropParam) {
        m_structureChanged = true;
        m_dropRequested = true;
        return false;
    }
    m_structureChanged = false;
    return true;
}

// The cached colours, and the select range kept in order by moving the bound just set.
void QZ_Nurbs::RefreshCaches(int which, FunContext* context)
{
    FunContext* current = &globalCore.currentContext;
    if (which == kWholeObject || which == kCurveColorParam)
        m_curveColor = m_params[kCurveColorParam]->GetColor(current);
    if (which == kWholeObject || which == kPointsColorParam)
        m_pointsColor = m_params[kPointsColorParam]->GetColor(current);
    if (which == kWholeObject || which == kSelectLowParam) {
        const int high = m_params[kSelectHighParam]->GetInt();
        if (m_params[kSelectLowParam]->GetInt() > high)
            ChangeFromInside(*this, m_params[kSelectLowParam], high, context);
    }
    if (which == kWholeObject || which == kSelectHighParam) {
        const int low = m_params[kSelectLowParam]->GetInt();
        if (m_params[kSelectHighParam]->GetInt() < low)
            ChangeFromInside(*this, m_params[kSelectHighParam], low, context);
    }
}

// The first build, a resample, a flip or a drop: only the first that applies.
void QZ_Nurbs::RunCurveWork(std::uint32_t wantedCount, FunContext* context)
{
    if (!m_globalCurve) {
        BuildFirstCurve();
    } else if (!m_structureChanged) {
        // Nothing changed that touches the points.
    } else if (wantedCount != m_numPoints) {
        // A changed point count goes first, so that a flip or drop still pending never works on
        // a curve made for another count; such a request stays pending. A refused resample
        // returns the parameter to the count in effect, like a count out of range.
        if (!ResampleTo(wantedCount))
            ChangeFromInside(*this, m_params[kNumPointsParam], static_cast<int>(m_numPoints),
                             context);
    } else if (m_flipRequested) {
        FlipDirection();
    } else if (m_dropRequested) {
        // Runs a nested Update(-1) of its own, returns the button to 0 and clears the request.
        DropToGround();
    }
}

// The first curve: m_numPoints points evenly spaced from the creation drag's start to its end,
// in object space. A drag whose curve would not answer with finite numbers leaves no curve.
void QZ_Nurbs::BuildFirstCurve()
{
    const std::uint32_t n = m_numPoints;
    if (n < kMinFirstBuildPoints)
        return;
    SP_NurbsCurve* curve = NewGlobalCurve();
    if (curve == nullptr)
        return;
    m_globalCurve.reset(curve);
    const Vec3d step = (m_createEnd - m_createStart) *
                       (1.0 / static_cast<double>(static_cast<std::uint32_t>(n - 1)));
    for (std::uint32_t i = 0; i < n; ++i)
        SetGlobalPoint(static_cast<int>(i), m_createStart + step * static_cast<double>(i));
    if (!m_globalCurve->Rebuild() || !CurveAnswersFinite())
        m_globalCurve.reset();
}

// newCount new points at equal arc-length steps along the current curve, from user point 0 to
// the last user point (around the whole lap on a loop); m_numPoints still holds the old count.
// An open row starts at the length s0 of point 0, not at distance 0: with fewer than four points
// (doubled end records) point 0 is the second record. False, and the old curve and count kept,
// when no new curve with finite answers could be made.
bool QZ_Nurbs::ResampleTo(std::uint32_t newCount)
{
    const std::uint32_t oldCount = m_numPoints;
    GlobalPointInfo first{};
    GlobalPointInfo last{};
    GetGlobalPointInfo(0, first);
    if (oldCount > 0)
        GetGlobalPointInfo(static_cast<int>(oldCount) - 1, last);
    else
        last = first;
    double s0 = first.length;
    double length = last.length - s0;
    double divisor = static_cast<double>(static_cast<std::uint32_t>(newCount - 1));
    if (m_closed) {
        // A loop has no separate end point: newCount points at s = i L / newCount around the
        // whole lap, the first at point 0.
        s0 = 0.0;
        length = m_globalCurve ? m_globalCurve->LengthAt(1.0) : 0.0;
        divisor = static_cast<double>(newCount);
    }
    // Coordinates whose squares overflow give lengths that are not finite: no distance along
    // such a curve means anything, so the stored row stays.
    if (!std::isfinite(s0) || !std::isfinite(length))
        return false;

    std::vector<Vec3d> points(newCount, Vec3d(0.0, 0.0, 0.0));
    for (std::uint32_t i = 0; i < newCount; ++i) {
        Vec3d tangent;
        Vec3d bend;
        EvaluatePointAtMetricPosition(s0 + static_cast<double>(i) * length / divisor, points[i],
                                      tangent, bend);
    }
    return ReplacePointRow(points); // refuses points that are not finite, like any other row
}

// Indices are compared as unsigned, so a negative one (the initial -1) counts as too large and
// becomes the last point index.
void QZ_Nurbs::KeepSelectionInside(FunContext* context)
{
    const int lastIndex = static_cast<int>(m_numPoints - 1);
    if (static_cast<std::uint32_t>(m_params[kSelectLowParam]->GetInt()) >= m_numPoints)
        ChangeFromInside(*this, m_params[kSelectLowParam], lastIndex, context);
    if (static_cast<std::uint32_t>(m_params[kSelectHighParam]->GetInt()) >= m_numPoints)
        ChangeFromInside(*this, m_params[kSelectHighParam], lastIndex, context);
    const int high = m_params[kSelectHighParam]->GetInt();
    if (m_params[kSelectLowParam]->GetInt() > high)
        ChangeFromInside(*this, m_params[kSelectLowParam], high, context);
}
