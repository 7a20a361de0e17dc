// What every frame goes through: palm and resting-finger rejection, the silence release, reset,
// switching off, the overlay and pointer-hiding callbacks, the pointer return, and idle cost.
#include <algorithm>
#include <cstdio>
#include <map>

#include "Scenario.h"

namespace quorvia::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using State = GestureEngine::State;

Frame fingers(int count, int x = 500) {
    Frame frame;
    for (int i = 0; i < count; ++i) frame.push_back({i, x + 100 * i, 1000});
    return frame;
}

// ---- palms ------------------------------------------------------------------------------------

TEST(Palm, SixContactsLockUntilLiftedThenTheNextTouchTapsNormally) {
    EngineHarness h;
    h.frame(0, fingers(6));
    EXPECT_THAT(h.logs(), ElementsAre("palm detected (6 contacts); ignoring until lifted"));
    EXPECT_TRUE(h.engine().palmLocked());
    // Ignored, even when only one finger is left.
    h.play(moving(0.01, 0.3, {{0, 500, 1000, 700, 1000}}));
    EXPECT_THAT(h.events(), IsEmpty());
    h.frame(0.31, {});
    EXPECT_FALSE(h.engine().palmLocked());
    EXPECT_EQ(h.engine().state(), State::idle);
    h.play(still(0.5, 0.52, {{9, 800, 800}}) + lift(0.53));
    h.until(0.53 + EventPoster::clickPauseSeconds);  // the click's release
    EXPECT_THAT(h.events(), ElementsAre("move 800,800", "move 800,800", "leftDown 800,800", "leftUp 800,800"));
}

TEST(Palm, FiveContactsAreNotAPalm) {
    EngineHarness h;
    h.frame(0, fingers(5));
    EXPECT_FALSE(h.engine().palmLocked());
    EXPECT_EQ(h.engine().state(), State::multi);
}

TEST(Palm, WithPalmRejectionOffSixContactsAreAMultiFingerTouch) {
    Config config;
    config.palmRejection = false;
    EngineHarness h(config);
    h.frame(0, fingers(6));
    EXPECT_FALSE(h.engine().palmLocked());
    EXPECT_EQ(h.engine().state(), State::multi);
    EXPECT_THAT(h.logs(), IsEmpty());
}

// A palm that lands in the middle of each kind of gesture cancels it: whatever was begun is
// ended, and nothing else is posted until every finger lifts.
struct CancelCase {
    const char* name;
    Script before;
    bool scrollable = false;
    std::vector<std::string> cancelEvents;
};

class PalmCancels : public ::testing::TestWithParam<CancelCase> {};

TEST_P(PalmCancels, WhatWasBegunEndsAndNothingElseIsPosted) {
    Config config;
    config.smoothing = false;
    EngineHarness h(config);
    h.scrollable(GetParam().scrollable);
    h.play(GetParam().before);
    // A moment later (a glide has taken its first steps by then).
    const double t = GetParam().before.back().t + 0.05;
    h.until(t);
    const std::size_t before = h.events().size();
    h.frame(t, fingers(7));
    std::vector<std::string> after = h.events();
    after.erase(after.begin(), after.begin() + static_cast<std::ptrdiff_t>(before));
    EXPECT_EQ(after, GetParam().cancelEvents);
    h.play(still(t + 0.02, t + 0.5, fingers(3)));
    h.frame(t + 0.51, {});
    h.until(t + 5);
    EXPECT_EQ(h.events().size(), before + GetParam().cancelEvents.size());
    EXPECT_THAT(pairingFaults(h.events()), IsEmpty());
    EXPECT_EQ(h.engine().state(), State::idle);
}

const Script pressedTouch = Script{{0, {{0, 500, 400}}}, {0.05, {{0, 500, 400}}}};
const Script draggingTouch = Script{{0, {{0, 500, 400}}}, {0.01, {{0, 530, 400}}}};
const Script scrollingTouch = moving(0, 0.05, {{0, 500, 400, 500, 500}});
const Script pinchingTouch = moving(0, 0.08, {{0, 400, 500, 384, 500}, {1, 600, 500, 616, 500}});
const Script rotatingTouch = Script{{0, {{0, 400, 500}, {1, 600, 500}}}, {0.01, {{0, 401, 530}, {1, 599, 470}}}};

INSTANTIATE_TEST_SUITE_P(
    Table, PalmCancels,
    ::testing::Values(
        CancelCase{"Pressed", pressedTouch, false, {"leftUp 500,400"}},
        CancelCase{"Dragging", draggingTouch, false, {"leftUp 530,400"}},
        CancelCase{"Scrolling", scrollingTouch, true, {"scroll dx=0 dy=0 phase=cancelled momentum=none"}},
        CancelCase{"Pinching", pinchingTouch, false, {"magnify 0.0000 phase=cancelled", "gesture end"}},
        CancelCase{"Rotating", rotatingTouch, false, {"rotate 0.00 phase=cancelled", "gesture end"}},
        CancelCase{"Gliding", scrollingTouch + lift(0.06), true, {"scroll dx=0 dy=0 phase=none momentum=end"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- resting fingers --------------------------------------------------------------------------

TEST(RestingFinger, AThumbRestingAtTheEdgeDoesNotTurnAMovingFingerIntoAPinch) {
    // The thumb rests at the display's edge (an edge touch never presses); two seconds later a
    // finger lands and moves away from it. Without rejection that is a pinch.
    Script script = still(0, 2, {{0, 10, 1000}});
    script = script + moving(2.01, 2.5, {{0, 10, 1000, 10, 1000}, {1, 400, 1000, 600, 1000}}) + lift(2.51);

    EngineHarness on;
    on.play(script);
    EXPECT_THAT(on.logs(), IsEmpty());
    EXPECT_THAT(on.events(), ElementsAre("move 10,1000", "move 205,1000"));

    Config config;
    config.palmRejection = false;
    EngineHarness off(config);
    off.play(script);
    EXPECT_THAT(off.logs(), ElementsAre("pinch started", "pinch ended"));
}

TEST(RestingFinger, IsDroppedOnlyWhenMoreThanHalfASecondOlderThanTheNewest) {
    // A thumb lands, a finger lands `gap` seconds later; both sit in an undecided two-finger
    // touch. Then the finger moves 20 points: the thumb is dropped only when the gap exceeds
    // 0.5 s, which leaves one finger, and a two-finger touch pauses on one finger.
    for (const double gap : {0.49, 0.5, 0.51}) {
        Config config;
        config.smoothing = false;
        EngineHarness h(config);
        // At the edge the thumb stays pending without pressing; the touch screen repeats its
        // frame while it rests.
        h.play(still(0, gap - 0.01, {{0, 10, 1000}}));
        h.frame(gap, {{0, 10, 1000}, {1, 500, 1000}});
        ASSERT_EQ(h.engine().state(), State::twoFingers);
        for (int k = 1; k <= 4; ++k) h.frame(gap + 0.01 * k, {{0, 10, 1000}, {1, 500, 1000 + 20 * k}});
        // Kept, the thumb and the finger are a pair whose midpoint moves: a scroll.
        const bool scrolled = std::find(h.logs().begin(), h.logs().end(), "scroll started (2 fingers)") != h.logs().end();
        EXPECT_EQ(scrolled, gap <= 0.5) << gap;
        h.frame(gap + 0.05, {});
    }
}

TEST(RestingFinger, TheSteeringFingerIsNeverDropped) {
    Config config;
    config.smoothing = false;
    EngineHarness h(config);
    // A press rests for a second while another finger lands and moves: the pressing finger
    // looks like a resting one, but it steers, so it stays and its own movement drags.
    h.play(still(0, 1.0, {{0, 500, 400}}));
    ASSERT_EQ(h.engine().state(), State::pressed);
    h.play(moving(1.01, 1.1, {{0, 500, 400, 500, 400}, {1, 900, 900, 1000, 900}}));
    h.frame(1.11, {{0, 511, 400}, {1, 1000, 900}});
    EXPECT_EQ(h.events().back(), "drag 511,400");
    EXPECT_EQ(h.logs().back(), "drag started at 500,400");
}

// ---- silence, reset, switching off --------------------------------------------------------------

TEST(Silence, AHeldButtonIsReleasedAQuarterSecondAfterTheLastReport) {
    EngineHarness h;
    std::vector<std::size_t> reported;
    h.engine().onTouches = [&](std::span<const GestureEngine::Touch> touches) { reported.push_back(touches.size()); };
    h.play(still(0, 0.1, {{0, 500, 400}}));  // pressed at 0.05
    h.until(0.1 + 0.25);
    EXPECT_EQ(h.engine().state(), State::pressed);
    h.until(0.1 + 0.3);
    EXPECT_EQ(h.engine().state(), State::idle);
    EXPECT_EQ(h.events().back(), "leftUp 500,400");
    ASSERT_EQ(h.logs().size(), 2u);
    int ms = 0;
    ASSERT_EQ(std::sscanf(h.logs()[0].c_str(), "no touch reports for %d ms; releasing", &ms), 1) << h.logs()[0];
    EXPECT_GE(ms, 250);
    EXPECT_LE(ms, 270);
    EXPECT_TRUE(h.logs()[1].starts_with("tap at 500,400 (pressed "));
    EXPECT_EQ(reported.back(), 0u);
}

TEST(Silence, ReleasesAPalmLockToo) {
    EngineHarness h;
    h.frame(0, fingers(6));
    h.until(0.5);
    EXPECT_FALSE(h.engine().palmLocked());
    EXPECT_EQ(h.engine().state(), State::idle);
    // The palm's contacts are still ignored until they lift; a finger of its own taps.
    h.play(still(0.6, 0.62, {{9, 500, 400}}) + lift(0.63));
    EXPECT_EQ(h.logs().back(), "tap at 500,400");
}

// A screen that stalls mid-drag and then reports the same finger again: the silence ends the
// drag, and the finger it released is not a new touch, so the next silence cannot click.
TEST(Silence, AFingerReportedAgainAfterItsReleaseIsIgnoredUntilItLifts) {
    Config config;
    config.smoothing = false;
    EngineHarness h(config);
    h.play(moving(0, 0.2, {{0, 500, 400, 700, 400}}));
    h.until(0.6);  // 0.4 s of silence
    h.play(still(0.6, 0.7, {{0, 700, 400}}));
    h.until(1.5);  // silent again
    h.play(still(1.5, 1.6, {{0, 700, 400}}));
    h.until(2.5);
    const std::vector<std::string> events = h.events();
    auto count = [&](std::string_view prefix) {
        return std::count_if(events.begin(), events.end(), [&](const std::string& e) { return e.starts_with(prefix); });
    };
    EXPECT_EQ(count("leftDown"), 1);
    EXPECT_EQ(count("leftUp"), 1);
    EXPECT_EQ(events.back(), "leftUp 700,400");
    EXPECT_EQ(h.engine().state(), State::idle);

    // Once it lifts, the same identifier is a finger again.
    h.play(lift(2.55) + still(2.6, 2.65, {{0, 300, 300}}) + lift(2.66));
    EXPECT_EQ(h.logs().back(), "tap at 300,300");
}

class ResetCancels : public ::testing::TestWithParam<CancelCase> {};

TEST_P(ResetCancels, EndsWhatWasBegunAndTheNextFrameStartsAFreshTouch) {
    Config config;
    config.smoothing = false;
    EngineHarness h(config);
    h.scrollable(GetParam().scrollable);
    h.play(GetParam().before);
    h.until(GetParam().before.back().t + 0.05);
    const std::size_t before = h.events().size();
    h.engine().reset();
    std::vector<std::string> after = h.events();
    after.erase(after.begin(), after.begin() + static_cast<std::ptrdiff_t>(before));
    EXPECT_EQ(after, GetParam().cancelEvents);
    EXPECT_EQ(h.engine().state(), State::idle);
    EXPECT_FALSE(h.engine().gliding());
    h.until(GetParam().before.back().t + 5);
    EXPECT_EQ(h.events().size(), before + GetParam().cancelEvents.size());
    EXPECT_THAT(pairingFaults(h.events()), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, ResetCancels,
    ::testing::Values(
        CancelCase{"Pressed", pressedTouch, false, {"leftUp 500,400"}},
        CancelCase{"Dragging", draggingTouch, false, {"leftUp 530,400"}},
        CancelCase{"Scrolling", scrollingTouch, true, {"scroll dx=0 dy=0 phase=cancelled momentum=none"}},
        CancelCase{"Pinching", pinchingTouch, false, {"magnify 0.0000 phase=cancelled", "gesture end"}},
        CancelCase{"Rotating", rotatingTouch, false, {"rotate 0.00 phase=cancelled", "gesture end"}},
        CancelCase{"Gliding", scrollingTouch + lift(0.06), true, {"scroll dx=0 dy=0 phase=none momentum=end"}},
        CancelCase{"Pending", Script{{0, {{0, 500, 400}}}}, false, {}},
        CancelCase{"UndecidedTwoFingers", Script{{0, {{0, 400, 500}, {1, 600, 500}}}}, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Reset, ClearsThePalmLock) {
    EngineHarness h;
    h.frame(0, fingers(6));
    h.engine().reset();
    EXPECT_FALSE(h.engine().palmLocked());
    h.play(still(0.01, 0.03, {{0, 500, 400}}) + lift(0.04));
    EXPECT_EQ(h.logs().back(), "tap at 500,400");
}

TEST(Enabled, WhenOffAFrameChangesNothingAndCallsNothing) {
    EngineHarness h;
    int calls = 0;
    h.engine().onTouches = [&](std::span<const GestureEngine::Touch>) { ++calls; };
    h.engine().enabled = false;
    h.until(3);
    h.frame(3, {{0, 500, 400}});
    h.frame(3.1, {});
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(h.records().lastTouchActivity(), 0);
    EXPECT_THAT(h.events(), IsEmpty());
    EXPECT_EQ(h.cursorPort().hideCalls, 0);
}

TEST(Enabled, AnEmptyFrameWhileIdlePostsNothing) {
    FakePointer pointer;
    EngineHarness h({}, &pointer);
    h.frame(1, {});
    h.until(2);
    EXPECT_THAT(h.events(), IsEmpty());
    EXPECT_THAT(h.logs(), IsEmpty());
    EXPECT_THAT(pointer.warps, IsEmpty());
    EXPECT_EQ(h.records().lastTouchActivity(), 1);
}

TEST(Mapping, ContactsOffEveryDisplayActLikeALift) {
    EngineHarness h;
    h.play(still(0, 0.03, {{0, 500, 400}}));
    h.mapper().displayID.reset();  // the display went away
    h.frame(0.04, {{0, 500, 400}});
    EXPECT_EQ(h.logs().back(), "tap at 500,400");
    EXPECT_EQ(h.engine().state(), State::idle);
}

// ---- callbacks and settings --------------------------------------------------------------------

TEST(Callbacks, OnTouchesGetsEveryFrameWithTheFirstPositionOfADuplicatedIdentifier) {
    EngineHarness h;
    std::vector<std::map<std::int64_t, Point>> seen;
    h.engine().onTouches = [&](std::span<const GestureEngine::Touch> touches) {
        std::map<std::int64_t, Point> frame;
        for (const auto& t : touches) {
            EXPECT_FALSE(frame.contains(t.id)) << "identifier reported twice";
            frame[t.id] = t.point;
        }
        seen.push_back(frame);
    };
    h.frame(0, {{0, 100, 100}, {1, 200, 200}, {0, 300, 300}});
    h.frame(0.01, fingers(6));  // a palm: still reported
    h.frame(0.02, {});
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], (std::map<std::int64_t, Point>{{0, {100, 100}}, {1, {200, 200}}}));
    EXPECT_EQ(seen[1].size(), 6u);
    EXPECT_TRUE(seen[2].empty());
}

TEST(Callbacks, ThePointerIsHiddenWhileTouchingAndShownWhenTheSettingGoesOff) {
    EngineHarness h;
    h.frame(0, {{0, 500, 400}});
    EXPECT_GE(h.cursorPort().hideCalls, 1);
    EXPECT_FALSE(h.cursorPort().visible());

    Config config = h.engine().config();
    config.hideCursorWhileTouching = false;
    h.engine().setConfig(config);
    EXPECT_TRUE(h.cursorPort().visible());
    const int hides = h.cursorPort().hideCalls;
    h.frame(0.01, {{0, 500, 400}});
    EXPECT_EQ(h.cursorPort().hideCalls, hides);
}

TEST(Callbacks, EveryMousePostReassertsTheHiddenPointer) {
    EngineHarness h;
    h.frame(0, {{0, 500, 400}});  // hidden for the touch, hidden again after its move
    EXPECT_EQ(h.cursorPort().hideCalls, 2);
    h.frame(0.01, {{0, 500, 400}});  // nothing posted: hidden once more for the frame only
    EXPECT_EQ(h.cursorPort().hideCalls, 3);
}

TEST(Callbacks, RealMouseUseShowsThePointer) {
    EngineHarness h;
    h.frame(0, {{0, 500, 400}});
    h.engine().realMouseUsed("(mouse/trackpad event type 5 at 1,1)");
    EXPECT_TRUE(h.cursorPort().visible());
}

TEST(Settings, ChangingThemMidTouchKeepsTheStateAndTheNextPressUsesTheNewDoubleTapRadius) {
    EngineHarness h;
    h.play(still(0, 0.06, {{0, 500, 400}}));
    ASSERT_EQ(h.engine().state(), State::pressed);
    Config config = h.engine().config();
    config.doubleTapRadius = 40;
    h.engine().setConfig(config);
    EXPECT_EQ(h.engine().state(), State::pressed);
    h.frame(0.07, {});
    // A tap 30 points off the press is a double click under the new radius.
    h.play(still(0.1, 0.11, {{1, 530, 400}}) + lift(0.12));
    h.until(0.12 + EventPoster::clickPauseSeconds);
    EXPECT_EQ(h.events().back(), "leftUp 500,400 clicks=2");
    EXPECT_THAT(pairingFaults(h.events()), IsEmpty());
}

// ---- the pointer return -------------------------------------------------------------------------

TEST(PointerReturn, AfterATapThePointerGoesBackWhereItWas) {
    FakePointer pointer;  // at (5, 7) when the touch begins
    EngineHarness h({}, &pointer);
    h.play(still(0, 0.02, {{0, 500, 400}}) + lift(0.03));
    h.until(0.03 + 0.14);
    EXPECT_THAT(pointer.warps, IsEmpty());
    h.until(0.03 + 0.16);
    EXPECT_THAT(pointer.warps, ElementsAre(Point{5, 7}));
    // Forgotten once returned: the next touch records the pointer afresh.
    pointer.where = Point{50, 70};
    h.play(still(1, 1.02, {{0, 500, 400}}) + lift(1.03));
    h.until(2);
    EXPECT_THAT(pointer.warps, ElementsAre(Point{5, 7}, Point{50, 70}));
}

TEST(PointerReturn, ANewTouchBeforeTheReturnCancelsItAndKeepsTheFirstHome) {
    FakePointer pointer;
    EngineHarness h({}, &pointer);
    h.play(still(0, 0.02, {{0, 500, 400}}) + lift(0.03));
    pointer.where = Point{500, 400};  // where the tap left it
    h.play(still(0.1, 0.12, {{0, 600, 400}}) + lift(0.13));
    h.until(0.13 + 0.1);
    EXPECT_THAT(pointer.warps, IsEmpty());
    h.until(1);
    EXPECT_THAT(pointer.warps, ElementsAre(Point{5, 7}));
}

TEST(PointerReturn, NotAfterRealMouseUseNorWithTheSettingOff) {
    {
        FakePointer pointer;
        EngineHarness h({}, &pointer);
        h.play(still(0, 0.02, {{0, 500, 400}}) + lift(0.03));
        h.engine().realMouseUsed("(mouse/trackpad event type 5 at 1,1)");
        h.until(1);
        EXPECT_THAT(pointer.warps, IsEmpty());
    }
    {
        FakePointer pointer;
        Config config;
        config.returnPointerAfterTouch = false;
        EngineHarness h(config, &pointer);
        h.play(still(0, 0.02, {{0, 500, 400}}) + lift(0.03));
        h.until(1);
        EXPECT_THAT(pointer.warps, IsEmpty());
    }
}

TEST(PointerReturn, AfterAGlideItWaitsForTheGlideToStop) {
    FakePointer pointer;
    Config config;
    config.smoothing = false;
    EngineHarness h(config, &pointer);
    h.scrollable(true);
    Script flick{{0, {{0, 500, 300}}}, {0.01, {{0, 500, 320}}}};
    for (int k = 1; k <= 6; ++k) flick.push_back({0.01 + 0.01 * k, {{0, 500, 320 + 100 * k}}});
    h.play(flick + lift(0.08));
    h.until(2);
    EXPECT_THAT(pointer.warps, IsEmpty());
    while (h.engine().gliding()) h.until(h.clock().now() + 0.001);
    const double stopped = h.clock().now();
    h.until(stopped + 0.04);
    EXPECT_THAT(pointer.warps, IsEmpty());
    h.until(stopped + 0.06);
    EXPECT_THAT(pointer.warps, ElementsAre(Point{5, 7}));
}

TEST(PointerReturn, AfterAPalmLifts) {
    FakePointer pointer;
    EngineHarness h({}, &pointer);
    h.frame(0, {{0, 500, 400}});  // the touch records the pointer
    h.frame(0.01, fingers(6));
    h.frame(0.02, {});
    h.until(0.2);
    EXPECT_THAT(pointer.warps, ElementsAre(Point{5, 7}));
}

// ---- idle cost --------------------------------------------------------------------------------

TEST(IdleCost, NoTimerFiresWhileNoFingerTouchesAndNoGlideRuns) {
    FakePointer pointer;
    EngineHarness h({}, &pointer);
    h.scrollable(true);
    h.until(60);
    EXPECT_EQ(h.clock().firings(), 0u);
    EXPECT_EQ(h.clock().pending(), 0u);

    // A drag, a flick with its glide, a palm and a touch that fell silent; then a minute of idle.
    h.play(Script{{60, {{0, 500, 400}}}, {60.01, {{0, 600, 400}}}} + lift(60.02));
    Script flick{{61, {{0, 500, 300}}}, {61.01, {{0, 500, 320}}}};
    for (int k = 1; k <= 6; ++k) flick.push_back({61.01 + 0.01 * k, {{0, 500, 320 + 100 * k}}});
    h.play(flick + lift(61.08));
    h.frame(65, fingers(6));
    h.frame(65.01, {});
    h.frame(66, {{0, 500, 400}});
    h.until(70);
    EXPECT_GT(h.clock().firings(), 0u);
    EXPECT_EQ(h.engine().state(), State::idle);
    const std::size_t busy = h.clock().firings();
    h.until(130);
    EXPECT_EQ(h.clock().firings(), busy);
    EXPECT_EQ(h.clock().pending(), 0u);
}

TEST(IdleCost, TheTickRunsEvery20msWhileATouchIsInProgress) {
    EngineHarness h;
    h.frame(0, {{0, 10, 400}});  // an edge touch: pending, no other timer
    const std::size_t start = h.clock().firings();
    h.play(still(0.01, 0.2, {{0, 10, 400}}));
    EXPECT_NEAR(static_cast<double>(h.clock().firings() - start), 10, 1);
}

// ---- the pairing checker itself ------------------------------------------------------------------

TEST(PairingChecker, FindsEveryKindOfUnbalancedSequence) {
    using Events = std::vector<std::string>;
    EXPECT_THAT(pairingFaults(Events{"leftDown 1,1", "drag 2,2", "leftUp 2,2"}), IsEmpty());
    EXPECT_THAT(pairingFaults(Events{"leftDown 1,1"}), ElementsAre("left button left down"));
    EXPECT_EQ(pairingFaults(Events{"leftUp 1,1"}).size(), 1u);
    EXPECT_EQ(pairingFaults(Events{"drag 1,1"}).size(), 1u);
    EXPECT_EQ(pairingFaults(Events{"rightDown 1,1"}).size(), 1u);
    EXPECT_EQ(pairingFaults(Events{"scroll dx=0 dy=1 phase=began momentum=none"}).size(), 1u);
    EXPECT_EQ(pairingFaults(Events{"scroll dx=0 dy=1 phase=changed momentum=none"}).size(), 1u);
    EXPECT_EQ(pairingFaults(Events{"scroll dx=0 dy=1 phase=none momentum=begin"}).size(), 1u);
    EXPECT_EQ(pairingFaults(Events{"gesture begin", "magnify 0.0000 phase=began"}).size(), 1u);
    EXPECT_EQ(pairingFaults(Events{"rotate 0.00 phase=began"}).size(), 1u);
}

}  // namespace
}  // namespace quorvia::testing
