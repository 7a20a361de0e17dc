// Calibration on virtual time with an in-memory window: the taps, the result, and every way a
// calibration ends.
#include "aids/Calibrator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "input/InputTestSupport.h"
#include "platform/sim/SimCalibrationSurface.h"
#include "platform/sim/VirtualScheduler.h"

namespace quorvia {
namespace {

using ::testing::ElementsAre;
using testing::LogRecorder;
using RawPoint = Calibrator::RawPoint;

class CalibratorTest : public ::testing::Test {
protected:
    void SetUp() override {
        calibrator.onDone = [this](std::optional<Config> config) { done.push_back(config); };
        before.displayName = "Panel";
        before.momentum = false;
        before.rawMinX = 7;  // an earlier calibration, replaced by this one
        before.invertY = true;
    }
    void start() { calibrator.start(Display{1, "Panel", false, {}, {1920, 0, 1920, 1080}}, before); }
    // One finger down for `frames` frames at (x, y), then lifted.
    void tap(double x, double y, int frames = 5) {
        for (int i = 0; i < frames; ++i) {
            const Contact c{3, static_cast<std::int64_t>(x), static_cast<std::int64_t>(y)};
            calibrator.handle(FrameView(&c, 1));
        }
        calibrator.handle({});
    }
    void tapAll(const std::array<RawPoint, 4>& taps) {
        for (const RawPoint& p : taps) tap(p.x, p.y);
    }

    LogRecorder log;
    VirtualScheduler clock{0};
    SimCalibrationSurface surface;
    Calibrator calibrator{clock, surface};
    Config before;
    std::vector<std::optional<Config>> done;
};

TEST_F(CalibratorTest, FourTapsGiveTheCalibrationAndKeepEveryOtherSetting) {
    start();
    EXPECT_EQ(surface.shownOn, (Rect{1920, 0, 1920, 1080}));
    EXPECT_EQ(surface.message, "Tap the centre of the orange target (1 of 4)\nPress Esc to cancel");
    tap(410, 380);
    EXPECT_EQ(surface.index, 1);
    EXPECT_EQ(surface.message, "Tap the centre of the orange target (2 of 4)\nPress Esc to cancel");
    tap(3690, 380);
    tap(3690, 3720);
    tap(410, 3720);

    ASSERT_EQ(done.size(), 1u);
    ASSERT_TRUE(done[0].has_value());
    Config expected = before;
    expected.swapXY = false;
    expected.invertX = false;
    expected.invertY = false;
    expected.rawMinX = 0;
    expected.rawMaxX = 4100;
    expected.rawMinY = -37.5;
    expected.rawMaxY = 4137.5;
    EXPECT_EQ(*done[0], expected);
    EXPECT_FALSE(calibrator.active());
    EXPECT_FALSE(surface.open);
    EXPECT_THAT(log.lines, ElementsAre("calibration started", "calibration done: swap=no x 0\u20264100 y -38\u20264138"));
}

TEST_F(CalibratorTest, MountingsGiveSwapAndReversedRangesNeverTheInvertFlags) {
    struct Row {
        const char* name;
        std::array<RawPoint, 4> taps;
        bool swap;
        double minX, maxX, minY, maxY;
    };
    const Row rows[] = {
        // Raw x falls to the right: the x range runs backwards.
        {"upside down", {{{3690, 3720}, {410, 3720}, {410, 380}, {3690, 380}}}, false, 4100, 0, 4137.5, -37.5},
        // Raw y grows to the right and raw x downwards: x bounds the rows, y the columns.
        {"swapped", {{{380, 410}, {380, 3690}, {3720, 3690}, {3720, 410}}}, true, -37.5, 4137.5, 0, 4100},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<Config> c = Calibrator::result(before, row.taps);
        ASSERT_TRUE(c.has_value());
        EXPECT_EQ(c->swapXY, row.swap);
        EXPECT_FALSE(c->invertX);
        EXPECT_FALSE(c->invertY);
        EXPECT_DOUBLE_EQ(c->rawMinX, row.minX);
        EXPECT_DOUBLE_EQ(c->rawMaxX, row.maxX);
        EXPECT_DOUBLE_EQ(c->rawMinY, row.minY);
        EXPECT_DOUBLE_EQ(c->rawMaxY, row.maxY);
    }
}

TEST_F(CalibratorTest, TapsTooCloseTogetherFailAndChangeNothing) {
    start();
    // Columns 400 apart: a span of exactly 500.
    tapAll({{{1000, 380}, {1400, 380}, {1400, 3720}, {1000, 3720}}});
    ASSERT_EQ(done.size(), 1u);
    EXPECT_FALSE(done[0].has_value());
    EXPECT_EQ(log.lines.back(), "calibration failed: the taps were too close together; try again");
    EXPECT_FALSE(surface.open);
}

TEST_F(CalibratorTest, ShortTapsAndTwoFingerFramesDoNotCountAndALongTapUsesItsLastFifteenFrames) {
    start();
    tap(999, 999, 2);  // two frames: discarded
    EXPECT_EQ(surface.index, 0);
    EXPECT_EQ(surface.message, Calibrator::message(0));

    // A finger sliding in for 25 frames, then still for 15: only the still part counts. A second
    // finger in between adds nothing and does not end the tap.
    for (int i = 0; i < 25; ++i) {
        const Contact c{1, 2000, 2000};
        calibrator.handle(FrameView(&c, 1));
    }
    const Contact two[] = {{1, 5000, 5000}, {2, 5000, 5000}};
    calibrator.handle(two);
    for (int i = 0; i < 15; ++i) {
        const Contact c{1, 410, 380};
        calibrator.handle(FrameView(&c, 1));
    }
    calibrator.handle({});
    EXPECT_EQ(surface.index, 1);
    tap(3690, 380);
    tap(3690, 3720);
    tap(410, 3720);
    ASSERT_EQ(done.size(), 1u);
    ASSERT_TRUE(done[0].has_value());
    EXPECT_DOUBLE_EQ(done[0]->rawMinX, 0);
    EXPECT_DOUBLE_EQ(done[0]->rawMaxY, 4137.5);
}

TEST_F(CalibratorTest, EscapeAndTheTimeOutEndItOnceWithoutSettings) {
    start();
    tap(410, 380);
    surface.pressEscape();
    surface.pressEscape();  // the window is gone: nothing more
    EXPECT_THAT(done, ElementsAre(std::nullopt));
    EXPECT_EQ(log.count("calibration cancelled"), 1u);
    EXPECT_EQ(clock.pending(), 0u) << "the time-out went with it";

    // 45 seconds per target: each accepted tap gives the next one its own.
    done.clear();
    start();
    clock.advance(40);
    tap(410, 380);
    clock.advance(40);
    EXPECT_TRUE(calibrator.active());
    clock.advance(5.1);
    EXPECT_THAT(done, ElementsAre(std::nullopt));
    EXPECT_EQ(log.lines.back(), "calibration timed out");
    EXPECT_FALSE(surface.open);

    // Frames after the end are ignored, and a new start ends an old one silently.
    tap(410, 380);
    start();
    start();
    EXPECT_EQ(done.size(), 1u);
    EXPECT_EQ(surface.index, 0);
}

}  // namespace
}  // namespace quorvia
