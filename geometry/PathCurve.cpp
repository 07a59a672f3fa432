#include "PathCurve.h"

#include <new>

namespace {
constexpr std::size_t kMinRecords = 4;    // the object's smallest curve
constexpr std::size_t kMinLoopPoints = 3; // fewer points make no loop
constexpr int kOrder = 3;                 // quadratic
} // namespace

std::unique_ptr<SP_NurbsCurve> BuildPathCurve(const std::vector<Vec3d>& points, bool closed)
{
    const std::size_t n = points.size();
    if (n == 0)
        return nullptr;
    // A stored closed row of fewer than three points is an open path, as the object loads it.
    const bool loop = closed && n >= kMinLoopPoints;
    const bool recordPerPoint = n >= kMinRecords || loop;
    const std::size_t records = recordPerPoint ? n : kMinRecords;
    std::unique_ptr<SP_NurbsCurve> curve(
        new (std::nothrow) SP_NurbsCurve(kOrder, static_cast<unsigned>(records), loop));
    if (!curve)
        return nullptr;
    if (recordPerPoint) {
        for (std::size_t i = 0; i < n; ++i)
            curve->SetPoint(static_cast<int>(i), points[i]);
    } else if (n == 1) {
        for (std::size_t r = 0; r < kMinRecords; ++r)
            curve->SetPoint(static_cast<int>(r), points[0]);
    } else {
        // Point i is record i + 1; record 0 repeats the first point and record n + 1 the last.
        curve->SetPoint(0, points.front());
        curve->SetPoint(static_cast<int>(n) + 1, points.back());
        for (std::size_t i = 0; i < n; ++i)
            curve->SetPoint(static_cast<int>(i) + 1, points[i]);
    }
    curve->Rebuild();
    return curve;
}
