#include "SP_NurbsCurve.h"

#include "CurveSamples.h"
#include "CurveWorkspace.h"

#include <cfloat>
#include <cmath>

// What the closest-point search reads of a rebuilt curve besides its power form: the records' box
// (the search's stop is relative to its diagonal) and a tree of boxes over the spans.

namespace {

// A span's box holds its arc as the power form evaluates it: the box of its Bezier points,
// widened by this many units in the last place of the largest term; every node's half extents
// are rounded up by as many units of themselves.
constexpr double kBoundUlps = 16.0;

Vec3d Lowest(const Vec3d& a, const Vec3d& b)
{
    return Vec3d(a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z);
}

Vec3d Highest(const Vec3d& a, const Vec3d& b)
{
    return Vec3d(a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z);
}

double Largest(const Vec3d& v)
{
    return std::fmax(std::fabs(v.x), std::fmax(std::fabs(v.y), std::fabs(v.z)));
}

// The box of count records' positions (count >= 1).
void RecordsBox(const GlobalPointInfo* records, std::uint32_t count, Vec3d& low, Vec3d& high)
{
    low = records[0].position;
    high = low;
    for (std::uint32_t r = 1; r < count; ++r) {
        low = Lowest(low, records[r].position);
        high = Highest(high, records[r].position);
    }
}

} // namespace

void SP_NurbsCurve::PointsBox(Vec3d& low, Vec3d& high) const
{
    const CurveWorkspace& ws = *m_workspace;
    if (m_tablesBuilt && ws.powerFormValid) {
        low = ws.pointsLow; // the records the curve was built through
        high = ws.pointsHigh;
        return;
    }
    RecordsBox(m_points.data(), m_pointCount, low, high);
}

void SP_NurbsCurve::UpdateSpanBounds()
{
    CurveWorkspace& ws = *m_workspace;
    RecordsBox(m_points.data(), m_pointCount, ws.pointsLow, ws.pointsHigh);
    ws.boundRoot = -1;
    // The nodes' boxes, which the spheres are drawn around: kept only while the tree is built.
    Vec3d lows[2 * kMostTreeSpans];
    Vec3d highs[2 * kMostTreeSpans];
    int count = 0;
    for (int j = ws.firstSpan; j <= ws.lastSpan; ++j) {
        const PowerSpan& s = ws.spans[static_cast<std::size_t>(j)];
        if (!(s.start < s.end))
            continue;
        if (count == kMostTreeSpans)
            return; // searched group by group
        const double w = s.end - s.start;
        const Vec3d middle = s.point + s.d1 * (0.5 * w);
        const Vec3d end = SpanPoint(s, w);
        SpanBound& leaf = ws.boundTree[static_cast<std::size_t>(count)];
        const double terms = Largest(s.point) + Largest(s.d1) * w + Largest(s.halfD2) * w * w;
        const Vec3d slack = Vec3d(1, 1, 1) * (kBoundUlps * DBL_EPSILON * terms);
        lows[count] = Lowest(Lowest(s.point, middle), end) - slack;
        highs[count] = Highest(Highest(s.point, middle), end) + slack;
        leaf.left = -1;
        leaf.right = -1;
        leaf.firstSpan = j;
        leaf.lastSpan = j;
        ++count;
    }
    if (count == 0)
        return;
    // Parents level by level over neighbouring pairs; an odd node out goes up as it is. A tree
    // of count leaves so has count - 1 parents.
    int level[kMostTreeSpans];
    for (int k = 0; k < count; ++k)
        level[k] = k;
    int levelCount = count;
    int next = count;
    while (levelCount > 1) {
        int up = 0;
        for (int k = 0; k + 1 < levelCount; k += 2) {
            const SpanBound& a = ws.boundTree[static_cast<std::size_t>(level[k])];
            const SpanBound& b = ws.boundTree[static_cast<std::size_t>(level[k + 1])];
            SpanBound& parent = ws.boundTree[static_cast<std::size_t>(next)];
            lows[next] = Lowest(lows[level[k]], lows[level[k + 1]]);
            highs[next] = Highest(highs[level[k]], highs[level[k + 1]]);
            parent.left = level[k];
            parent.right = level[k + 1];
            parent.firstSpan = a.firstSpan;
            parent.lastSpan = b.lastSpan;
            level[up++] = next++;
        }
        if (levelCount % 2 == 1)
            level[up++] = level[levelCount - 1];
        levelCount = up;
    }
    for (int k = 0; k < next; ++k) {
        SpanBound& b = ws.boundTree[static_cast<std::size_t>(k)];
        b.centre = (lows[k] + highs[k]) * 0.5;
        const Vec3d half = (highs[k] - lows[k]) * 0.5;
        b.half = half + half * (kBoundUlps * DBL_EPSILON);
    }
    ws.boundRoot = level[0];
}
