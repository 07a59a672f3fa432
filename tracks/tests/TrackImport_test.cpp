// Heights completed along a line, its world positions without repeats, and the line an import
// takes when none is named.

#include "TrackImport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
constexpr double kPlanetRadius = 6371000.0;
// Interpolation runs by chord length, the expectations by arc length along the equator: the two
// differ by a few parts in 1e5 for steps of a few degrees, so 1 cm on heights of 300 m.
constexpr double kChordAgainstArc = 1e-2;

TrackPoint At(double longitude, double height = 0.0, bool hasHeight = false)
{
    TrackPoint p;
    p.longitude = longitude;
    p.height = height;
    p.hasHeight = hasHeight;
    return p;
}

TrackPoint Known(double longitude, double height)
{
    return At(longitude, height, true);
}

struct HeightCase
{
    const char* label;
    std::vector<TrackPoint> points; // along the equator
    std::vector<double> heights;
};

TEST(LineHeights, InterpolatesAlongTheLineAndHoldsTheEnds)
{
    const HeightCase cases[] = {
        {"none: the fallback", {At(0), At(1), At(2)}, {50, 50, 50}},
        {"one third of the way", {Known(0, 0), At(1), Known(3, 300)}, {0, 100, 300}},
        {"two in a gap", {Known(0, 10), At(1), At(2), Known(4, -30)}, {10, 0, -10, -30}},
        {"ends take the nearest", {At(0), At(1), Known(2, 7), Known(3, 9), At(5)}, {7, 7, 7, 9, 9}},
        {"a repeat between", {Known(0, 0), At(1), At(1), Known(2, 200)}, {0, 100, 100, 200}},
        {"repeated ends", {Known(1, 4), At(1), Known(1, 8)}, {4, 6, 8}},
    };
    for (const HeightCase& c : cases) {
        SCOPED_TRACE(c.label);
        TrackLine line;
        line.points = c.points;
        const std::vector<double> heights = LineHeights(line, 50.0);
        ASSERT_EQ(heights.size(), c.heights.size());
        for (std::size_t i = 0; i < heights.size(); ++i)
            EXPECT_NEAR(heights[i], c.heights[i], kChordAgainstArc) << i;
    }
}

double PathLength(const std::vector<Vec3d>& points)
{
    double length = 0.0;
    for (std::size_t i = 1; i < points.size(); ++i)
        length += (points[i] - points[i - 1]).Length();
    return length;
}

// A ridge at 2,000 m whose receiver dropped every other height: the line stays at 2,000 m instead
// of diving to 0 and back at every second point.
TEST(DistinctTrack, KeepsALineWithGapsInItsHeightsAtItsHeight)
{
    TrackLine full;
    TrackLine gaps;
    for (int i = 0; i < 200; ++i) {
        full.points.push_back(Known(0.001 * i, 2000.0));
        gaps.points.push_back(i % 2 == 0 ? Known(0.001 * i, 2000.0) : At(0.001 * i));
    }
    const std::vector<Vec3d> a = DistinctTrack(full, kPlanetRadius, 0.0, false);
    const std::vector<Vec3d> b = DistinctTrack(gaps, kPlanetRadius, 0.0, false);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_NEAR((a[i] - b[i]).Length(), 0.0, 1e-6);
    // 199 steps of 0.001 degrees at 6,373 km.
    EXPECT_NEAR(PathLength(b), (kPlanetRadius + 2000.0) * 0.199 * M_PI / 180.0, 1e-3);
}

TEST(DistinctTrack, DropsRepeatsAndTheLoopsRepeatedStart)
{
    TrackLine loop;
    loop.points = {Known(0, 5), Known(0, 5), Known(1, 5), Known(2, 5), Known(0, 5.0004)};
    EXPECT_EQ(DistinctTrack(loop, kPlanetRadius, 0.0, false).size(), 4u);
    EXPECT_EQ(DistinctTrack(loop, kPlanetRadius, 0.0, true).size(), 3u);
    EXPECT_EQ(DistinctTrack(loop, kPlanetRadius, 0.0, true).front(),
              GeoPoint(kPlanetRadius + 5.0, 0.0, 0.0));
}

// Receivers write an empty "ACTIVE LOG" first; a line of one repeated fix is no path either.
TEST(FirstUsableLine, SkipsLinesWithTooFewDistinctPoints)
{
    TrackDocument document;
    document.lines.resize(4);
    document.lines[1].points = {At(3), At(3)};
    document.lines[2].points = {At(3), At(4)};
    document.lines[3].points = {At(3), At(4), At(5)};
    EXPECT_EQ(FirstUsableLine(document, kPlanetRadius, 0.0, false), 2u);
    EXPECT_EQ(FirstUsableLine(document, kPlanetRadius, 0.0, true), 3u);
    document.lines.resize(3);
    EXPECT_EQ(FirstUsableLine(document, kPlanetRadius, 0.0, true), 3u); // none
}
} // namespace
