// One finger: tap, press, drag, long press, and the one-finger scroll over scrollable content.
#include "Scenario.h"
#include "events/PointText.h"
#include "mapping/PointFilter.h"

namespace quorvia::testing {
namespace {

// Far from every edge, so the edge-swipe test does not delay it. The contact id is 0; rows that
// need a different finger use another id. Reusing id 0 after a lift still counts as a new touch,
// as the triple-click row shows.
const Frame at500 = {{0, 500, 400}};

class OneFingerScenario : public ::testing::TestWithParam<Scenario> {};

// Rows may end with a flag that makes the content under the finger scrollable. The config function
// comes before it, so rows that need only the flag pass an empty lambda.
TEST_P(OneFingerScenario, PostsExactlyTheExpectedEvents) { runScenario(GetParam()); }

// The limits come in pairs: 10 points still tap and 11 drag; a frame at 49 ms still taps and one
// at 50 ms presses. The 49 ms row lifts at 60 ms and stays a tap, so the press is decided when a
// frame with the finger arrives, not by a timer. The logged press time runs from the landing,
// hence 100 ms for a press made at 50 ms. A tap or drag moves the pointer to the start again
// before pressing, which explains the doubled move; a press after the delay does not.
INSTANTIATE_TEST_SUITE_P(
    Table, OneFingerScenario,
    ::testing::Values(
        Scenario{"TapAfter30msClicksAtTouchDownPoint",
                 still(0, 0.03, at500) + lift(0.04),
                 {"move 500,400", "move 500,400", "leftDown 500,400", "leftUp 500,400"},
                 {"tap at 500,400"}},
        Scenario{"TapClicksWhereTheFingerLandedNotWhereItLifted",
                 moving(0, 0.03, {{0, 500, 400, 507, 406}}) + lift(0.04),
                 {"move 500,400", "move 500,400", "leftDown 500,400", "leftUp 500,400"},
                 {"tap at 500,400"}},
        Scenario{"HeldJustBelowPressDelayStillTaps",
                 Script{{0, at500}, {0.049, at500}} + lift(0.06),
                 {"move 500,400", "move 500,400", "leftDown 500,400", "leftUp 500,400"},
                 {"tap at 500,400"}},
        Scenario{"HeldExactlyPressDelayPressesAndReleasesOnLift",
                 Script{{0, at500}, {0.05, at500}} + lift(0.1),
                 {"move 500,400", "leftDown 500,400", "leftUp 500,400"},
                 {"tap at 500,400 (pressed 100 ms)"}},
        Scenario{"MovingExactlyDragDistanceStillTaps",
                 Script{{0, at500}, {0.01, {{0, 510, 400}}}} + lift(0.02),
                 {"move 500,400", "move 500,400", "leftDown 500,400", "leftUp 500,400"},
                 {"tap at 500,400"}},
        Scenario{"Moving11PointsPressesAtStartAndDragsToFinger",
                 Script{{0, at500}, {0.01, {{0, 511, 400}}}} + lift(0.02),
                 {"move 500,400", "move 500,400", "leftDown 500,400", "drag 511,400", "leftUp 511,400"},
                 {"drag started at 500,400", "drag ended at 511,400"},
                 unsmoothed},
        Scenario{"PressThenMoveDragsWithoutSecondPress",
                 Script{{0, at500}, {0.05, at500}, {0.06, {{0, 520, 400}}}, {0.07, {{0, 530, 400}}},
                        {0.08, {{0, 530, 400}}}} +
                     lift(0.09),
                 {"move 500,400", "leftDown 500,400", "drag 520,400", "drag 530,400", "leftUp 530,400"},
                 {"drag started at 500,400", "drag ended at 530,400"},
                 unsmoothed},
        Scenario{"SecondTapNearTheFirstIsADoubleClickAtTheFirstPoint",
                 still(0, 0.02, at500) + lift(0.03) + still(0.2, 0.22, {{1, 505, 400}}) + lift(0.23),
                 {"move 500,400", "move 500,400", "leftDown 500,400", "leftUp 500,400", "move 505,400",
                  "move 505,400", "move 500,400", "leftDown 500,400 clicks=2", "leftUp 500,400 clicks=2"},
                 {"tap at 500,400", "tap at 505,400"}},
        Scenario{"ThreeQuickTapsAreATripleClick",
                 still(0, 0.02, at500) + lift(0.03) + still(0.15, 0.17, at500) + lift(0.18) +
                     still(0.3, 0.32, at500) + lift(0.33),
                 {"move 500,400", "move 500,400", "leftDown 500,400", "leftUp 500,400", "move 500,400",
                  "move 500,400", "leftDown 500,400 clicks=2", "leftUp 500,400 clicks=2", "move 500,400",
                  "move 500,400", "leftDown 500,400 clicks=3", "leftUp 500,400 clicks=3"},
                 {"tap at 500,400", "tap at 500,400", "tap at 500,400"}},
        Scenario{"LongPressRightClicksOnceAtStartPoint",
                 moving(0, 0.7, {{0, 500, 400, 506, 400}}) + lift(0.71),
                 {"move 500,400", "move 500,400", "rightDown 500,400", "rightUp 500,400"},
                 {"long press: right click at 500,400"},
                 [](Config& c) { c.longPressRightClick = true; }},
        Scenario{"WithLongPressOnAShortHoldClicksOnLiftAndNeverPresses",
                 still(0, 0.3, at500) + lift(0.31),
                 {"move 500,400", "move 500,400", "leftDown 500,400", "leftUp 500,400"},
                 {"tap at 500,400"},
                 [](Config& c) { c.longPressRightClick = true; }},
        Scenario{"OverScrollableContentPressDelayDoesNothingButHoldPresses",
                 still(0, 0.25, at500) + lift(0.26),
                 {"move 500,400", "leftDown 500,400", "leftUp 500,400"},
                 {"hold: next movement drags/selects", "tap at 500,400 (pressed 260 ms)"},
                 [](Config&) {},
                 true},
        Scenario{"OverScrollableContentHeldJustBelowHoldTimeTaps",
                 still(0, 0.19, at500) + lift(0.195),
                 {"move 500,400", "move 500,400", "leftDown 500,400", "leftUp 500,400"},
                 {"tap at 500,400"},
                 [](Config&) {},
                 true},
        Scenario{"OverScrollableContentASwipeScrollsWithOneFinger",
                 Script{{0, at500}, {0.01, {{0, 500, 405}}}, {0.02, {{0, 500, 411}}}, {0.03, {{0, 500, 421}}},
                        {0.04, {{0, 500, 431}}}} +
                     lift(0.05),
                 {"move 500,400", "move 500,411", "scroll dx=0 dy=13 phase=began momentum=none",
                  "scroll dx=0 dy=13 phase=changed momentum=none", "scroll dx=0 dy=0 phase=ended momentum=none"},
                 {"one-finger scroll started at 500,411", "scroll started (1 finger)", "scroll ended"},
                 [](Config& c) {
                     // Keeps the steps exact: the 10 points from 411 to 421 and from 421 to 431
                     // both give dy=13. The first 11 points only start the scroll and are not
                     // posted as scrolling.
                     c.smoothing = false;
                     // The finger is still moving when it lifts, so momentum is switched off to
                     // make the ended phase the last event.
                     c.momentum = false;
                 },
                 true},
        Scenario{"OneFingerScrollOffMakesTheSwipeADrag",
                 Script{{0, at500}, {0.01, {{0, 500, 411}}}} + lift(0.02),
                 {"move 500,400", "move 500,400", "leftDown 500,400", "drag 500,411", "leftUp 500,411"},
                 {"drag started at 500,400", "drag ended at 500,411"},
                 [](Config& c) {
                     c.smoothing = false;
                     // The content stays scrollable in this row, so the setting alone turns the
                     // 11-point movement into a drag.
                     c.oneFingerScroll = false;
                 },
                 true},
        Scenario{"LiftingTheSteeringFingerOfADragReleasesAndIgnoresTheRest",
                 Script{{0, at500},
                        {0.01, {{0, 511, 400}}},
                        {0.02, {{0, 520, 400}, {1, 800, 800}}},
                        {0.03, {{1, 800, 800}}},
                        {0.04, {{1, 900, 800}}}} +
                     lift(0.05),
                 {"move 500,400", "move 500,400", "leftDown 500,400", "drag 511,400", "drag 520,400",
                  "leftUp 520,400"},
                 {"drag started at 500,400"},
                 unsmoothed},
        Scenario{"LiftingTheSteeringFingerOfAPressReleasesAtThePressPoint",
                 Script{{0, at500}, {0.05, at500}, {0.06, {{0, 500, 400}, {1, 900, 900}}}, {0.07, {{1, 900, 900}}}} +
                     lift(0.08),
                 {"move 500,400", "leftDown 500,400", "leftUp 500,400"},
                 {}},
        Scenario{"AnotherFingerReplacingTheFirstBetweenFramesStartsOver",
                 Script{{0, at500}, {0.01, {{7, 900, 900}}}} + lift(0.02),
                 {"move 500,400", "move 900,900", "move 900,900", "leftDown 900,900", "leftUp 900,900"},
                 {"tap at 900,900"}}),
    scenarioName);

// The expected points come from a second filter fed the same positions and times as the engine, so
// the test does not depend on the filter's constants.
TEST(OneFinger, DragFollowsTheFilteredPointAndPostsNothingWhileStill) {
    EngineHarness h;  // smoothing on, as by default
    h.play(Script{{0, at500}, {0.01, {{0, 520, 400}}}, {0.02, {{0, 540, 400}}}});
    // Default settings match the harness here, which changes only the raw coordinate range of its
    // config.
    PointFilter filter{Config{}};
    // The landing point primes the filter, and its result is not needed. Skipping it would make
    // 520 the first sample, and the results would no longer match the engine's.
    filter.filter({500, 400}, 0);
    const Point first = filter.filter({520, 400}, 0.01);
    const Point second = filter.filter({540, 400}, 0.02);
    ASSERT_NE(first, (Point{520, 400}));  // the filter really lags, so this test tells the two apart
    EXPECT_EQ(h.events(), (std::vector<std::string>{"move 500,400", "move 500,400", "leftDown 500,400",
                                                     "drag " + pointText(first), "drag " + pointText(second)}));

    // A finger that rests long enough settles; once the filter stops moving nothing is posted.
    h.play(still(0.03, 2.0, {{0, 540, 400}}));
    // events() returns everything posted since the start, so an unchanged count means that the
    // next half second of resting frames added nothing.
    const std::size_t settled = h.events().size();
    h.play(still(2.01, 2.5, {{0, 540, 400}}));
    EXPECT_EQ(h.events().size(), settled);
    // An empty frame is the lift. The button is held until then, so the pairing check is only
    // meaningful afterwards.
    h.frame(2.51, {});
    EXPECT_THAT(pairingFaults(h.events()), ::testing::IsEmpty());
}

TEST(OneFinger, TapReportsItsPointToOnTap) {
    EngineHarness h;
    std::vector<Point> taps;
    h.engine().onTap = [&](Point p) { taps.push_back(p); };
    // Lifted before the 50 ms press delay, so the click is made at the lift.
    h.play(still(0, 0.03, at500) + lift(0.04));
    h.play(Script{{1, at500}, {1.1, at500}} + lift(1.2));  // pressed, then released: a tap too
    // One report for each touch, whichever way the click was made.
    EXPECT_EQ(taps, (std::vector<Point>{{500, 400}, {500, 400}}));
}

TEST(OneFinger, LongPressFiresAtItsTimeNotBefore) {
    Config config;
    // Set before the harness is built, because the harness takes its own copy of the config.
    config.longPressRightClick = true;
    EngineHarness h(config);
    h.play(still(0, 0.58, at500));
    // Moves the clock without a frame, so a timer due by 0.59 s would also be caught.
    h.until(0.59);
    // Just the landing move: with long press on, the usual press after 50 ms is held back as well.
    EXPECT_EQ(h.events(), std::vector<std::string>{"move 500,400"});
    h.play(still(0.59, 0.63, at500));
    // The finger is still down here. The right click is complete without a lift, and the rest of
    // the touch is used up, so lifting later adds no click.
    EXPECT_EQ(h.engine().state(), GestureEngine::State::consumed);
    EXPECT_EQ(h.events().back(), "rightUp 500,400");
}

TEST(OneFinger, TheProbeIsAskedOnlyWhenOneFingerScrollIsOn) {
    for (const bool setting : {true, false}) {
        Config config;
        config.oneFingerScroll = setting;
        // A new harness for each setting, so virtual time starts at 0 again and no touch carries
        // over.
        EngineHarness h(config);
        int asked = 0;
        h.engine().scrollableAt = [&](Point) {
            ++asked;
            return true;
        };
        // Three frames with the finger down, yet one question is expected: the probe is asked once
        // per touch, not once per frame.
        h.play(still(0, 0.02, at500) + lift(0.03));
        EXPECT_EQ(asked, setting ? 1 : 0) << "oneFingerScroll " << setting;
    }
}

TEST(OneFinger, ByDefaultNothingIsScrollable) {
    EngineHarness h;  // scrollableAt left as constructed: the probe port that knows nothing
    // 20 points are past the drag distance and would start a scroll if the content were
    // scrollable.
    h.play(Script{{0, at500}, {0.01, {{0, 500, 420}}}} + lift(0.02));
    // The harness clears its log after building the engine, so the front line belongs to this
    // touch. The end of the drag is not compared because smoothing is on and would shift it.
    EXPECT_EQ(h.logs().front(), "drag started at 500,400");
}

}  // namespace
}  // namespace quorvia::testing
