// Two fingers: tap, scroll, pinch and rotation, and how they are told apart.
#include <cmath>
#include <cstdio>
#include <numbers>

#include "Scenario.h"

namespace quorvia::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The midpoint is 500,500, which is where the cursor moves and the right clicks below land.
const Frame pair200 = {{0, 400, 500}, {1, 600, 500}};

std::string magnifyLine(double value, const char* phase) {
    char text[64];
    std::snprintf(text, sizeof text, "magnify %.4f phase=%s", value, phase);
    return text;
}

class TwoFingerScenario : public ::testing::TestWithParam<Scenario> {};

TEST_P(TwoFingerScenario, PostsExactlyTheExpectedEvents) { runScenario(GetParam()); }

// The rows sit on both sides of each limit. A touch of 0.34 s still right clicks and one of 0.35 s
// does not; a midpoint that travels 10 points is still a tap and one that travels 11 scrolls. In
// the scrolling row the frame that crosses the limit posts no scroll, and only the next 10 points,
// from 511 to 521, appear, as dy=13. In the symmetric spread the midpoint never moves, so with
// pinch zoom off there is nothing to scroll by either.
INSTANTIATE_TEST_SUITE_P(
    Table, TwoFingerScenario,
    ::testing::Values(
        Scenario{"TapOf200msRightClicksAtTouchDownMidpoint",
                 still(0, 0.2, pair200) + lift(0.2),
                 {"move 500,500", "move 500,500", "rightDown 500,500", "rightUp 500,500"},
                 {"two-finger tap: right click"}},
        Scenario{"TapJustShorterThanTheLimitRightClicks",
                 still(0, 0.34, pair200) + lift(0.34),
                 {"move 500,500", "move 500,500", "rightDown 500,500", "rightUp 500,500"},
                 {"two-finger tap: right click"}},
        Scenario{"TouchOfExactlyTheLimitPostsNothing",
                 still(0, 0.35, pair200) + lift(0.35),
                 {"move 500,500"},
                 {}},
        Scenario{"TouchOf400msPostsNothing",
                 still(0, 0.4, pair200) + lift(0.4),
                 {"move 500,500"},
                 {}},
        Scenario{"PairMovingExactlyDragDistanceIsStillATap",
                 moving(0, 0.02, {{0, 400, 500, 400, 510}, {1, 600, 500, 600, 510}}) + lift(0.03),
                 {"move 500,500", "move 500,500", "rightDown 500,500", "rightUp 500,500"},
                 {"two-finger tap: right click"}},
        Scenario{"PairMoving11PointsScrollsFromTheNextFrameOn",
                 Script{{0, pair200},
                        {0.01, {{0, 400, 511}, {1, 600, 511}}},
                        {0.02, {{0, 400, 521}, {1, 600, 521}}}} +
                     lift(0.03),
                 {"move 500,500", "scroll dx=0 dy=13 phase=began momentum=none",
                  "scroll dx=0 dy=0 phase=ended momentum=none"},
                 {"scroll started (2 fingers)", "scroll ended"},
                 [](Config& c) {
                     // With smoothing off, one frame's movement appears whole in one event; with
                     // momentum off, the lift ends the scroll without a glide.
                     c.smoothing = false;
                     c.momentum = false;
                 }},
        Scenario{"PinchZoomOffSymmetricSpreadDoesNothing",
                 moving(0, 0.5, {{0, 400, 500, 350, 500}, {1, 600, 500, 650, 500}}) + lift(0.5),
                 {"move 500,500"},
                 {},
                 [](Config& c) { c.pinchZoom = false; }},
        Scenario{"ThirdFingerBeforeAnyScrollMakesAMultiFingerSwipe",
                 Script{{0, pair200}} +
                     moving(0.01, 0.1, {{0, 400, 500, 300, 500}, {1, 600, 500, 500, 500}, {2, 500, 700, 400, 700}}) +
                     lift(0.11),
                 {"move 500,500", "key next workspace (Ctrl+Alt+Right) down", "key next workspace (Ctrl+Alt+Right) up"},
                 {"3-finger swipe left"}}),
    scenarioName);

// Each step is relative to the gap of the frame before, not to the gap at the start. The middle
// step is 4 / 224 * 1.05 = 0.01875, right on a rounding edge at four decimals, so rearranging the
// arithmetic here or in the engine can change the last printed digit and fail the test.
TEST(TwoFinger, SymmetricSpreadStartsAPinchPastEighteenPointsAndPostsRelativeSteps) {
    EngineHarness h;
    // Each finger moves 2 points outwards per frame: the gap grows by 4.
    for (int k = 0; k <= 8; ++k) h.frame(0.01 * k, {{0, 400 - 2 * k, 500}, {1, 600 + 2 * k, 500}});
    h.frame(0.09, {});
    // Spread 16 and 20: the pinch starts at the frame with 20 (gap 220), then each frame posts
    // the relative change times 1.05.
    EXPECT_THAT(h.events(),
                ElementsAre("move 500,500", "gesture begin", "magnify 0.0000 phase=began",
                            magnifyLine((224.0 / 220 - 1) * 1.05, "changed"),
                            magnifyLine((228.0 / 224 - 1) * 1.05, "changed"),
                            magnifyLine((232.0 / 228 - 1) * 1.05, "changed"), "magnify 0.0000 phase=ended",
                            "gesture end"));
    EXPECT_THAT(h.logs(), ElementsAre("pinch started", "pinch ended"));
}

TEST(TwoFinger, PinchingTogetherZoomsOut) {
    EngineHarness h;
    h.play(moving(0, 0.2, {{0, 300, 500, 450, 500}, {1, 700, 500, 550, 500}}) + lift(0.21));
    int changed = 0;
    for (const std::string& e : h.events()) {
        // The began and ended events carry 0.0000 and have no sign to check, so only the changed
        // ones count.
        if (e.starts_with("magnify") && e.ends_with("phase=changed")) {
            ++changed;
            EXPECT_TRUE(e.starts_with("magnify -")) << e;
        }
    }
    // Without this the loop would also pass if no step had been posted at all.
    EXPECT_GT(changed, 5);
}

// Positions of two fingers 200 points apart, turned by `angle` about (500, 500).
Frame turned(double angle) {
    // 100 is half the gap, the radius of the turn. Positions are rounded to whole points, so the
    // angle between the fingers is only close to `angle`: 0.04 gives 400,496 and 600,504.
    const double c = std::cos(angle) * 100;
    const double s = std::sin(angle) * 100;
    return {{0, std::lround(500 - c), std::lround(500 - s)}, {1, std::lround(500 + c), std::lround(500 + s)}};
}

TEST(TwoFinger, TwistStartsARotationPastAnArcOf22PointsClockwiseIsNegative) {
    EngineHarness h;
    // 0.04 radians per frame: arc 4 points per frame, so the rotation starts at 0.24 rad
    // (arc 24), not at 0.2 (arc 20).
    for (int k = 0; k <= 5; ++k) {
        h.frame(0.01 * k, turned(0.04 * k));
        // Also checks that small turns below the limit commit to nothing, neither a pinch nor a
        // scroll.
        EXPECT_EQ(h.engine().state(), GestureEngine::State::twoFingers) << k;
    }
    h.frame(0.06, turned(0.24));
    EXPECT_EQ(h.engine().state(), GestureEngine::State::rotating);
    EXPECT_THAT(h.logs(), ElementsAre("rotate started"));
    // Increasing angle with y growing downwards is clockwise on the screen.
    h.frame(0.07, turned(0.30));
    h.frame(0.08, {});
    const std::vector<std::string> events = h.events();
    // Stops the test here if the count is off, since the lines below index up to 5. The event at 0
    // is the cursor move of the touch-down and is not checked.
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(events[1], "gesture begin");
    EXPECT_EQ(events[2], "rotate 0.00 phase=began");
    // Only the first digit is compared: 0.06 rad is 3.44 degrees, but the rounded positions turn
    // by about 3.46.
    EXPECT_TRUE(events[3].starts_with("rotate -3.")) << events[3];  // about -0.06 rad in degrees
    EXPECT_EQ(events[4], "rotate 0.00 phase=ended");
    EXPECT_EQ(events[5], "gesture end");
    EXPECT_THAT(h.logs(), ElementsAre("rotate started", "rotate ended"));
}

TEST(TwoFinger, TurningThroughTheAtan2BoundaryPostsSmallSteps) {
    EngineHarness h;
    // Start with the second finger on the left: the angle between them is about pi.
    for (int k = 0; k <= 30; ++k) h.frame(0.01 * k, turned(std::numbers::pi - 0.6 + 0.04 * k));
    h.frame(0.31, {});
    int steps = 0;
    for (const std::string& e : h.events()) {
        double degrees = 0;
        // sscanf returns 1 as soon as the number is read, whatever text follows, so "rotate 0.00
        // phase=began" would match too; ends_with is what rules it out.
        if (std::sscanf(e.c_str(), "rotate %lf phase=changed", &degrees) == 1 && e.ends_with("changed")) {
            ++steps;
            // A frame turns by 0.04 rad, about 2.3 degrees; the bound leaves room for the rounding
            // to whole points.
            EXPECT_LT(std::abs(degrees), 5) << e;
        }
    }
    EXPECT_GT(steps, 10);
}

TEST(TwoFinger, PinchZoomOffLetsTheSameMovementScrollOnceTheMidpointTravels) {
    Config config;
    config.pinchZoom = false;
    config.momentum = false;
    EngineHarness h(config);
    // One finger still, the other moving away: the midpoint travels half as far.
    for (int k = 0; k <= 10; ++k) h.frame(0.01 * k, {{0, 400, 500}, {1, 600 + 4 * k, 500}});
    h.frame(0.11, {});
    EXPECT_THAT(h.logs(), ElementsAre("scroll started (2 fingers)", "scroll ended"));

    // With pinch zoom on, the same movement pinches.
    EngineHarness on;
    // Here the gap has already grown by 20 at k = 5, past the 18 a pinch needs, one frame before
    // the midpoint would have gone far enough to scroll.
    for (int k = 0; k <= 10; ++k) on.frame(0.01 * k, {{0, 400, 500}, {1, 600 + 4 * k, 500}});
    on.frame(0.11, {});
    EXPECT_THAT(on.logs(), ElementsAre("pinch started", "pinch ended"));
}

TEST(TwoFinger, ATwoFingerTapDuringAGlideStopsItWithoutRightClicking) {
    Config config;
    config.smoothing = false;
    EngineHarness h(config);
    h.scrollable(true);
    Script flick{{0, {{0, 500, 300}}}, {0.01, {{0, 500, 320}}}};
    // One finger covers 100 points per frame up to the lift, fast enough to leave a glide behind.
    for (int k = 1; k <= 6; ++k) flick.push_back({0.01 + 0.01 * k, {{0, 500, 320 + 100 * k}}});
    h.play(flick + lift(0.08));
    h.until(0.3);
    // The pair must land on a running glide; if it had already ended, the touch would be an
    // ordinary two-finger tap.
    ASSERT_TRUE(h.engine().gliding());
    h.clearEvents();
    // This touch lasts 0.1 s without moving, which would right click if there were no glide to
    // stop.
    h.play(still(0.3, 0.4, pair200) + lift(0.4));
    EXPECT_THAT(h.events(), ElementsAre("scroll dx=0 dy=0 phase=none momentum=end", "move 500,500"));
    EXPECT_THAT(h.logs(), IsEmpty());
}

TEST(TwoFinger, APinchIgnoresExtraFingersAndOutlivesLiftingOneOfItsOwn) {
    EngineHarness h;
    for (int k = 0; k <= 6; ++k) h.frame(0.01 * k, {{0, 400 - 2 * k, 500}, {1, 600 + 2 * k, 500}});
    ASSERT_EQ(h.engine().state(), GestureEngine::State::pinching);
    // The pair has a gap of 224 points here. The next frame keeps it, so any new event would have
    // to come from the third finger or from the lifting.
    const std::size_t before = h.events().size();
    // A third finger: still a pinch. One of the pinching fingers lifts: no drag, nothing posted.
    h.frame(0.07, {{0, 388, 500}, {1, 612, 500}, {2, 900, 900}});
    h.frame(0.08, {{0, 388, 500}, {2, 950, 900}});
    h.frame(0.09, {{0, 300, 500}});
    EXPECT_EQ(h.engine().state(), GestureEngine::State::pinching);
    EXPECT_EQ(h.events().size(), before);
    // Only the empty frame ends the pinch; with one finger left the engine was still pinching.
    h.frame(0.1, {});
    EXPECT_THAT(pairingFaults(h.events()), IsEmpty());
}

}  // namespace
}  // namespace quorvia::testing
