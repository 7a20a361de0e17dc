/*
 * Pins the smoothing of touch points: OneEuro filters one number over time, and PointFilter runs
 * one such filter per axis. The speed estimate raises the cutoff, and the cutoff decides how far
 * the output moves towards the new value. Output, speed and time carry over to the next sample, so
 * the order of filter calls matters.
 */
#include "mapping/PointFilter.h"

#include <gtest/gtest.h>

#include <cmath>

#include "mapping/OneEuro.h"

namespace quorvia {
namespace {

TEST(OneEuroTest, SecondSampleFollowsTheDocumentedExample) {
    OneEuro f(5, 0.03);
    EXPECT_EQ(f.filter(0, 0), 0);
    double out = f.filter(10, 0.01);
    // The raw speed is 10 / 0.01 = 1000, smoothed with a 1 Hz cutoff to 59.12. At the resulting
    // cutoff of 6.774 the weight is 1 / (1 + 1 / (2 * pi * 6.774 * 0.01)) = 0.2985, so 10 becomes
    // 2.985.
    EXPECT_NEAR(f.dx, 1000.0 / (1.0 + 1.0 / (6.283185307179586 * 0.01)), 1e-9);
    EXPECT_NEAR(f.dx, 59.12, 0.01);
    const double cutoff = 5 + 0.03 * f.dx;
    EXPECT_NEAR(cutoff, 6.774, 0.001);
    EXPECT_NEAR(out, 2.985, 0.001);
    EXPECT_EQ(f.x, out);
    EXPECT_EQ(f.t, 0.01);
}

TEST(OneEuroTest, FirstSampleAfterResetPassesThroughExactly) {
    OneEuro f(5, 0.03);
    for (int i = 0; i < 20; ++i) f.filter(i * 37.5, i * 0.008);
    f.reset();
    EXPECT_FALSE(f.x);
    EXPECT_FALSE(f.t);
    EXPECT_EQ(f.dx, 0);
    EXPECT_EQ(f.minCutoff, 5);
    EXPECT_EQ(f.beta, 0.03);
    EXPECT_EQ(f.filter(1234.567, 99), 1234.567);
    EXPECT_EQ(f.dx, 0);
}

TEST(OneEuroTest, SameOrEarlierTimeStampCountsAsOneMillisecond) {
    OneEuro reference(5, 0.03);
    reference.filter(0, 0);
    const double expected = reference.filter(10, 0.001);
    for (double second : {5.0, 4.0}) {  // same time, going back
        OneEuro f(5, 0.03);
        f.filter(0, 5);
        double out = f.filter(10, second);
        EXPECT_TRUE(std::isfinite(out));
        EXPECT_DOUBLE_EQ(out, expected);
        // The stamp is stored as given, even when it goes back; the 1 ms replaces the time step
        // alone.
        EXPECT_EQ(f.t, second);
    }
}

TEST(OneEuroTest, RestingValueStaysPutAndFastMovesFollowCloserThanWithoutSpeedTerm) {
    OneEuro resting(5, 0.03);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(resting.filter(500, i * 0.008), 500);

    // A 2000 points/s swipe sampled at 125 Hz: the speed term raises the cutoff and cuts the lag.
    OneEuro adaptive(5, 0.03);
    // With beta 0 the cutoff stays at 5 Hz, where a steady 2000 points/s lags by about 64 points;
    // the adaptive filter ends about 5 behind.
    OneEuro fixed(5, 0);
    double lastAdaptive = 0, lastFixed = 0, value = 0;
    for (int i = 0; i < 50; ++i) {
        value = i * 16.0;
        lastAdaptive = adaptive.filter(value, i * 0.008);
        lastFixed = fixed.filter(value, i * 0.008);
    }
    EXPECT_LT(value - lastAdaptive, 0.5 * (value - lastFixed));
    EXPECT_GT(value - lastAdaptive, 0);
}

TEST(PointFilterTest, TakesItsSettingsFromTheRecord) {
    Config c;
    c.smoothingMinCutoff = 2;
    c.smoothingBeta = 0.5;
    c.smoothing = false;
    PointFilter f(c);
    EXPECT_EQ(f.fx.minCutoff, 2);
    EXPECT_EQ(f.fy.beta, 0.5);
    EXPECT_FALSE(f.enabled);
    PointFilter defaults;
    EXPECT_EQ(defaults.fx.minCutoff, 5);
    EXPECT_EQ(defaults.fy.beta, 0.03);
    EXPECT_TRUE(defaults.enabled);
}

TEST(PointFilterTest, FiltersEachAxisOnItsOwn) {
    PointFilter f;
    EXPECT_EQ(f.filter({0, 100}, 0), (Point{0, 100}));
    // x repeats the OneEuro example, while a y at rest must not pick up its movement.
    Point p = f.filter({10, 100}, 0.01);
    EXPECT_NEAR(p.x, 2.985, 0.001);
    EXPECT_EQ(p.y, 100);
}

TEST(PointFilterTest, DisabledPassesPointsThroughAndLeavesHistoryUntouched) {
    PointFilter f;
    f.filter({0, 0}, 0);
    f.filter({10, 20}, 0.01);
    const OneEuro fx = f.fx;
    const OneEuro fy = f.fy;
    f.enabled = false;
    EXPECT_EQ(f.filter({777.25, -3.5}, 0.02), (Point{777.25, -3.5}));
    EXPECT_EQ(f.fx.x, fx.x);
    EXPECT_EQ(f.fx.dx, fx.dx);
    EXPECT_EQ(f.fx.t, fx.t);
    EXPECT_EQ(f.fy.x, fy.x);
    EXPECT_EQ(f.fy.t, fy.t);
}

TEST(PointFilterTest, ResetForgetsBothAxes) {
    PointFilter f;
    f.filter({0, 0}, 0);
    f.filter({50, 60}, 0.01);
    f.reset();
    // Without the reset this point would be pulled back towards the earlier ones.
    EXPECT_EQ(f.filter({300, 400}, 0.02), (Point{300, 400}));
}

}  // namespace
}  // namespace quorvia
