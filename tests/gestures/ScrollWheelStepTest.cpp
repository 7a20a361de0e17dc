// The wheel step the engine learns when a scroll begins reaches the output with every step of that
// scroll, its glide and its cancelling, and is asked only for a scroll.
#include <gtest/gtest.h>

#include <vector>

#include "events/CursorHider.h"
#include "events/DesktopShortcuts.h"
#include "events/EventPoster.h"
#include "events/OwnEvent.h"
#include "gestures/EngineHarness.h"
#include "gestures/GestureEngine.h"
#include "mapping/DisplayMapper.h"
#include "platform/sim/SimEventOutput.h"
#include "platform/sim/VirtualScheduler.h"

namespace quorvia::testing {
namespace {

// Wires a real engine to a virtual clock and a recording output, so a test can compare the wheel
// step handed out by the probe with the one carried by each posted scroll step.
class ScrollWheelStep : public ::testing::Test {
protected:
    ScrollWheelStep() {
        logToFile = false;
        mapper.useFakeBounds({0, 0, EngineHarness::displaySize, EngineHarness::displaySize});
        // Reads `answer` at call time, so a test can change it between two scrolls; `asked` keeps
        // each queried point in order.
        engine.wheelStepAt = [this](Point p) {
            asked.push_back(p);
            return answer;
        };
        // Lets a one-finger drag turn into a scroll wherever it lands.
        engine.scrollableAt = [](Point) { return true; };
    }

    void play(const Script& script) {
        for (const TimedFrame& f : script) {
            // Time moves first, so timers due before this frame fire before the engine sees it;
            // frame times must therefore not go backwards.
            clock.advanceTo(f.t);
            engine.handle(f.contacts);
        }
    }
    std::vector<ScrollStep> scrolls() const {
        std::vector<ScrollStep> steps;
        for (const SimEventOutput::Record& r : output.posted) {
            if (r.kind == SimEventOutput::Kind::scroll) steps.push_back(r.step);
        }
        return steps;
    }
    static Config config() {
        // Exact mapping without smoothing keeps engine points equal to the contact coordinates,
        // which the exact comparisons with `asked` need.
        Config c = EngineHarness::withExactMapping({});
        c.smoothing = false;
        return c;
    }

    // The engine is built from the members above it, so it has to stay declared after them.
    VirtualScheduler clock;
    SimEventOutput output;
    OwnEvents records;
    EventPoster poster{clock, output, records, DesktopShortcuts::forDesktop("")};
    CursorHider cursor{nullptr, true};
    DisplayMapper mapper{config()};
    GestureEngine engine{config(), mapper, poster, cursor, clock};
    WheelStep answer{50, 90};
    std::vector<Point> asked;
};

// Two fingers 200 points apart, moving down together from y0 by `travel` over 0.2 s.
Script twoFingers(double t0, double y0, double travel) {
    // The centre stays at x = (900 + 1100) / 2 = 1000, and a travel of 300 means 1500 points per
    // second.
    return moving(t0, t0 + 0.2, {{1, 900, y0, 900, y0 + travel}, {2, 1100, y0, 1100, y0 + travel}});
}

TEST_F(ScrollWheelStep, TheStepLearntAtTheStartGoesWithEveryStepOfTheScrollAndItsGlide) {
    play(twoFingers(0, 500, 300) + lift(0.21));
    clock.advance(5);  // the glide runs out
    const std::vector<ScrollStep> steps = scrolls();
    ASSERT_GT(steps.size(), 10u);
    EXPECT_EQ(steps.back().momentum, MomentumPhase::end) << "a flick glides";
    for (const ScrollStep& step : steps) EXPECT_EQ(step.wheel, (WheelStep{50, 90}));
    EXPECT_EQ(asked, (std::vector<Point>{{1000, 500}})) << "once, where the fingers touched down";

    // The next scroll asks again: another view may lie under it.
    answer = {0, 70};
    // Only the posted steps are dropped; `asked` keeps its first entry, hence the count of 2
    // below.
    output.posted.clear();
    // The fingers rest at 2000 - 300 = 1700 for about 0.2 s before lifting, too long after the
    // last movement for a glide.
    play(twoFingers(10, 2000, -300) + still(10.21, 10.4, {{1, 900, 1700}, {2, 1100, 1700}}) + lift(10.41));
    ASSERT_FALSE(scrolls().empty());
    for (const ScrollStep& step : scrolls()) EXPECT_EQ(step.wheel, (WheelStep{0, 70}));
    EXPECT_EQ(asked.size(), 2u);
}

TEST_F(ScrollWheelStep, AOneFingerScrollAndItsCancellingCarryTheStep) {
    // There is no lift, so the scroll is still open when `reset()` cancels it. At 15 points per
    // 0.01 s, y = 515 is reached 0.01 s after landing.
    play(moving(0, 0.2, {{1, 1000, 500, 1000, 800}}));
    engine.reset();
    const std::vector<ScrollStep> steps = scrolls();
    ASSERT_GT(steps.size(), 2u);
    EXPECT_EQ(steps.back().phase, ScrollPhase::cancelled);
    for (const ScrollStep& step : steps) EXPECT_EQ(step.wheel, (WheelStep{50, 90}));
    EXPECT_EQ(asked, (std::vector<Point>{{1000, 515}})) << "where the scroll began, past the drag distance";
}

TEST_F(ScrollWheelStep, TwoFingersThatTapOrPinchNeverWaitForTheProbe) {
    play(still(0, 0.1, {{1, 900, 500}, {2, 1100, 500}}) + lift(0.11));
    // The gap grows from 200 to 800 points while the centre stays at x = 1000, so there is no
    // common movement to scroll by.
    play(moving(1, 1.3, {{1, 900, 500, 600, 500}, {2, 1100, 500, 1400, 500}}) + lift(1.31));
    EXPECT_TRUE(scrolls().empty());
    EXPECT_TRUE(asked.empty());
}

}  // namespace
}  // namespace quorvia::testing
