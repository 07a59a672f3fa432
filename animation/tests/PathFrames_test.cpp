// The moving frame on curves of the module's own geometry: orthonormal everywhere, the radial up
// in the plane of forward and the radial direction, the rotation-minimising frame against an
// independent fine-step integration and a helix's known twist, no flip on a vertical climb, a
// loop closed at its seam, and no roll at planet scale.

#include "PathFrames.h"
#include "SP_NurbsCurve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kOrthonormal = 1e-12; // dot products and lengths of the frame's axes
constexpr double kPlanetRadius = 6371000.0;
// Radians: the double-reflection frame and the fine-step transport below differ by the second-
// order error of the latter, a few 1e-9 on these curves; a wrong reflection is off by 1e-3 and
// more.
constexpr double kMethodsAgree = 1e-8;
// Relative: the limited up is turned once per table step; a frame evaluated between two steps
// sees the next step's share of the limit early, at most one step of 8192 in a frame of 300.
constexpr double kLimitSlack = 0.05;

// The interpolating curve of the module through the given points, asked as the host asks it:
// point and derivative at a distance along the path.
class CurvePath : public PathSampler
{
public:
    CurvePath(const std::vector<Vec3d>& points, bool closed)
        : m_curve(std::make_unique<SP_NurbsCurve>(3, static_cast<unsigned>(points.size()), closed)),
          m_closed(closed)
    {
        for (std::size_t i = 0; i < points.size(); ++i)
            m_curve->SetPoint(static_cast<int>(i), points[i]);
        m_curve->Rebuild();
        m_length = m_curve->TotalLength();
    }
    double Length() const override { return m_length; }
    bool Closed() const override { return m_closed; }
    void Sample(double s, Vec3d& point, Vec3d& tangent) const override
    {
        Vec3d bend;
        m_curve->ParameterAtLength(s, point, tangent, bend);
    }

private:
    std::unique_ptr<SP_NurbsCurve> m_curve;
    bool m_closed;
    double m_length = 0.0;
};

Vec3d Unit(const Vec3d& v)
{
    return v / v.Length();
}

// Radius 100, rising 30 per turn, a point every 30 degrees.
std::vector<Vec3d> HelixPoints(int count)
{
    std::vector<Vec3d> points;
    for (int i = 0; i < count; ++i) {
        const double a = i * kPi / 6.0;
        points.emplace_back(100.0 * std::cos(a), 100.0 * std::sin(a), 30.0 * a / (2.0 * kPi));
    }
    return points;
}

// A 500 km great-circle arc at the planet's radius, heights within +-50.
std::vector<Vec3d> PlanetArc(int count, std::mt19937& random)
{
    std::uniform_real_distribution<double> height(-50.0, 50.0);
    std::vector<Vec3d> points;
    const double span = 500000.0 / kPlanetRadius; // radians
    for (int i = 0; i < count; ++i) {
        const double a = span * i / (count - 1);
        const double r = kPlanetRadius + height(random);
        points.emplace_back(r * std::cos(a) * 0.8, r * std::sin(a), r * std::cos(a) * 0.6);
    }
    return points;
}

std::vector<Vec3d> RandomPoints(int count, std::mt19937& random)
{
    std::uniform_real_distribution<double> step(-1.0, 1.0);
    std::vector<Vec3d> points;
    Vec3d p(0.0, 0.0, 0.0);
    for (int i = 0; i < count; ++i) {
        points.push_back(p);
        p += Vec3d(10.0 + 5.0 * step(random), 20.0 * step(random), 20.0 * step(random));
    }
    return points;
}

// Level, then straight up for a stretch, then level again, high above a planet centre at the
// origin: forward passes through the radial direction and back.
std::vector<Vec3d> VerticalClimb()
{
    const double base = 1000.0;
    return {Vec3d(-300.0, 0.0, base),        Vec3d(-200.0, 0.0, base),
            Vec3d(-100.0, 0.0, base + 5.0),  Vec3d(-2.0, 0.0, base + 100.0),
            Vec3d(0.0, 0.0, base + 200.0),   Vec3d(0.0, 0.0, base + 300.0),
            Vec3d(0.0, 0.0, base + 400.0),   Vec3d(2.0, 0.0, base + 500.0),
            Vec3d(100.0, 0.0, base + 595.0), Vec3d(200.0, 0.0, base + 600.0),
            Vec3d(300.0, 0.0, base + 600.0)};
}

void ExpectOrthonormal(const Frame& f)
{
    EXPECT_NEAR(f.forward.Length(), 1.0, kOrthonormal);
    EXPECT_NEAR(f.up.Length(), 1.0, kOrthonormal);
    EXPECT_NEAR(f.right.Length(), 1.0, kOrthonormal);
    EXPECT_NEAR(f.forward.Dot(f.up), 0.0, kOrthonormal);
    EXPECT_NEAR(f.forward.Dot(f.right), 0.0, kOrthonormal);
    EXPECT_NEAR(f.up.Dot(f.right), 0.0, kOrthonormal);
    EXPECT_NEAR((f.forward.Cross(f.up) - f.right).Length(), 0.0, kOrthonormal);
}

// The angle (radians) from a to b about the unit axis, both orthogonal to it.
double AngleAbout(const Vec3d& a, const Vec3d& b, const Vec3d& axis)
{
    return std::atan2(a.Cross(b).Dot(axis), a.Dot(b));
}

TEST(PathFrames, OrthonormalOnEveryFamilyAndOption)
{
    std::mt19937 random(17);
    std::vector<std::unique_ptr<CurvePath>> paths;
    paths.push_back(std::make_unique<CurvePath>(HelixPoints(25), false));
    paths.push_back(std::make_unique<CurvePath>(PlanetArc(16, random), false));
    paths.push_back(std::make_unique<CurvePath>(RandomPoints(12, random), false));
    paths.push_back(std::make_unique<CurvePath>(RandomPoints(9, random), true));
    paths.push_back(std::make_unique<CurvePath>(VerticalClimb(), false));
    std::uniform_real_distribution<double> share(0.0, 1.0);
    for (std::size_t p = 0; p < paths.size(); ++p) {
        for (int variant = 0; variant < 8; ++variant) {
            SCOPED_TRACE(testing::Message() << "path " << p << " variant " << variant);
            FrameOptions options;
            options.up = variant % 2 == 0 ? UpMode::Radial : UpMode::RotationMinimising;
            options.bank = (variant / 2) % 2 == 1;
            options.lookAhead = variant >= 4 ? 0.05 * paths[p]->Length() : 0.0;
            const PathFrames frames(*paths[p], options);
            for (int i = 0; i < 200; ++i) {
                const double s = share(random) * paths[p]->Length();
                ExpectOrthonormal(frames.At(s, i % 3 == 0 ? -1 : 1, 200.0));
            }
            ExpectOrthonormal(frames.At(0.0, 1, 0.0));
            ExpectOrthonormal(frames.At(paths[p]->Length(), -1, 0.0));
        }
    }
}

// A quarter circle of radius 100 from level flight into a climb straight up the z axis above the
// planet centre: there forward is exactly the radial direction, which gives no radial up at all.
// The up carried out of the turn (pointing back, -x) must stay; the fallback axis would be +x.
class ClimbToVertical : public PathSampler
{
public:
    double Length() const override { return kTurn + 100.0; }
    bool Closed() const override { return false; }
    void Sample(double s, Vec3d& point, Vec3d& tangent) const override
    {
        if (s < kTurn) {
            const double a = s / 100.0;
            point = Vec3d(100.0 * std::sin(a) - 100.0, 0.0, 1100.0 - 100.0 * std::cos(a));
            tangent = Vec3d(std::cos(a), 0.0, std::sin(a));
        } else {
            point = Vec3d(0.0, 0.0, 1100.0 + (s - kTurn));
            tangent = Vec3d(0.0, 0.0, 1.0);
        }
    }

private:
    static constexpr double kTurn = 50.0 * kPi;
};

TEST(PathFrames, ExactlyVerticalFlightKeepsTheUpItHad)
{
    const ClimbToVertical path;
    const PathFrames frames(path, FrameOptions());
    for (double s : {0.0, 160.0, 200.0, path.Length()}) {
        SCOPED_TRACE(s);
        const Frame f = frames.At(s, 1, 0.0);
        ExpectOrthonormal(f);
        if (s > 160.0) {
            EXPECT_LT((f.up - Vec3d(-1.0, 0.0, 0.0)).Length(), 1e-9);
        }
    }
}

TEST(PathFrames, RadialUpLiesInThePlaneOfForwardAndTheRadialDirection)
{
    std::mt19937 random(3);
    for (const CurvePath& path :
         {CurvePath(HelixPoints(13), false), CurvePath(PlanetArc(8, random), false),
          CurvePath(RandomPoints(10, random), false)}) {
        for (double lookAhead : {0.0, 0.1 * path.Length()}) {
            FrameOptions options;
            options.planetCentre = Vec3d(20.0, -30.0, -5000.0);
            options.lookAhead = lookAhead; // forward then points ahead: the plane is that forward's
            const PathFrames frames(path, options);
            for (int i = 0; i <= 500; ++i) {
                const Frame f = frames.At(path.Length() * i / 500, i % 2 == 0 ? 1 : -1, 0.0);
                const Vec3d radial = Unit(f.position - options.planetCentre);
                const Vec3d normal = Unit(f.forward.Cross(radial));
                EXPECT_NEAR(f.up.Dot(normal), 0.0, kOrthonormal);
                EXPECT_GT(f.up.Dot(radial), 0.0); // away from the centre, not towards it
            }
        }
    }
}

// The rotation-minimising frame integrated independently: at steps of 1/200000 of the length
// the up is turned by the smallest rotation from one unit tangent to the next (transport along
// the chords of the tangents' path on the unit sphere, second order in the step), starting from
// the frame's own start.
TEST(PathFrames, RotationMinimisingAgreesWithFineStepIntegration)
{
    std::mt19937 random(11);
    for (const CurvePath& path :
         {CurvePath(RandomPoints(12, random), false), CurvePath(HelixPoints(20), false)}) {
        FrameOptions options;
        options.up = UpMode::RotationMinimising;
        options.startUp = Vec3d(0.3, 0.2, 1.0);
        const PathFrames frames(path, options);
        Frame reference = frames.At(0.0, 1, 0.0);
        Vec3d up = reference.up;
        Vec3d previous = reference.forward;
        constexpr int kSteps = 200000;
        constexpr int kCompareEvery = 10000;
        for (int i = 1; i <= kSteps; ++i) {
            const double s = path.Length() * i / kSteps;
            Vec3d point, tangent;
            path.Sample(s, point, tangent);
            tangent = Unit(tangent);
            const Vec3d w = previous.Cross(tangent);
            const double c = previous.Dot(tangent);
            up = up * c + w.Cross(up) + w * (w.Dot(up) / (1.0 + c));
            up = Unit(up - tangent * up.Dot(tangent));
            previous = tangent;
            if (i % kCompareEvery == 0) {
                const Frame f = frames.At(s, 1, 0.0);
                EXPECT_LT(std::fabs(AngleAbout(up, f.up, f.forward)), kMethodsAgree) << "s = " << s;
            }
        }
    }
}

// A helix of radius r rising b per radian has torsion b / (r^2 + b^2); the rotation-minimising
// frame turns against the helix's normal (towards the axis) at that rate per unit length.
TEST(PathFrames, RotationMinimisingFollowsTheHelixTwist)
{
    const CurvePath path(HelixPoints(49), false); // four turns
    FrameOptions options;
    options.up = UpMode::RotationMinimising;
    const PathFrames frames(path, options);
    const double r = 100.0;
    const double b = 30.0 / (2.0 * kPi);
    const double torsion = b / (r * r + b * b);
    // The middle two turns, away from the curve's ends, sampled densely so the angle is unwound.
    const double start = 0.25 * path.Length();
    const double end = 0.75 * path.Length();
    constexpr int kSamples = 2000;
    double total = 0.0;
    Vec3d previous;
    for (int i = 0; i <= kSamples; ++i) {
        const double s = start + (end - start) * i / kSamples;
        const Frame f = frames.At(s, 1, 0.0);
        const Vec3d towardsAxis = Vec3d(-f.position.x, -f.position.y, 0.0);
        const Vec3d normal = Unit(towardsAxis - f.forward * towardsAxis.Dot(f.forward));
        const Vec3d relative(f.up.Dot(normal), f.up.Dot(f.forward.Cross(normal)), 0.0);
        if (i > 0)
            total += std::atan2(previous.Cross(relative).z, previous.Dot(relative));
        previous = relative;
    }
    EXPECT_NEAR(std::fabs(total) / (end - start), torsion, 0.01 * torsion);
}

// No jump between neighbouring frames while forward turns through the radial direction and back:
// the largest turn of up between steps of 1/4000 of the length stays small in both modes.
TEST(PathFrames, NoFlipOnAVerticalClimb)
{
    const CurvePath path(VerticalClimb(), false);
    for (UpMode mode : {UpMode::Radial, UpMode::RotationMinimising}) {
        SCOPED_TRACE(mode == UpMode::Radial ? "radial" : "rmf");
        FrameOptions options;
        options.up = mode;
        options.startUp = Vec3d(0.0, 0.0, 1.0);
        const PathFrames frames(path, options);
        Frame previous = frames.At(0.0, 1, 0.0);
        double largest = 0.0;
        constexpr int kSteps = 4000;
        for (int i = 1; i <= kSteps; ++i) {
            const Frame f = frames.At(path.Length() * i / kSteps, 1, 0.0);
            largest = std::max(largest, std::acos(std::clamp(f.up.Dot(previous.up), -1.0, 1.0)));
            previous = f;
        }
        EXPECT_LT(largest, 0.02); // radians; the tightest bend turns forward about 0.005 a step
        EXPECT_GT(previous.up.z, 0.99); // level again and the right way up
    }
}

// An exact closed loop, a wave of radius 100 + 30 cos 3a around the z axis rising and falling
// as z = 40 sin 3a: the frame carried once around it comes back turned by about 0.7 radians.
// Distances are mapped to a by a dense table of the
// integrated speed (trapezoids of 1/200000 of a turn), points and derivatives are exact.
class WavyLoop : public PathSampler
{
public:
    WavyLoop()
    {
        m_lengths.push_back(0.0);
        for (int i = 1; i <= kTable; ++i)
            m_lengths.push_back(m_lengths.back() + 0.5 * (Speed(Angle(i - 1)) + Speed(Angle(i))) *
                                                       (2.0 * kPi / kTable));
    }
    double Length() const override { return m_lengths.back(); }
    bool Closed() const override { return true; }
    void Sample(double s, Vec3d& point, Vec3d& tangent) const override
    {
        const auto it = std::lower_bound(m_lengths.begin(), m_lengths.end(), s);
        const std::size_t i = std::clamp<std::size_t>(it - m_lengths.begin(), 1, kTable);
        const double share = (s - m_lengths[i - 1]) / (m_lengths[i] - m_lengths[i - 1]);
        const double a = Angle(static_cast<int>(i) - 1) + share * (2.0 * kPi / kTable);
        const double r = 100.0 + 30.0 * std::cos(3.0 * a);
        point = Vec3d(r * std::cos(a), r * std::sin(a), 40.0 * std::sin(3.0 * a));
        tangent = Derivative(a);
    }

private:
    static constexpr int kTable = 200000;
    static double Angle(int i) { return 2.0 * kPi * i / kTable; }
    static Vec3d Derivative(double a)
    {
        const double r = 100.0 + 30.0 * std::cos(3.0 * a);
        const double dr = -90.0 * std::sin(3.0 * a);
        return Vec3d(dr * std::cos(a) - r * std::sin(a), dr * std::sin(a) + r * std::cos(a),
                     120.0 * std::cos(3.0 * a));
    }
    static double Speed(double a) { return Derivative(a).Length(); }
    std::vector<double> m_lengths;
};

// Spread over the lap, the twist leaves the frame at the end equal to the frame at the start, and
// across the seam the up turns no faster than anywhere else on the loop.
TEST(PathFrames, ClosedLoopIsContinuousAcrossTheSeam)
{
    const WavyLoop path;
    FrameOptions options;
    options.up = UpMode::RotationMinimising;
    const PathFrames frames(path, options);
    const double length = path.Length();
    EXPECT_LT((frames.At(0.0, 1, 0.0).up - frames.At(length, 1, 0.0).up).Length(), 1e-9);
    const double step = 1e-4 * length;
    double fastest = 0.0;
    for (int i = 1; i < 100; ++i) {
        const double s = length * i / 100;
        fastest = std::max(
            fastest, (frames.At(s + step, 1, 0.0).up - frames.At(s - step, 1, 0.0).up).Length());
    }
    const double seam = (frames.At(step, 1, 0.0).up - frames.At(length - step, 1, 0.0).up).Length();
    EXPECT_LT(seam, 1.1 * fastest);
}

// A loop over the top, far above the planet centre: at the top forward is level again but the
// flight is upside down, and the radial up must not snap back the right way up on the way.
TEST(PathFrames, RadialUpStaysContinuousOverTheTopOfALoop)
{
    std::vector<Vec3d> points;
    const double height = 10000.0;
    points.emplace_back(-400.0, 0.0, height - 100.0);
    points.emplace_back(-200.0, 0.0, height - 100.0);
    for (int i = 0; i <= 8; ++i) {
        const double a = -0.5 * kPi + 2.0 * kPi * i / 10; // up to 3/4 of a vertical circle
        points.emplace_back(100.0 * std::cos(a), 0.0, height + 100.0 * std::sin(a));
    }
    const CurvePath path(points, false);
    const PathFrames frames(path, FrameOptions());
    Frame previous = frames.At(0.0, 1, 0.0);
    double largest = 0.0;
    double lowest = 1.0;
    constexpr int kSteps = 4000;
    for (int i = 1; i <= kSteps; ++i) {
        const Frame f = frames.At(path.Length() * i / kSteps, 1, 0.0);
        largest = std::max(largest, std::acos(std::clamp(f.up.Dot(previous.up), -1.0, 1.0)));
        lowest = std::min(lowest, f.up.z);
        previous = f;
    }
    EXPECT_LT(largest, 0.02); // radians between neighbouring frames
    EXPECT_LT(lowest, -0.99); // it did fly upside down over the top
}

TEST(PathFrames, PlanetScaleFlightDoesNotRoll)
{
    std::mt19937 random(500);
    const CurvePath path(PlanetArc(32, random), false);
    const PathFrames frames(path, FrameOptions());
    for (int i = 0; i <= 10000; ++i) {
        const Frame f = frames.At(path.Length() * i / 10000, 1, 0.0);
        const Vec3d radial = Unit(f.position);
        EXPECT_LT(std::fabs(std::asin(f.right.Dot(radial))), 1e-9);
    }
}

// A level circle of radius 200 flown at 40 per second: a coordinated turn banks by
// atan(v^2 / (r g)) towards the centre. The curve through 48 points of the circle keeps its
// curvature within a few 1e-3 of 1/200, which moves the bank by half that share.
TEST(PathFrames, BankTiltsIntoTheTurn)
{
    std::vector<Vec3d> points;
    for (int i = 0; i < 48; ++i) {
        const double a = 2.0 * kPi * i / 48;
        points.emplace_back(200.0 * std::cos(a), 200.0 * std::sin(a), 0.0);
    }
    const CurvePath path(points, true);
    FrameOptions options;
    options.planetCentre = Vec3d(0.0, 0.0, -1e6);
    options.bank = true;
    const PathFrames frames(path, options);
    const double expected = std::atan(40.0 * 40.0 / (200.0 * 9.81));
    for (int i = 0; i < 12; ++i) {
        const Frame f = frames.At(path.Length() * (i + 0.5) / 12, 1, 40.0);
        const Vec3d towardsCentre = Unit(Vec3d(-f.position.x, -f.position.y, 0.0));
        EXPECT_NEAR(std::asin(f.up.Dot(towardsCentre)), expected, 2e-3);
        // At 200 per second the turn would need 87 degrees; the bank stops at 60 from the
        // radial up, towards the centre.
        const Frame fast = frames.At(path.Length() * (i + 0.5) / 12, 1, 200.0);
        const Vec3d radial = fast.position - options.planetCentre;
        const Vec3d level = Unit(radial - fast.forward * radial.Dot(fast.forward));
        EXPECT_NEAR(std::acos(fast.up.Dot(level)), kPi / 3.0, 1e-9);
        EXPECT_GT(fast.up.Dot(towardsCentre), 0.0);
        // Flying the other way round the same circle banks towards the same centre.
        const Frame back = frames.At(path.Length() * (i + 0.5) / 12, -1, 40.0);
        EXPECT_NEAR(std::asin(back.up.Dot(towardsCentre)), expected, 2e-3);
    }
}

TEST(PathFrames, LookAheadPointsAtThePathAhead)
{
    std::mt19937 random(5);
    const CurvePath path(RandomPoints(8, random), false);
    FrameOptions options;
    options.lookAhead = 25.0;
    const PathFrames frames(path, options);
    for (double s : {10.0, 0.5 * path.Length()}) {
        Vec3d ahead, tangent;
        path.Sample(s + 25.0, ahead, tangent);
        const Frame f = frames.At(s, 1, 0.0);
        EXPECT_LT((f.forward - Unit(ahead - f.position)).Length(), 1e-12);
        Vec3d behind;
        path.Sample(s - 25.0 < 0.0 ? 0.0 : s - 25.0, behind, tangent);
        const Frame back = frames.At(s, -1, 0.0);
        if (s > 25.0) { // flying back looks back
            EXPECT_LT((back.forward - Unit(behind - back.position)).Length(), 1e-12);
        }
    }
}

// On a closed path the point ahead lies past the seam, at the start of the next lap.
TEST(PathFrames, LookAheadWrapsAroundAClosedPath)
{
    const WavyLoop path;
    FrameOptions options;
    options.up = UpMode::RotationMinimising;
    options.lookAhead = 0.1 * path.Length();
    const PathFrames frames(path, options);
    const double s = 0.95 * path.Length();
    Vec3d ahead, tangent;
    path.Sample(0.05 * path.Length(), ahead, tangent);
    const Frame f = frames.At(s, 1, 0.0);
    EXPECT_LT((f.forward - Unit(ahead - f.position)).Length(), 1e-9);
}

// At the end of an open arc of constant curvature the bank is the one along the arc.
TEST(PathFrames, BankHoldsToTheEndsOfAnOpenArc)
{
    std::vector<Vec3d> points;
    for (int i = 0; i < 13; ++i) {
        const double a = kPi * i / 12;
        points.emplace_back(200.0 * std::cos(a), 200.0 * std::sin(a), 0.0);
    }
    const CurvePath path(points, false);
    FrameOptions options;
    options.planetCentre = Vec3d(0.0, 0.0, -1e6);
    options.bank = true;
    const PathFrames frames(path, options);
    const double middle = std::asin(frames.At(0.5 * path.Length(), 1, 40.0).right.z);
    for (double s : {0.0, path.Length()}) {
        SCOPED_TRACE(s);
        EXPECT_NEAR(std::asin(frames.At(s, 1, 40.0).right.z), middle, 0.05 * std::fabs(middle));
    }
}

// The quaternion rotates the camera's -z onto forward and +y onto up; random frames reach all
// four branches of the conversion.
// The angle (radians) of the rotation taking frame a onto frame b: from the trace of the
// relative rotation, whose columns are b's axes written in a's.
double FrameTurn(const Frame& a, const Frame& b)
{
    const double trace = a.forward.Dot(b.forward) + a.up.Dot(b.up) + a.right.Dot(b.right);
    return std::acos(std::clamp(0.5 * (trace - 1.0), -1.0, 1.0));
}

double Smooth(double x)
{
    const double c = std::clamp(x, 0.0, 1.0);
    return c * c * (3.0 - 2.0 * c);
}

// On the planet's surface at latitude and longitude 0 (up +x, east +y, north +z), 1 km up: level
// eastwards, a pull-up to 89 degrees, the heading turned to north at that pitch, a levelling off
// and level northwards, 16 km in all. The direction's pitch and heading are smooth in the
// distance, integrated in 1 m steps; every kilometre is a point of the path. The radial up swings
// round the nearly vertical forward during the turn.
std::vector<Vec3d> ClimbTurningNorth()
{
    const double degree = kPi / 180.0;
    std::vector<Vec3d> points;
    Vec3d local(1000.0, 0.0, 0.0); // (up, east, north)
    for (int metre = 0; metre <= 16000; ++metre) {
        if (metre % 1000 == 0)
            points.emplace_back(kPlanetRadius + local.x, local.y, local.z);
        const double s = metre + 0.5;
        const double pitch =
            89.0 * degree * (Smooth((s - 3000.0) / 4000.0) - Smooth((s - 9000.0) / 4000.0));
        const double heading = 90.0 * degree * (1.0 - Smooth((s - 7000.0) / 2000.0));
        local += Vec3d(std::sin(pitch), std::cos(pitch) * std::sin(heading),
                       std::cos(pitch) * std::cos(heading));
    }
    return points;
}

// A steady camera: over 300 frames of the climb the default up turns the view at most by the
// flight direction's own turn plus the twist limit, under 3 degrees a frame.
TEST(PathFrames, RadialUpTurnsTheViewNoFasterThanThePathPlusTheLimit)
{
    const CurvePath path(ClimbTurningNorth(), false);
    constexpr int kFrames = 300;
    const double step = path.Length() / kFrames; // one frame of a 300-frame flight
    const double perFrame = 1.0 * kPi / 180.0;   // the twist the limit allows in a frame
    FrameOptions options;
    options.maxTwistRate = perFrame / step;
    const PathFrames frames(path, options);
    Frame previous = frames.At(0.0, 1, 0.0);
    double largest = 0.0;
    for (int k = 1; k <= kFrames; ++k) {
        SCOPED_TRACE(k);
        const Frame f = frames.At(step * k, 1, 0.0);
        ExpectOrthonormal(f);
        const double turn = FrameTurn(previous, f);
        const double pathTurn = std::acos(std::clamp(f.forward.Dot(previous.forward), -1.0, 1.0));
        EXPECT_LE(turn, pathTurn + perFrame * (1.0 + kLimitSlack));
        largest = std::max(largest, turn);
        previous = f;
    }
    EXPECT_LT(largest, 3.0 * kPi / 180.0);
    // Levelled off northwards: the limited up has caught up with the radial up.
    EXPECT_GT(previous.forward.z, 0.99);
    EXPECT_GT(previous.up.x, 0.99);
}

TEST(CameraQuaternion, RotatesTheCameraAxesOntoTheFrame)
{
    std::mt19937 random(8);
    std::normal_distribution<double> n(0.0, 1.0);
    for (int i = 0; i < 400; ++i) {
        Frame f;
        f.forward = Unit(Vec3d(n(random), n(random), n(random)));
        const Vec3d u(n(random), n(random), n(random));
        f.up = Unit(u - f.forward * u.Dot(f.forward));
        f.right = f.forward.Cross(f.up);
        const Quaternion q = CameraQuaternion(f);
        EXPECT_NEAR(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z, 1.0, kOrthonormal);
        EXPECT_GE(q.w, 0.0);
        // v' = v + 2w (q x v) + 2 q x (q x v), q the vector part.
        const Vec3d axis(q.x, q.y, q.z);
        auto rotate = [&](const Vec3d& v) {
            const Vec3d c = axis.Cross(v);
            return v + c * (2.0 * q.w) + axis.Cross(c) * 2.0;
        };
        EXPECT_LT((rotate(Vec3d(0.0, 0.0, -1.0)) - f.forward).Length(), 1e-12);
        EXPECT_LT((rotate(Vec3d(0.0, 1.0, 0.0)) - f.up).Length(), 1e-12);
        EXPECT_LT((rotate(Vec3d(1.0, 0.0, 0.0)) - f.right).Length(), 1e-12);
    }
}
} // namespace
