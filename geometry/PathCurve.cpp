/*
 * Maps a path's points onto curve records and builds the finished curve from them. Record count,
 * lookup and writes share one test, so they agree only when given the same pointCount and loop.
 */
#include "PathCurve.h"

#include <new>

namespace {
constexpr std::uint32_t kMinRecords = 4; // the smallest curve of a path

bool OneRecordPerPoint(std::uint32_t pointCount, bool loop)
{
    return pointCount >= kMinRecords || loop;
}
} // namespace

std::uint32_t PathCurveRecords(std::uint32_t pointCount, bool loop)
{
    return OneRecordPerPoint(pointCount, loop) ? pointCount : kMinRecords;
}

int PathRecord(std::uint32_t pointCount, bool loop, int index)
{
    return OneRecordPerPoint(pointCount, loop) ? index : index + 1;
}

void SetPathPoint(SP_NurbsCurve& curve, std::uint32_t pointCount, bool loop, int index,
                  const Vec3d& p)
{
    if (OneRecordPerPoint(pointCount, loop)) {
        curve.SetPoint(index, p);
        return;
    }
    // Handled apart because the code below would write only records 0 and 1.
    if (pointCount == 1) {
        for (int record = 0; record < static_cast<int>(kMinRecords); ++record)
            curve.SetPoint(record, p);
        return;
    }
    // Points A B become A A B B; A B C become A A B C, with the second C in record 4, among the
    // curve's spare entries.
    const int last = static_cast<int>(pointCount) - 1;
    if (index == 0)
        curve.SetPoint(0, p);
    else if (index == last)
        curve.SetPoint(static_cast<int>(pointCount) + 1, p);
    curve.SetPoint(index + 1, p);
}

std::unique_ptr<SP_NurbsCurve> BuildPathCurve(const std::vector<Vec3d>& points, bool closed)
{
    const std::uint32_t n = static_cast<std::uint32_t>(points.size());
    if (n == 0)
        return nullptr;
    // Matches the curve's own rule: a closed pair counts as open and gets four records, not two.
    const bool loop = closed && n >= kMinLoopPoints;
    std::unique_ptr<SP_NurbsCurve> curve(
        new (std::nothrow) SP_NurbsCurve(kCurveOrder, PathCurveRecords(n, loop), loop));
    if (!curve)
        return nullptr;
    for (std::uint32_t i = 0; i < n; ++i)
        SetPathPoint(*curve, n, loop, static_cast<int>(i), points[i]);
    if (!curve->Rebuild())
        return nullptr; // an inert curve, or no memory for the dense solve
    return curve;
}
