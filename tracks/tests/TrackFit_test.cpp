// The fit against independent computations: deviations from a dense scan of the exact curve
// with every local minimum refined, and the Douglas-Peucker points measured the same way.

#include "TrackCurve.h"
#include "TrackFit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kPlanetRadius = 6371000.0;
// Relative to the track's size: the reported deviation and the brute-force one are both minima
// over the exact curve refined to rounding; 1e-9 of the size is far below any missed stretch.
constexpr double kAgreement = 1e-9;
constexpr int kScanPerRecord = 4000; // brute-force samples per record of the curve
constexpr int kGoldenSteps = 80;     // shrinks the bracket of one scan step to rounding

double Size(const std::vector<Vec3d>& points)
{
    Vec3d low = points.front();
    Vec3d high = low;
    for (const Vec3d& p : points) {
        low = Vec3d(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
        high = Vec3d(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
    }
    return (high - low).Length();
}

Vec3d At(SP_NurbsCurve& curve, double t)
{
    Vec3d p;
    Vec3d d1;
    curve.EvaluateD1(t, p, d1, 0, nullptr);
    return p;
}

// The straightforward form: every scan sample, each local minimum of the scan refined by a
// golden-section search over its two neighbouring steps.
double BruteForceDeviation(SP_NurbsCurve& curve, const std::vector<Vec3d>& track)
{
    const int count = curve.PointCount() * kScanPerRecord + 1;
    std::vector<Vec3d> scan(count);
    for (int i = 0; i < count; ++i)
        scan[i] = At(curve, static_cast<double>(i) / (count - 1));
    const double golden = (std::sqrt(5.0) - 1.0) / 2.0;
    double largest = 0.0;
    for (const Vec3d& p : track) {
        double best = INFINITY;
        for (int i = 0; i < count; ++i) {
            const double d = (scan[i] - p).Length();
            const bool minimum = (i == 0 || d <= (scan[i - 1] - p).Length()) &&
                                 (i == count - 1 || d <= (scan[i + 1] - p).Length());
            if (!minimum)
                continue;
            double a = std::max(0, i - 1) / static_cast<double>(count - 1);
            double b = std::min(count - 1, i + 1) / static_cast<double>(count - 1);
            for (int k = 0; k < kGoldenSteps; ++k) {
                const double c = b - golden * (b - a);
                const double e = a + golden * (b - a);
                if ((At(curve, c) - p).Length() < (At(curve, e) - p).Length())
                    b = e;
                else
                    a = c;
            }
            best = std::min({best, d, (At(curve, 0.5 * (a + b)) - p).Length()});
        }
        largest = std::max(largest, best);
    }
    return largest;
}

Vec3d Sphere(double radius, double latitude, double longitude)
{
    const double phi = latitude * kPi / 180.0;
    const double lambda = longitude * kPi / 180.0;
    return Vec3d(std::cos(phi) * std::cos(lambda), std::cos(phi) * std::sin(lambda),
                 std::sin(phi)) *
           radius;
}

// Families of tracks from a fixed seed: a walk on the planet with turning heading and changing
// height, a hairpin whose legs run 5 m apart, a helix of radius 100 (three turns), and a zigzag
// whose polyline and curve differ most at the corners.
std::vector<Vec3d> Track(int family, std::mt19937& random)
{
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::vector<Vec3d> track;
    constexpr int kPoints = 240;
    if (family == 0) {
        double latitude = 46.0 + unit(random);
        double longitude = 7.0 + unit(random);
        double heading = kPi * unit(random);
        double height = 500.0;
        for (int i = 0; i < kPoints; ++i) {
            heading += 0.15 * unit(random);
            latitude += 0.001 * std::cos(heading);
            longitude += 0.0014 * std::sin(heading);
            height += 8.0 * unit(random);
            track.push_back(Sphere(kPlanetRadius + height, latitude, longitude));
        }
    } else if (family == 1) {
        for (int i = 0; i < kPoints; ++i) {
            const double u = static_cast<double>(i) / (kPoints - 1);
            const double along = u < 0.5 ? 2000.0 * u * 2.0 : 2000.0 * (2.0 - 2.0 * u);
            const double side = u < 0.5 ? 0.0 : 5.0;
            track.push_back(Vec3d(along, side + 0.3 * unit(random), 1000.0));
        }
    } else if (family == 2) {
        for (int i = 0; i < kPoints; ++i) {
            const double a = 6.0 * kPi * i / (kPoints - 1);
            track.push_back(Vec3d(100.0 * std::cos(a), 100.0 * std::sin(a), 10.0 * a));
        }
    } else {
        for (int i = 0; i < kPoints; ++i)
            track.push_back(Vec3d(10.0 * i,
                                  (i / 20) % 2 == 0 ? (i % 20) * 5.0 : 100.0 - (i % 20) * 5.0,
                                  unit(random)));
    }
    return track;
}

std::vector<Vec3d> Pick(const std::vector<Vec3d>& track, const std::vector<std::size_t>& indices)
{
    std::vector<Vec3d> points;
    for (std::size_t i : indices)
        points.push_back(track[i]);
    return points;
}

TEST(TrackFit, DeviationIsTheBruteForceOneAndNoWorseThanDouglasPeucker)
{
    std::mt19937 random(18);
    for (int family = 0; family < 4; ++family)
        for (std::size_t points : {std::size_t(4), std::size_t(9), std::size_t(16)}) {
            SCOPED_TRACE("family " + std::to_string(family) + ", " + std::to_string(points) +
                         " points");
            const std::vector<Vec3d> track = Track(family, random);
            const double size = Size(track);
            FitOptions options;
            options.maxPoints = points;
            FitResult result;
            ASSERT_TRUE(FitTrack(track, options, result));
            ASSERT_LE(result.points.size(), points);

            TrackCurve fitted;
            ASSERT_TRUE(fitted.Build(result.points, false));
            EXPECT_NEAR(result.deviation, BruteForceDeviation(fitted.Curve(), track),
                        kAgreement * size);
            EXPECT_NEAR(result.length, fitted.Length(), kAgreement * size);

            TrackCurve simplified;
            ASSERT_TRUE(simplified.Build(Pick(track, DouglasPeuckerKeep(track, points)), false));
            const double douglasPeucker = BruteForceDeviation(simplified.Curve(), track);
            EXPECT_NEAR(result.douglasPeucker, douglasPeucker, kAgreement * size);
            EXPECT_LE(result.deviation, douglasPeucker + kAgreement * size);
        }
}

TEST(TrackFit, ToleranceGivesAPathThatMeetsItOrSaysItCannot)
{
    std::mt19937 random(7);
    const std::vector<Vec3d> track = Track(0, random);
    FitOptions options;
    options.maxPoints = 20;
    FitResult free;
    ASSERT_TRUE(FitTrack(track, options, free));

    options.tolerance = 2.0 * free.deviation;
    FitResult loose;
    ASSERT_TRUE(FitTrack(track, options, loose));
    EXPECT_TRUE(loose.met);
    EXPECT_LE(loose.deviation, *options.tolerance);
    EXPECT_LT(loose.points.size(), free.points.size());
    TrackCurve curve;
    ASSERT_TRUE(curve.Build(loose.points, false));
    EXPECT_NEAR(loose.deviation, BruteForceDeviation(curve.Curve(), track),
                kAgreement * Size(track));

    options.tolerance = 1e-3 * free.deviation;
    FitResult tight;
    ASSERT_TRUE(FitTrack(track, options, tight));
    EXPECT_FALSE(tight.met);
    EXPECT_GT(tight.deviation, *options.tolerance);
    EXPECT_LE(tight.points.size(), 20u);
}

// Long tracks of several families, beyond the fit's reference points: a spiral of 20 turns, a
// noisy walk, a receiver left lying (noise in a 10 m box), and a dense row of parallel passes.
std::vector<Vec3d> LongTrack(int family, int count, std::mt19937& random)
{
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::vector<Vec3d> track;
    for (int i = 0; i < count; ++i) {
        const double u = static_cast<double>(i) / (count - 1);
        if (family == 0) {
            const double a = 40.0 * kPi * u;
            track.push_back(Vec3d((100.0 + 2000.0 * u) * std::cos(a),
                                  (100.0 + 2000.0 * u) * std::sin(a), 50.0 * u));
        } else if (family == 1) {
            track.push_back(Sphere(kPlanetRadius + 300.0 * std::sin(7.0 * u),
                                   46.0 + 0.2 * u + 0.02 * std::sin(31.0 * u) + 2e-5 * unit(random),
                                   7.0 + 0.3 * u + 2e-5 * unit(random)));
        } else if (family == 2) {
            track.push_back(Vec3d(5.0 * unit(random), 5.0 * unit(random), 5.0 * unit(random)));
        } else {
            const int passes = 20;
            const int pass = i * passes / count;
            const double along = 1000.0 * (u * passes - pass);
            track.push_back(Vec3d(pass % 2 == 0 ? along : 1000.0 - along, 10.0 * pass, 0.0));
        }
    }
    return track;
}

// More points never give a worse path, and the deviation reported is the largest distance of
// every track point as the curve's own search measures each one (the straightforward form of
// the fit's bounded scan).
TEST(TrackFit, MorePointsNeverGiveAWorsePathOnLongTracks)
{
    std::mt19937 random(26);
    const std::size_t sizes[] = {8, 21, 34, 50, 64};
    for (int family = 0; family < 4; ++family) {
        SCOPED_TRACE("family " + std::to_string(family));
        const std::vector<Vec3d> track = LongTrack(family, 6000, random);
        const double slack = kAgreement * Size(track);
        double previous = INFINITY;
        for (std::size_t points : sizes) {
            SCOPED_TRACE(std::to_string(points) + " points");
            FitOptions options;
            options.maxPoints = points;
            FitResult result;
            ASSERT_TRUE(FitTrack(track, options, result));
            EXPECT_LE(result.deviation, previous + slack);
            previous = std::min(previous, result.deviation);
            TrackCurve curve;
            ASSERT_TRUE(curve.Build(result.points, false));
            EXPECT_NEAR(result.deviation, CurveDistance(curve).Largest(track), slack);
            TrackCurve simplified;
            ASSERT_TRUE(simplified.Build(Pick(track, DouglasPeuckerKeep(track, points)), false));
            const double douglasPeucker = CurveDistance(simplified).Largest(track);
            EXPECT_NEAR(result.douglasPeucker, douglasPeucker, slack);
            if (family < 3 && points >= 21) { // the greedy path follows curves far better
                EXPECT_LT(result.deviation, 0.8 * douglasPeucker);
            }
        }
    }
}

// A tolerance is met against every point of a track far longer than the reference points; one
// that the best 30-point path meets is met with no more points.
TEST(TrackFit, ToleranceHoldsForEveryPointOfALongTrack)
{
    std::mt19937 random(9);
    for (int family = 0; family < 3; ++family) {
        SCOPED_TRACE("family " + std::to_string(family));
        const std::vector<Vec3d> track = LongTrack(family, 20000, random);
        FitOptions free;
        free.maxPoints = 30;
        FitResult thirty;
        ASSERT_TRUE(FitTrack(track, free, thirty));
        FitOptions options;
        options.tolerance = 1.0001 * thirty.deviation;
        FitResult result;
        ASSERT_TRUE(FitTrack(track, options, result));
        ASSERT_TRUE(result.met);
        TrackCurve curve;
        ASSERT_TRUE(curve.Build(result.points, false));
        const double largest = CurveDistance(curve).Largest(track);
        EXPECT_LE(largest, *options.tolerance);
        EXPECT_NEAR(result.deviation, largest, kAgreement * Size(track));
        EXPECT_LE(result.points.size(), 30u);
    }
}

// Progress runs forward from the start to exactly 1 at the end, with and without a tolerance.
TEST(TrackFit, ReportsProgressForwardToTheEnd)
{
    std::mt19937 random(4);
    const std::vector<Vec3d> track = LongTrack(1, 3000, random);
    for (const bool tolerance : {false, true}) {
        SCOPED_TRACE(tolerance ? "tolerance" : "points");
        std::vector<double> reports;
        FitOptions options;
        options.maxPoints = 12;
        if (tolerance)
            options.tolerance = 1e6; // met by the first candidate
        options.progress = [&reports](double done) { reports.push_back(done); };
        FitResult result;
        ASSERT_TRUE(FitTrack(track, options, result));
        ASSERT_GE(reports.size(), 2u);
        EXPECT_GT(reports.front(), 0.0);
        EXPECT_LT(reports.front(), 0.5);
        EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
        EXPECT_EQ(reports.back(), 1.0);
    }
}

// A line through the same place twice, whose curves pass every point to rounding: the worst of
// them may then be a path point, and no point may be taken twice (each path point a later
// track point than the one before).
TEST(TrackFit, NeverTakesAPointTwice)
{
    const std::vector<Vec3d> track = {Sphere(kPlanetRadius, 6, 7), Sphere(kPlanetRadius, 1, 7),
                                      Sphere(kPlanetRadius, 4, 7), Sphere(kPlanetRadius, 6, 7),
                                      Sphere(kPlanetRadius, 0, 7)};
    for (const bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "closed" : "open");
        FitOptions options;
        options.closed = closed;
        options.maxPoints = 50;
        FitResult result;
        ASSERT_TRUE(FitTrack(track, options, result));
        std::size_t next = 0;
        for (const Vec3d& p : result.points) {
            while (next < track.size() && !(track[next] == p))
                ++next;
            ASSERT_LT(next, track.size());
            ++next;
        }
        EXPECT_LE(result.deviation, kAgreement * Size(track));
    }
}

// A straight track is met by its two ends; the fewest points are found below the greedy start.
TEST(TrackFit, StraightTrackNeedsOnlyItsEnds)
{
    std::vector<Vec3d> track;
    for (int i = 0; i <= 50; ++i)
        track.push_back(Vec3d(2.0 * i, 1.0 * i, 0.0));
    FitOptions options;
    options.tolerance = 1e-6;
    FitResult result;
    ASSERT_TRUE(FitTrack(track, options, result));
    EXPECT_TRUE(result.met);
    ASSERT_EQ(result.points.size(), 2u);
    EXPECT_EQ(result.points.front(), track.front());
    EXPECT_EQ(result.points.back(), track.back());
}

// An L of 21 points: the corner is the farthest from the chord, then the middles of the legs
// split it further; with 3 points only the ends and the corner stay.
TEST(DouglasPeucker, KeepsTheCornerFirst)
{
    std::vector<Vec3d> track;
    for (int i = 0; i <= 10; ++i)
        track.push_back(Vec3d(i, 0.0, 0.0));
    for (int i = 1; i <= 10; ++i)
        track.push_back(Vec3d(10.0, i, 0.1 * (i == 5)));
    EXPECT_EQ(DouglasPeuckerKeep(track, 3), (std::vector<std::size_t>{0, 10, 20}));
    EXPECT_EQ(DouglasPeuckerKeep(track, 4), (std::vector<std::size_t>{0, 10, 15, 20}));
    EXPECT_EQ(DouglasPeuckerKeep(track, 2), (std::vector<std::size_t>{0, 20}));
    EXPECT_EQ(DouglasPeuckerKeep(track, 100).size(), track.size());
}

// The straightforward form: every stretch scanned point by point for its farthest point from the
// chord (the first of equals), the stretch of the farthest one split next (the earlier on ties).
std::vector<std::size_t> PlainDouglasPeucker(const std::vector<Vec3d>& track, std::size_t count)
{
    struct Open
    {
        double distance;
        std::size_t first, last, farthest;
    };
    auto scan = [&track](std::size_t first, std::size_t last) {
        Open s{-1.0, first, last, first};
        for (std::size_t i = first + 1; i < last; ++i) {
            const Vec3d ab = track[last] - track[first];
            const Vec3d ap = track[i] - track[first];
            const double ll = ab.x * ab.x + ab.y * ab.y + ab.z * ab.z;
            const double u =
                ll > 0.0 ? std::clamp((ap.x * ab.x + ap.y * ab.y + ap.z * ab.z) / ll, 0.0, 1.0)
                         : 0.0;
            const Vec3d r = ap - ab * u;
            const double d = r.x * r.x + r.y * r.y + r.z * r.z;
            if (d > s.distance) {
                s.distance = d;
                s.farthest = i;
            }
        }
        return s;
    };
    std::vector<std::size_t> kept = {0, track.size() - 1};
    std::vector<Open> open = {scan(0, track.size() - 1)};
    while (kept.size() < count && !open.empty()) {
        std::size_t top = 0;
        for (std::size_t k = 1; k < open.size(); ++k)
            if (open[k].distance > open[top].distance ||
                (open[k].distance == open[top].distance && open[k].farthest < open[top].farthest))
                top = k;
        const Open s = open[top];
        open.erase(open.begin() + static_cast<std::ptrdiff_t>(top));
        if (s.last - s.first < 2)
            continue;
        kept.push_back(s.farthest);
        open.push_back(scan(s.first, s.farthest));
        open.push_back(scan(s.farthest, s.last));
    }
    std::sort(kept.begin(), kept.end());
    return kept;
}

// The ranking's search over boxes of the track picks the same points as a scan of every point,
// ties and collinear runs (the parallel passes) included.
TEST(DouglasPeucker, PicksWhatAScanOfEveryPointPicks)
{
    std::mt19937 random(31);
    for (int family = 0; family < 4; ++family) {
        SCOPED_TRACE("family " + std::to_string(family));
        const std::vector<Vec3d> track = LongTrack(family, 5000, random);
        EXPECT_EQ(DouglasPeuckerKeep(track, 300), PlainDouglasPeucker(track, 300));
    }
}

TEST(DropDuplicates, DropsRepeatsAndKeepsTheEnds)
{
    const Vec3d a(0, 0, 0);
    const Vec3d b(1, 0, 0);
    const Vec3d bJitter(1.0004, 0, 0);
    const Vec3d c(2, 0, 0);
    EXPECT_EQ(DropDuplicates({a, a, b, bJitter, b, c}, 1e-3), (std::vector<Vec3d>{a, b, c}));
    // The last point stands for the repeats before it.
    EXPECT_EQ(DropDuplicates({a, b, c, c + Vec3d(0, 5e-4, 0)}, 1e-3),
              (std::vector<Vec3d>{a, b, c + Vec3d(0, 5e-4, 0)}));
    EXPECT_EQ(DropDuplicates({a, a, a}, 1e-3), (std::vector<Vec3d>{a}));
    // A jittered repeat of the first point: the first one stays, as the start of the path.
    const Vec3d aJitter(0, 4e-4, 0);
    EXPECT_EQ(DropDuplicates({a, aJitter, b, c}, 1e-3), (std::vector<Vec3d>{a, b, c}));
    EXPECT_EQ(DropDuplicates({aJitter, a, b}, 1e-3), (std::vector<Vec3d>{aJitter, b}));
}

// Two stretches pass within 5 m of each other; the nearest one must be found from either side,
// and a point beyond the end measures to the end.
TEST(CurveDistance, FindsTheNearerOfTwoCloseStretches)
{
    const std::vector<Vec3d> hairpin = {Vec3d(0, 0, 0),      Vec3d(1000, 0, 0), Vec3d(2000, 0, 0),
                                        Vec3d(2050, 2.5, 0), Vec3d(2000, 5, 0), Vec3d(1000, 5, 0),
                                        Vec3d(0, 5, 0)};
    TrackCurve curve;
    ASSERT_TRUE(curve.Build(hairpin, false));
    const CurveDistance distance(curve);
    for (const Vec3d& p : {Vec3d(912.5, 1.0, 0.0), Vec3d(912.5, 4.0, 0.0), Vec3d(-30, 0, 0),
                           Vec3d(500, 2.5, 3.0), Vec3d(2100, 2.5, 0)}) {
        SCOPED_TRACE(std::to_string(p.x) + " " + std::to_string(p.y));
        EXPECT_NEAR(distance.Distance(p), BruteForceDeviation(curve.Curve(), {p}),
                    kAgreement * 2050.0);
    }
}

// Legs 0.5 m apart, closer than the scan's sample spacing (about 2 m): for a point of one leg the
// nearest sample may lie on the other leg, and the leg through the point must still be refined.
TEST(CurveDistance, PointsOnTheCurveAreAtDistanceZeroBesideACloseLeg)
{
    const std::vector<Vec3d> hairpin = {
        Vec3d(0, 0, 0),      Vec3d(1000, 0, 0),   Vec3d(2000, 0, 0), Vec3d(2010, 0.25, 0),
        Vec3d(2000, 0.5, 0), Vec3d(1000, 0.5, 0), Vec3d(0, 0.5, 0)};
    TrackCurve curve;
    ASSERT_TRUE(curve.Build(hairpin, false));
    const CurveDistance distance(curve);
    std::mt19937 random(5);
    std::uniform_real_distribution<double> parameter(0.0, 1.0);
    for (int q = 0; q < 200; ++q) {
        const double t = parameter(random);
        EXPECT_NEAR(distance.Distance(At(curve.Curve(), t)), 0.0, kAgreement * 2010.0) << t;
    }
}
// Positions anywhere around the curve, far ones included (the centre of the helix, the inside of
// the hairpin's turn), where the nearest chunk by its bounding sphere is not the one holding the
// nearest point and two stretches lie almost equally far.
TEST(CurveDistance, AgreesWithBruteForceAnywhereAroundTheCurve)
{
    std::mt19937 random(12);
    for (int family = 1; family < 4; ++family) {
        SCOPED_TRACE("family " + std::to_string(family));
        const std::vector<Vec3d> track = Track(family, random);
        TrackCurve curve;
        ASSERT_TRUE(curve.Build(Pick(track, DouglasPeuckerKeep(track, 12)), false));
        const CurveDistance distance(curve);
        const double size = Size(track);
        Vec3d low = track.front();
        Vec3d high = low;
        for (const Vec3d& p : track) {
            low = Vec3d(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
            high = Vec3d(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
        }
        std::uniform_real_distribution<double> unit(-0.25, 1.25);
        for (int q = 0; q < 20; ++q) {
            const Vec3d p(low.x + unit(random) * (high.x - low.x),
                          low.y + unit(random) * (high.y - low.y),
                          low.z + unit(random) * (high.z - low.z));
            EXPECT_NEAR(distance.Distance(p), BruteForceDeviation(curve.Curve(), {p}),
                        kAgreement * size);
        }
    }
}
} // namespace
