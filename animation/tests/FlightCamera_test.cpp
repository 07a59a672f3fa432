// The flight's camera: the globe angles against their own inverse and hand-made cases, the
// ground lift against its promises on seeded random dips, and the smoothing and the targeted
// views on curves of the module's geometry.

#include "FlightCamera.h"
#include "GlobeAngles.h"
#include "GroundLift.h"
#include "SP_NurbsCurve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = kPi / 180.0;
constexpr double kPlanetRadius = 6371000.0;
constexpr double kAngleRounding = 1e-9; // degrees, after a round trip through the frame
constexpr double kFrameRounding = 1e-12;

Vec3d Unit(const Vec3d& v)
{
    return v / v.Length();
}

// The module's interpolating curve through points, asked by distance as the host asks.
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
        ++samples;
        Vec3d bend;
        m_curve->ParameterAtLength(s, point, tangent, bend);
    }
    mutable long long samples = 0; // calls of Sample, the cost of a camera

private:
    std::unique_ptr<SP_NurbsCurve> m_curve;
    bool m_closed;
    double m_length = 0.0;
};

// Hand-made cameras at latitude 0, longitude 90 (up +y, east -x, north +z), 100 m up.
TEST(GlobeAngles, KnownViews)
{
    struct View
    {
        const char* name;
        Vec3d forward;
        Vec3d up;
        double heading, tilt, roll;
    };
    const View views[] = {
        {"level north", {0, 0, 1}, {0, 1, 0}, 0.0, 90.0, 0.0},
        {"level east", {-1, 0, 0}, {0, 1, 0}, 90.0, 90.0, 0.0},
        {"level west, rolled left", {1, 0, 0}, Unit({0, 1, -1}), 270.0, 90.0, 45.0},
        {"down, top north", {0, -1, 0}, {0, 0, 1}, 0.0, 0.0, 0.0},
        {"down, top south", {0, -1, 0}, {0, 0, -1}, 180.0, 0.0, 0.0},
        {"45 down towards south", Unit({0, -1, -1}), Unit({0, 1, -1}), 180.0, 45.0, 0.0},
    };
    for (const View& v : views) {
        SCOPED_TRACE(v.name);
        Frame f;
        f.position = Vec3d(0.0, kPlanetRadius + 100.0, 0.0);
        f.forward = v.forward;
        f.up = v.up;
        f.right = f.forward.Cross(f.up);
        const GlobeCamera c = GlobeAngles(f, kPlanetRadius);
        EXPECT_NEAR(c.latitude, 0.0, kAngleRounding);
        EXPECT_NEAR(c.longitude, 90.0, kAngleRounding);
        EXPECT_NEAR(c.height, 100.0, 1e-8);
        EXPECT_NEAR(c.heading, v.heading, kAngleRounding);
        EXPECT_NEAR(c.tilt, v.tilt, kAngleRounding);
        EXPECT_NEAR(c.roll, v.roll, kAngleRounding);
    }
}

TEST(GlobeAngles, RoundTripThroughTheFrame)
{
    std::mt19937 random(23);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int i = 0; i < 500; ++i) {
        GlobeCamera c;
        c.latitude = -89.0 + 178.0 * u(random);
        c.longitude = -179.0 + 358.0 * u(random);
        c.height = 1e5 * u(random);
        c.heading = 359.0 * u(random);
        c.tilt = 1.0 + 178.0 * u(random);
        c.roll = -179.0 + 358.0 * u(random);
        const Frame f = GlobeFrame(c, kPlanetRadius);
        EXPECT_NEAR(f.forward.Dot(f.up), 0.0, kFrameRounding);
        const GlobeCamera back = GlobeAngles(f, kPlanetRadius);
        EXPECT_NEAR(back.latitude, c.latitude, kAngleRounding);
        EXPECT_NEAR(back.longitude, c.longitude, kAngleRounding);
        EXPECT_NEAR(back.height, c.height, 1e-6);
        EXPECT_NEAR(back.heading, c.heading, 1e-7);
        EXPECT_NEAR(back.tilt, c.tilt, 1e-7);
        EXPECT_NEAR(back.roll, c.roll, 1e-7);
    }
}

// Dips of several shapes: single frames, wide troughs, noise, one at each end. The lift covers
// every deficit, never goes below 0, and its acceleration stays within the stated bound, checked
// by second differences.
TEST(GroundLift, CoversEveryDeficitWithBoundedAcceleration)
{
    constexpr double kAcceleration = 5.0; // scene units per second squared
    constexpr double kStep = 1.0 / 30.0;
    std::mt19937 random(5);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int row = 0; row < 40; ++row) {
        SCOPED_TRACE(row);
        const int n = 50 + static_cast<int>(600 * u(random));
        std::vector<double> deficit(static_cast<std::size_t>(n), -10.0);
        const int family = row % 4;
        for (int k = 0; k < n; ++k) {
            double& d = deficit[static_cast<std::size_t>(k)];
            if (family == 0 && u(random) < 0.01)
                d = 500.0 * u(random); // spikes
            if (family == 1)
                d = 300.0 * std::sin(kPi * k / n) - 100.0; // one wide trough
            if (family == 2)
                d = 20.0 * (u(random) - 0.5); // noise around the clearance
        }
        if (family == 3) {
            deficit.front() = 200.0; // at both ends
            deficit.back() = 50.0;
        }
        const std::vector<double> lift = GroundLift(deficit, kStep, kAcceleration);
        ASSERT_EQ(lift.size(), deficit.size());
        double largest = 0.0;
        for (std::size_t k = 0; k < lift.size(); ++k) {
            EXPECT_GE(lift[k], std::max(0.0, deficit[k])) << k;
            if (k >= 1 && k + 1 < lift.size())
                largest = std::max(largest, std::fabs(lift[k + 1] - 2.0 * lift[k] + lift[k - 1]) /
                                                (kStep * kStep));
        }
        EXPECT_LE(largest, kAcceleration) << "scene units per second squared";
    }
    EXPECT_EQ(GroundLift({-1.0, 0.0, -3.0}, kStep, kAcceleration), std::vector<double>(3, 0.0));
}
// The lift by its definition, computed the plain way: the parabolas' envelope by a scan of every
// pair of frames, the running maximum and the two running means by direct sums with the ends
// continued, each over the radii the rise time gives.
std::vector<double> PlainLift(const std::vector<double>& d, double step, double a)
{
    const int n = static_cast<int>(d.size());
    double deepest = 0.0;
    for (double v : d)
        deepest = std::max(deepest, v);
    if (!(deepest > 0.0))
        return std::vector<double>(d.size(), 0.0);
    const int half =
        std::max(1, static_cast<int>(std::ceil(0.5 * std::sqrt(2.0 * deepest / a) / step)));
    auto at = [n](const std::vector<double>& v, int i) {
        return v[static_cast<std::size_t>(std::clamp(i, 0, n - 1))];
    };
    std::vector<double> envelope(d.size(), 0.0), maximum(d.size()), once(d.size()), twice(d.size());
    for (int k = 0; k < n; ++k)
        for (int j = 0; j < n; ++j) {
            const double t = (k - j) * step;
            envelope[static_cast<std::size_t>(k)] =
                std::max(envelope[static_cast<std::size_t>(k)],
                         d[static_cast<std::size_t>(j)] - 0.5 * a * t * t);
        }
    for (int k = 0; k < n; ++k) {
        double m = 0.0;
        for (int i = std::max(0, k - 2 * half); i <= std::min(n - 1, k + 2 * half); ++i)
            m = std::max(m, envelope[static_cast<std::size_t>(i)]);
        maximum[static_cast<std::size_t>(k)] = m;
    }
    for (std::vector<double>* out : {&once, &twice}) {
        const std::vector<double>& in = out == &once ? maximum : once;
        for (int k = 0; k < n; ++k) {
            double sum = 0.0;
            for (int i = k - half; i <= k + half; ++i)
                sum += at(in, i);
            (*out)[static_cast<std::size_t>(k)] = sum / (2 * half + 1);
        }
    }
    return twice;
}

// The one-sweep envelope, the deque maximum and the prefix-sum means against the plain forms on
// seeded rows: sparse spikes, close spikes whose parabolas cross in every order, large values.
TEST(GroundLift, AgreesWithThePlainComputation)
{
    constexpr double kStep = 1.0 / 24.0;
    std::mt19937 random(41);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int row = 0; row < 30; ++row) {
        SCOPED_TRACE(row);
        const int n = 20 + static_cast<int>(300 * u(random));
        const double scale = row % 3 == 2 ? 1e5 : 50.0;
        const double share = row % 3 == 1 ? 0.3 : 0.03;
        std::vector<double> deficit(static_cast<std::size_t>(n));
        for (double& d : deficit)
            d = u(random) < share ? scale * u(random) : -scale * u(random);
        const double acceleration = 1.0 + 10.0 * u(random);
        const std::vector<double> lift = GroundLift(deficit, kStep, acceleration);
        const std::vector<double> plain = PlainLift(deficit, kStep, acceleration);
        for (std::size_t k = 0; k < lift.size(); ++k)
            EXPECT_NEAR(lift[k], std::max(plain[k], deficit[k]), 1e-9 * scale) << k;
    }
}
// A bent path 1 km up at latitude and longitude 0, flown in 10 s.
std::vector<Vec3d> BentPlanetPath()
{
    std::vector<Vec3d> points;
    for (int i = 0; i < 6; ++i)
        points.emplace_back(kPlanetRadius + 1000.0 + 30.0 * (i % 2), 400.0 * i,
                            150.0 * std::sin(1.3 * i));
    return points;
}

// The smoothed camera is a function of the time alone: asked in any order it gives the same
// poses bit for bit as asked in order, and asked in order it makes each orientation sample of
// the window once, so a smoothed flight costs less than twice an unsmoothed one (asking every
// sample afresh would cost 17 times).
TEST(FlightCamera, SmoothedPosesDependOnTheTimeAloneAndCostLittle)
{
    const CurvePath path(BentPlanetPath(), false);
    const PathFrames frames(path, FrameOptions());
    MotionOptions motion;
    motion.length = path.Length();
    motion.duration = 10.0;
    motion.speed = path.Length() / 10.0;
    const PathMotion timing(motion);
    CameraOptions smooth;
    smooth.smooth = 1.0;
    constexpr int kFrames = 300;

    const long long before = path.samples;
    const FlightCamera unsmoothed(frames, timing, 10.0, CameraOptions());
    for (int k = 0; k < kFrames; ++k)
        unsmoothed.At(k / 30.0);
    const long long plainCost = path.samples - before;

    const FlightCamera inOrder(frames, timing, 10.0, smooth);
    std::vector<CameraPose> poses;
    const long long start = path.samples;
    for (int k = 0; k < kFrames; ++k)
        poses.push_back(inOrder.At(k / 30.0));
    EXPECT_LT(path.samples - start, 2 * plainCost);

    const FlightCamera shuffled(frames, timing, 10.0, smooth);
    std::vector<int> order(kFrames);
    for (int k = 0; k < kFrames; ++k)
        order[static_cast<std::size_t>(k)] = k;
    std::shuffle(order.begin(), order.end(), std::mt19937(3));
    for (int k : order) {
        const CameraPose pose = shuffled.At(k / 30.0);
        const CameraPose& expected = poses[static_cast<std::size_t>(k)];
        EXPECT_EQ(pose.frame.forward.x, expected.frame.forward.x) << k;
        EXPECT_EQ(pose.frame.up.y, expected.frame.up.y) << k;
        EXPECT_EQ(pose.frame.position.z, expected.frame.position.z) << k;
    }
}
} // namespace
