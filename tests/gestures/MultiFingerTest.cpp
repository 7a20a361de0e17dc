// Three- and four-finger swipes, spread and pinch, and swipes in from the display edges.
#include "Scenario.h"

namespace quorvia::testing {
namespace {

using ::testing::ElementsAre;

// Three fingers in a row around (1100, 1000), each moving by (dx, dy) over 0.1 s.
std::vector<Path> threeFingers(double dx, double dy) {
    // All three fingers get the same displacement, so their centroid travels by exactly (dx, dy):
    // with (-81, 0) it goes from 1100 to 1019. The harness maps a raw unit to one display point,
    // so these numbers are the travel in points that the swipe threshold is compared with.
    return {{0, 1000, 1000, 1000 + dx, 1000 + dy},
            {1, 1100, 1000, 1100 + dx, 1000 + dy},
            {2, 1200, 1000, 1200 + dx, 1000 + dy}};
}

// Four fingers on a cross around (1000, 1000), `from` points from its centre, moving to `to`.
std::vector<Path> fourFingers(double from, double to) {
    // The centre stays at (1000, 1000) while every finger's distance from it goes from `from` to
    // `to`, so the gesture has scale but no travel and cannot pass for a swipe. With `from` at
    // 100, `to` reads as a percentage: 141 fires the spread and 140 does not, 64 fires the pinch
    // and 65 does not.
    return {{0, 1000 - from, 1000, 1000 - to, 1000},
            {1, 1000 + from, 1000, 1000 + to, 1000},
            {2, 1000, 1000 - from, 1000, 1000 - to},
            {3, 1000, 1000 + from, 1000, 1000 + to}};
}

// A shortcut counts as two events, key down and then key up, worded as the dry-run output prints
// them once the harness has cut the "EVENT " prefix. The direction is reversed on purpose: fingers
// moving left expect the Right arrow key.
const std::vector<std::string> nextDesktop = {"key next workspace (Ctrl+Alt+Right) down", "key next workspace (Ctrl+Alt+Right) up"};
// Expected for fingers moving right, with three fingers and also with four.
const std::vector<std::string> previousDesktop = {"key previous workspace (Ctrl+Alt+Left) down",
                                                  "key previous workspace (Ctrl+Alt+Left) up"};
// This and the next list name the same key, Super, so only the action's words tell a swipe up from
// a swipe down. Shortening them to the key would let the two directions be swapped unnoticed.
const std::vector<std::string> missionControl = {"key overview (Super) down", "key overview (Super) up"};
const std::vector<std::string> appExpose = {"key application windows (Super) down", "key application windows (Super) up"};
const std::vector<std::string> showDesktop = {"key show desktop (Ctrl+Alt+D) down", "key show desktop (Ctrl+Alt+D) up"};
// Expected for a touch that starts at the left edge and moves inwards. It fires during the
// movement once past 90 points, or at the lift for a shorter swipe: 70 points are enough there, 50
// are not.
const std::vector<std::string> back = {"key back (Alt+Left) down", "key back (Alt+Left) up"};
// The mirror image, from the right edge. The display is 4097 points wide, so the touch at x = 4090
// lands 7 points from that edge.
const std::vector<std::string> forward = {"key forward (Alt+Right) down", "key forward (Alt+Right) up"};

// Joins the events of the landing finger to a shortcut's pair. The left side is copied, so the
// shared lists above stay unchanged. A bare braced list cannot be an operand, which is why the
// rows spell out Scenario::Events. This overload hides the harness's operator+ for Script from
// ordinary lookup, but that one is still found through TimedFrame, whose namespace is searched for
// Script arguments.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Its row plays a 150-point swipe and a spread to 200 percent, both well past their thresholds,
// and expects neither events nor log lines.
void noSystemGestures(Config& c) { c.systemGestures = false; }

// Has no members, so rows cannot pass state to each other through the fixture; each test gets its
// row from GetParam().
class MultiFingerScenario : public ::testing::TestWithParam<Scenario> {};

TEST_P(MultiFingerScenario, PostsExactlyTheExpectedEvents) { runScenario(GetParam()); }

// A row holds a name, the timed frames, the expected events, the expected log lines and, if
// needed, a function that changes the config. Test names must be unique and made of letters,
// digits or underscores. A swipe is measured as straight-line distance: (60, -60) is about 85
// points and fires although neither axis reaches 80, and the tie goes to vertical. The edge zone
// ends before 24: x = 23 is an edge touch, x = 24 an ordinary one. Moving down from the edge stays
// undecided at 30 points and becomes a drag at 40.
INSTANTIATE_TEST_SUITE_P(
    Table, MultiFingerScenario,
    ::testing::Values(
        Scenario{"ThreeFingersLeft81SwitchToTheNextDesktopOnce",
                 moving(0, 0.1, threeFingers(-81, 0)) + moving(0.11, 0.3, threeFingers(-81, 0)) + lift(0.31),
                 nextDesktop,
                 {"3-finger swipe left"}},
        Scenario{"ThreeFingersLeftExactly80DoNothing",
                 moving(0, 0.1, threeFingers(-80, 0)) + lift(0.11),
                 {},
                 {}},
        Scenario{"ThreeFingersRightSwitchToThePreviousDesktop",
                 moving(0, 0.1, threeFingers(100, 0)) + lift(0.11),
                 previousDesktop,
                 {"3-finger swipe right"}},
        Scenario{"ThreeFingersUpOpenMissionControl",
                 moving(0, 0.1, threeFingers(0, -100)) + lift(0.11),
                 missionControl,
                 {"3-finger swipe up"}},
        Scenario{"ThreeFingersDownOpenAppExpose",
                 moving(0, 0.1, threeFingers(0, 100)) + lift(0.11),
                 appExpose,
                 {"3-finger swipe down"}},
        Scenario{"ThreeFingersDiagonalCountAsVertical",
                 moving(0, 0.1, threeFingers(60, -60)) + lift(0.11),
                 missionControl,
                 {"3-finger swipe up"}},
        Scenario{"ThreeFingersMovingOnAndBackFireOnlyOnce",
                 moving(0, 0.1, threeFingers(-100, 0)) + moving(0.11, 0.3, {{0, 900, 1000, 1200, 1000},
                                                                           {1, 1000, 1000, 1300, 1000},
                                                                           {2, 1100, 1000, 1400, 1000}}) +
                     lift(0.31),
                 nextDesktop,
                 {"3-finger swipe left"}},
        Scenario{"FourFingersSpreadTo141PercentShowTheDesktop",
                 moving(0, 0.1, fourFingers(100, 141)) + lift(0.11),
                 showDesktop,
                 {"4-finger spread: show desktop"}},
        Scenario{"FourFingersSpreadToExactly140PercentDoNothing",
                 moving(0, 0.1, fourFingers(100, 140)) + lift(0.11),
                 {},
                 {}},
        Scenario{"FourFingersPinchedTo64PercentOpenTheLauncher",
                 moving(0, 0.1, fourFingers(100, 64)) + lift(0.11),
                 {"open /System/Applications/Apps.app"},
                 {"4-finger pinch: Apps"}},
        Scenario{"FourFingersPinchedToExactly65PercentDoNothing",
                 moving(0, 0.1, fourFingers(100, 65)) + lift(0.11),
                 {},
                 {}},
        Scenario{"AFourthFingerJoiningDoesNotCountItsJumpAsASwipe",
                 // Three fingers move 50 right, a fourth lands 300 points below (the centroid
                 // jumps 75 down), all four move 20 more: 70 in all, no swipe. Then 11 more:
                 // a four-finger swipe right.
                 moving(0, 0.05, threeFingers(50, 0)) +
                     moving(0.06, 0.08, {{0, 1050, 1000, 1070, 1000}, {1, 1150, 1000, 1170, 1000},
                                         {2, 1250, 1000, 1270, 1000}, {3, 1150, 1300, 1170, 1300}}) +
                     moving(0.09, 0.1, {{0, 1070, 1000, 1081, 1000}, {1, 1170, 1000, 1181, 1000},
                                        {2, 1270, 1000, 1281, 1000}, {3, 1170, 1300, 1181, 1300}}) +
                     lift(0.11),
                 previousDesktop,
                 {"4-finger swipe right"}},
        Scenario{"SystemGesturesOffThreeAndFourFingersDoNothingAtAll",
                 moving(0, 0.1, threeFingers(-150, 0)) + lift(0.11) + moving(0.5, 0.6, fourFingers(100, 200)) +
                     lift(0.61),
                 {},
                 {},
                 noSystemGestures},
        Scenario{"ThreeFingersAfterOneGoStraightToMulti",
                 Script{{0, {{0, 1000, 1000}}}} + moving(0.01, 0.1, threeFingers(0, -100)) + lift(0.11),
                 Scenario::Events{"move 1000,1000"} + missionControl,
                 {"3-finger swipe up"}},
        Scenario{"SwipeInFromTheLeftEdgeGoesBackPast90Points",
                 moving(0, 0.1, {{0, 10, 400, 110, 420}}) + lift(0.11),
                 Scenario::Events{"move 10,400"} + back,
                 {"edge swipe from the left edge", "edge swipe: back"}},
        Scenario{"SwipeInFromTheLeftEdgeLiftedAt70GoesBackAtTheLift",
                 moving(0, 0.07, {{0, 10, 400, 80, 414}}) + lift(0.08),
                 Scenario::Events{"move 10,400"} + back,
                 {"edge swipe from the left edge", "edge swipe: back"}},
        Scenario{"SwipeInFromTheLeftEdgeLiftedAt50DoesNothing",
                 moving(0, 0.05, {{0, 10, 400, 60, 410}}) + lift(0.06),
                 {"move 10,400"},
                 {"edge swipe from the left edge"}},
        Scenario{"SwipeInFromTheRightEdgeGoesForward",
                 moving(0, 0.1, {{0, 4090, 400, 3990, 400}}) + lift(0.11),
                 Scenario::Events{"move 4090,400"} + forward,
                 {"edge swipe from the right edge", "edge swipe: forward"}},
        Scenario{"FromTheEdgeDownwardsFailsTheEdgeTestAndDragsFromTheStart",
                 moving(0, 0.05, {{0, 10, 400, 10, 450}}) + lift(0.06),
                 {"move 10,400", "move 10,400", "leftDown 10,400", "drag 10,440", "drag 10,450", "leftUp 10,450"},
                 {"drag started at 10,400", "drag ended at 10,450"},
                 unsmoothed},
        Scenario{"AStillTouchAtTheEdgeNeverPressesAndClicksOnLift",
                 still(0, 0.3, {{0, 10, 400}}) + lift(0.31),
                 {"move 10,400", "move 10,400", "leftDown 10,400", "leftUp 10,400"},
                 {"tap at 10,400"}},
        Scenario{"AStillTouchAtTheEdgeNeverLongPressesAndPostsNothingWhenHeldLong",
                 still(0, 0.8, {{0, 10, 400}}) + lift(0.81),
                 {"move 10,400"},
                 {},
                 [](Config& c) { c.longPressRightClick = true; }},
        Scenario{"EdgeSwipesOffAnEdgeTouchIsOrdinary",
                 Script{{0, {{0, 10, 400}}}, {0.01, {{0, 30, 400}}}} + lift(0.02),
                 {"move 10,400", "move 10,400", "leftDown 10,400", "drag 30,400", "leftUp 30,400"},
                 {"drag started at 10,400", "drag ended at 30,400"},
                 [](Config& c) {
                     // The touch at x = 10 is inside the edge zone, yet 20 points of movement must
                     // now start a drag at once, as they would anywhere else on the display.
                     c.edgeSwipes = false;
                     // Without this the drag event would carry the filtered point, which lags
                     // behind the finger, and not the exact 30,400.
                     c.smoothing = false;
                 }},
        Scenario{"JustInsideTheEdgeZoneIsAnEdgeTouch",
                 moving(0, 0.1, {{0, 23, 400, 123, 400}}) + lift(0.11),
                 Scenario::Events{"move 23,400"} + back,
                 {"edge swipe from the left edge", "edge swipe: back"}},
        Scenario{"ExactlyAtTheEdgeZoneIsAnOrdinaryTouch",
                 Script{{0, {{0, 24, 400}}}, {0.01, {{0, 44, 400}}}} + lift(0.02),
                 {"move 24,400", "move 24,400", "leftDown 24,400", "drag 44,400", "leftUp 44,400"},
                 {"drag started at 24,400", "drag ended at 44,400"},
                 unsmoothed}),
    scenarioName);

}  // namespace
}  // namespace quorvia::testing
