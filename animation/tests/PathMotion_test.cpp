// The timing of a flight: constant speed, easing that keeps the distance and the time, laps on a
// closed path and the turns of a ping-pong.

#include "PathMotion.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
constexpr double kRelative = 1e-9; // of the distances compared; far above rounding
constexpr double kRounding = 1e-12;

MotionOptions Options(double length, double duration, double speed)
{
    MotionOptions o;
    o.length = length;
    o.duration = duration;
    o.speed = speed;
    return o;
}

TEST(PathMotion, ConstantSpeedSpacesFramesEvenly)
{
    const double fps = 30.0;
    const PathMotion motion(Options(1234.5, 4.0, 1234.5 / 4.0));
    double previous = 0.0;
    for (int k = 1; k <= 120; ++k) {
        const MotionState state = motion.At(k / fps);
        EXPECT_NEAR(state.s - previous, 1234.5 / 4.0 / fps, kRelative * 1234.5) << k;
        EXPECT_DOUBLE_EQ(state.speed, 1234.5 / 4.0);
        previous = state.s;
    }
    EXPECT_NEAR(motion.At(4.0).s, 1234.5, kRelative * 1234.5);
}

struct EaseCase
{
    double easeIn;
    double easeOut;
};

class Easing : public ::testing::TestWithParam<EaseCase>
{
};

// The speed integrated by Simpson's rule on a fine grid must give the distance the motion
// reports (an independent computation of the same profile), the flight must end at the same
// distance as without easing, and the speed must be 0 at an eased end.
TEST_P(Easing, KeepsDistanceAndTimeAndRestsAtEasedEnds)
{
    const EaseCase c = GetParam();
    MotionOptions o = Options(500.0, 10.0, 50.0);
    o.easeIn = c.easeIn;
    o.easeOut = c.easeOut;
    const PathMotion motion(o);
    EXPECT_NEAR(motion.At(10.0).distance, 500.0, kRounding * 500.0);
    EXPECT_NEAR(motion.At(10.0).s, 500.0, kRounding * 500.0);
    if (c.easeIn > 0.0) {
        EXPECT_EQ(motion.At(0.0).speed, 0.0);
    }
    if (c.easeOut > 0.0) {
        EXPECT_NEAR(motion.At(10.0).speed, 0.0, kRounding);
    }
    EXPECT_GT(motion.CruiseSpeed(), 50.0 - kRounding);

    constexpr int kIntervals = 20000; // even, for Simpson's rule
    const double h = 10.0 / kIntervals;
    double integral = 0.0;
    double previousDistance = 0.0;
    for (int i = 0; i <= kIntervals; ++i) {
        const MotionState state = motion.At(h * i);
        const double weight = i == 0 || i == kIntervals ? 1.0 : (i % 2 == 1 ? 4.0 : 2.0);
        integral += weight * state.speed;
        EXPECT_GE(state.distance, previousDistance - kRounding);
        previousDistance = state.distance;
        if (i % 2000 == 0 && i > 0 && i < kIntervals) {
            // Up to an even point the sum so far is Simpson's with the last weight 1, not 2.
            EXPECT_NEAR((integral - state.speed) * h / 3.0, state.distance, kRelative * 500.0)
                << "t = " << h * i;
        }
    }
    EXPECT_NEAR(integral * h / 3.0, 500.0, kRelative * 500.0);
}

INSTANTIATE_TEST_SUITE_P(PathMotion, Easing,
                         ::testing::Values(EaseCase{0.0, 0.0}, EaseCase{2.5, 0.0},
                                           EaseCase{0.0, 2.5}, EaseCase{2.5, 2.5},
                                           EaseCase{5.0, 5.0}, EaseCase{1.0, 4.0}));

TEST(PathMotion, SpeedIsContinuousAtTheEndsOfTheRamps)
{
    MotionOptions o = Options(100.0, 8.0, 12.5);
    o.easeIn = 2.0;
    o.easeOut = 3.0;
    const PathMotion motion(o);
    const double dt = 1e-7;
    for (double joint : {2.0, 5.0}) {
        SCOPED_TRACE(joint);
        EXPECT_NEAR(motion.At(joint - dt).speed, motion.At(joint + dt).speed, 1e-6);
        EXPECT_NEAR(motion.At(joint - dt).speed, motion.CruiseSpeed(), 1e-6);
    }
}

struct PlaceCase
{
    bool closed;
    bool pingPong;
    double time; // seconds at speed 10 on a path of length 100
    double s;
    int direction;
};

class Placing : public ::testing::TestWithParam<PlaceCase>
{
};

TEST_P(Placing, PutsTheDistanceOnThePath)
{
    const PlaceCase c = GetParam();
    MotionOptions o = Options(100.0, 100.0, 10.0);
    o.closed = c.closed;
    o.pingPong = c.pingPong;
    const MotionState state = PathMotion(o).At(c.time);
    EXPECT_NEAR(state.s, c.s, kRounding * 100.0);
    EXPECT_EQ(state.direction, c.direction);
}

INSTANTIATE_TEST_SUITE_P(
    PathMotion, Placing,
    ::testing::Values(PlaceCase{false, false, 5.0, 50.0, 1}, // open: on until the end
                      PlaceCase{false, false, 10.0, 100.0, 1},
                      PlaceCase{false, false, 25.0, 100.0, 1}, // and there it stops
                      PlaceCase{true, false, 10.0, 100.0, 1},  // a lap ends at the length
                      PlaceCase{true, false, 12.5, 25.0, 1},   // and the next starts at 0
                      PlaceCase{true, false, 30.0, 100.0, 1},  // third lap's end
                      PlaceCase{true, false, 31.0, 10.0, 1},
                      PlaceCase{false, true, 10.0, 100.0, 1}, // the turn itself still goes forward
                      PlaceCase{false, true, 12.5, 75.0, -1}, // on the way back
                      PlaceCase{false, true, 20.0, 0.0, 1},   // back at the start
                      PlaceCase{false, true, 27.5, 75.0, 1},
                      PlaceCase{true, true, 15.0, 50.0, -1})); // ping-pong beats laps

TEST(PathMotion, OpenPathStopsAtItsEnd)
{
    const PathMotion motion(Options(100.0, 20.0, 10.0));
    EXPECT_EQ(motion.At(15.0).speed, 0.0);
    EXPECT_EQ(motion.At(9.0).speed, 10.0);
    EXPECT_EQ(motion.At(-1.0).s, 0.0); // times before the start are the start
}
} // namespace
