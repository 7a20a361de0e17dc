// What the poster builds and posts through the event-output port.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "events/EventPoster.h"
#include "events/OwnEvent.h"
#include "platform/sim/SimDoubleClickInterval.h"
#include "platform/sim/SimEventOutput.h"
#include "platform/sim/SimLauncher.h"
#include "platform/sim/VirtualScheduler.h"

namespace quorvia {
namespace {

using Phase = EventPoster::ScrollPhase;
using Momentum = EventPoster::MomentumPhase;
using Gesture = EventPoster::GesturePhase;
using Kind = SimEventOutput::Kind;
using Record = SimEventOutput::Record;

class EventPosterTest : public ::testing::Test {
protected:
    void SetUp() override { resetEventRecords(); }

    // The mouse events posted so far, as (type, click state) pairs.
    std::vector<std::pair<MouseEventType, std::int64_t>> mouseEvents() const {
        std::vector<std::pair<MouseEventType, std::int64_t>> result;
        for (const Record& r : output.posted) {
            if (r.kind == Kind::mouse) result.emplace_back(r.mouseType, r.integerField(EventField::mouseClickState));
        }
        return result;
    }
    const Record& lastPosted() const { return output.posted.back(); }

    VirtualScheduler scheduler;  // starts at 1000 s
    SimEventOutput output;
    SimLauncher launcher;
    SimDoubleClickInterval interval;  // 0.5 s
    EventPoster poster{scheduler, &output, &launcher, &interval};
};

// ---- click counting ---------------------------------------------------------------------------

struct SecondPressRow {
    const char* name;
    double delay;  // seconds after the first press
    Point second;  // the first press is at (100, 100)
    std::int64_t clickState;
};

TEST_F(EventPosterTest, SecondPressCountsOnlyStrictlyWithinIntervalAndRadius) {
    const std::vector<SecondPressRow> rows = {
        {"same spot just inside the interval", 0.499, {100, 100}, 2},
        {"same spot exactly one interval later", 0.5, {100, 100}, 1},
        {"same spot just after the interval", 0.501, {100, 100}, 1},
        {"just inside the radius", 0.1, {124.99, 100}, 2},
        {"exactly at the radius", 0.1, {115, 120}, 1},  // 3-4-5: distance 25
        {"just outside the radius", 0.1, {100, 125.01}, 1},
    };
    for (const SecondPressRow& row : rows) {
        SCOPED_TRACE(row.name);
        VirtualScheduler clock;
        SimEventOutput out;
        SimDoubleClickInterval halfSecond;
        EventPoster p(clock, &out, nullptr, &halfSecond);
        p.leftDown({100, 100});
        p.leftUp({100, 100});
        clock.advance(row.delay);
        const Point pressed = p.leftDown(row.second);
        ASSERT_EQ(out.posted.back().mouseType, MouseEventType::leftMouseDown);
        EXPECT_EQ(out.posted.back().integerField(EventField::mouseClickState), row.clickState);
        EXPECT_EQ(pressed, (row.clickState == 2 ? Point{100, 100} : row.second));
    }
}

TEST_F(EventPosterTest, ClickStateRisesToThreeAndStaysThere) {
    for (int i = 0; i < 4; ++i) {
        poster.click({200, 200});
        scheduler.advance(0.2);
    }
    using T = MouseEventType;
    const std::vector<std::pair<T, std::int64_t>> expected = {
        {T::mouseMoved, 1}, {T::leftMouseDown, 1}, {T::leftMouseUp, 1},  //
        {T::mouseMoved, 1}, {T::leftMouseDown, 2}, {T::leftMouseUp, 2},  //
        {T::mouseMoved, 1}, {T::leftMouseDown, 3}, {T::leftMouseUp, 3},  //
        {T::mouseMoved, 1}, {T::leftMouseDown, 3}, {T::leftMouseUp, 3},
    };
    EXPECT_EQ(mouseEvents(), expected);
}

TEST_F(EventPosterTest, NearbySecondTapSnapsOntoTheFirstAndReleasesThere) {
    poster.click({100, 100});
    scheduler.advance(0.2);
    output.posted.clear();

    poster.click({110, 100});
    ASSERT_EQ(output.posted.size(), 4u);
    // move to the finger, move back onto the first press, press and release there
    EXPECT_EQ(output.posted[0].location, (Point{110, 100}));
    EXPECT_EQ(output.posted[1].mouseType, MouseEventType::mouseMoved);
    EXPECT_EQ(output.posted[1].location, (Point{100, 100}));
    EXPECT_EQ(output.posted[2].mouseType, MouseEventType::leftMouseDown);
    EXPECT_EQ(output.posted[2].location, (Point{100, 100}));
    EXPECT_EQ(output.posted[2].integerField(EventField::mouseClickState), 2);
    EXPECT_EQ(output.posted[3].mouseType, MouseEventType::leftMouseUp);
    EXPECT_EQ(output.posted[3].location, (Point{100, 100}));
    EXPECT_EQ(output.posted[3].integerField(EventField::mouseClickState), 2);
}

TEST_F(EventPosterTest, ThirdPressIsMeasuredFromTheFirstPressNotTheSecond) {
    poster.leftDown({100, 100});
    scheduler.advance(0.1);
    EXPECT_EQ(poster.leftDown({120, 100}), (Point{100, 100}));  // 20 from the first: counts
    scheduler.advance(0.1);
    // 20 from the second but 40 from the first: a new sequence where the finger is
    EXPECT_EQ(poster.leftDown({140, 100}), (Point{140, 100}));
    EXPECT_EQ(poster.clickCount(), 1);
}

TEST_F(EventPosterTest, RightClickEndsTheClickSequence) {
    poster.click({100, 100});
    poster.rightClick({100, 100});
    poster.leftDown({100, 100});
    EXPECT_EQ(lastPosted().integerField(EventField::mouseClickState), 1);
    EXPECT_EQ(poster.clickCount(), 1);
}

TEST_F(EventPosterTest, FirstPressIsSingleEvenWhenTheClockStartsNearZero) {
    // A monotonic clock may read under one double-click interval; a fresh poster (or one just
    // after a right click) must still not count its first press as a second one.
    VirtualScheduler early(0.1);
    SimEventOutput out;
    EventPoster p(early, &out);
    EXPECT_EQ(p.leftDown({0, 0}), (Point{0, 0}));
    EXPECT_EQ(p.clickCount(), 1);
    p.rightClick({0, 0});
    p.leftDown({0, 0});
    EXPECT_EQ(p.clickCount(), 1);
}

TEST_F(EventPosterTest, DoubleClickIntervalIsReadAtEachPress) {
    interval.value = 1.0;
    poster.leftDown({10, 10});
    scheduler.advance(0.8);
    poster.leftDown({10, 10});
    EXPECT_EQ(poster.clickCount(), 2);
    interval.value = 0.25;
    scheduler.advance(0.3);
    poster.leftDown({10, 10});
    EXPECT_EQ(poster.clickCount(), 1);
}

// ---- event contents ---------------------------------------------------------------------------

TEST_F(EventPosterTest, EveryPostedEventCarriesTheMarker) {
    poster.click({1, 1});
    poster.rightClick({1, 1});
    poster.drag({2, 2});
    poster.scroll(1, 2, Phase::began, Momentum::none);
    poster.magnify(0.1, Gesture::began);
    poster.rotate(2, Gesture::ended);
    poster.press(Shortcut::showDesktop);
    ASSERT_EQ(output.posted.size(), 14u);
    for (const Record& r : output.posted) EXPECT_EQ(r.integerField(EventField::sourceUserData), 0x51554F52);
    EXPECT_EQ(output.open(), 0u);
}

TEST_F(EventPosterTest, MouseEventsUseTheirTypeAndButton) {
    poster.rightClick({5, 6});
    poster.drag({7, 8});
    ASSERT_EQ(output.posted.size(), 4u);
    EXPECT_EQ(output.posted[0].mouseType, MouseEventType::mouseMoved);
    EXPECT_EQ(output.posted[0].button, MouseButton::left);
    EXPECT_EQ(output.posted[1].mouseType, MouseEventType::rightMouseDown);
    EXPECT_EQ(output.posted[1].button, MouseButton::right);
    EXPECT_EQ(output.posted[2].mouseType, MouseEventType::rightMouseUp);
    EXPECT_EQ(output.posted[2].button, MouseButton::right);
    EXPECT_EQ(output.posted[2].integerField(EventField::mouseClickState), 1);
    EXPECT_EQ(output.posted[3].mouseType, MouseEventType::leftMouseDragged);
    EXPECT_EQ(output.posted[3].location, (Point{7, 8}));
}

TEST_F(EventPosterTest, ClickPausesOnceBetweenPressAndRelease) {
    std::vector<std::size_t> postedAtPause;
    output.onPause = [&](double) { postedAtPause.push_back(output.posted.size()); };
    poster.click({1, 1});
    poster.rightClick({1, 1});
    EXPECT_EQ(output.pauses, (std::vector<double>{0.015, 0.015}));
    // after move + press; after move + right press
    EXPECT_EQ(postedAtPause, (std::vector<std::size_t>{2, 5}));
}

TEST_F(EventPosterTest, ScrollEventIsContinuousWithPhasesAndWheelsInPixels) {
    poster.scrollPoint = {640, 360};
    poster.scroll(-3, 12, Phase::changed, Momentum::none);
    poster.scroll(0, 4, Phase::none, Momentum::continue_);
    ASSERT_EQ(output.posted.size(), 2u);
    const Record& s = output.posted[0];
    EXPECT_EQ(s.kind, Kind::scroll);
    EXPECT_EQ(s.wheel1, 12);  // vertical
    EXPECT_EQ(s.wheel2, -3);  // horizontal
    EXPECT_EQ(s.location, (Point{640, 360}));
    EXPECT_EQ(s.integerField(EventField::scrollIsContinuous), 1);
    EXPECT_EQ(s.integerField(EventField::scrollPhase), 2);
    EXPECT_EQ(s.integerField(EventField::scrollMomentumPhase), 0);
    EXPECT_EQ(output.posted[1].integerField(EventField::scrollPhase), 0);
    EXPECT_EQ(output.posted[1].integerField(EventField::scrollMomentumPhase), 2);
    EXPECT_EQ(lastPostedPoint, (Point{640, 360}));
}

TEST_F(EventPosterTest, ScrollAtPointerFollowsTheLivePointer) {
    poster.scrollPoint = {640, 360};
    poster.scrollAtPointer = true;
    output.pointer = Point{10, 20};
    poster.scroll(0, 1, Phase::none, Momentum::continue_);
    EXPECT_EQ(lastPosted().location, (Point{10, 20}));
    EXPECT_EQ(lastPostedPoint, (Point{10, 20}));

    output.pointer.reset();  // the pointer cannot be read: fall back to the scroll point
    poster.scroll(0, 1, Phase::none, Momentum::continue_);
    EXPECT_EQ(lastPosted().location, (Point{640, 360}));
    EXPECT_EQ(lastPostedPoint, (Point{640, 360}));
}

struct GestureRow {
    const char* name;
    Gesture phase;
    std::vector<std::int64_t> kinds;  // field 110 of each posted event
};

TEST_F(EventPosterTest, GestureStepsAreFramedByBeginAndEndEvents) {
    const std::vector<GestureRow> rows = {
        {"began", Gesture::began, {61, 8}},
        {"changed", Gesture::changed, {8}},
        {"ended", Gesture::ended, {8, 62}},
        {"cancelled", Gesture::cancelled, {8, 62}},
    };
    for (const GestureRow& row : rows) {
        SCOPED_TRACE(row.name);
        output.posted.clear();
        poster.magnify(0.05, row.phase);
        std::vector<std::int64_t> kinds;
        for (const Record& r : output.posted) kinds.push_back(r.integerField(EventField::gestureKind));
        EXPECT_EQ(kinds, row.kinds);
    }
}

TEST_F(EventPosterTest, GestureEventsCarryTheirFieldsAtTheScrollPoint) {
    poster.scrollPoint = {50, 60};
    output.pointer = Point{1, 1};
    poster.scrollAtPointer = true;  // never applies to gestures
    poster.magnify(0.125, Gesture::began);
    poster.rotate(-2.5, Gesture::changed);
    ASSERT_EQ(output.posted.size(), 3u);
    for (const Record& r : output.posted) {
        EXPECT_EQ(r.kind, Kind::blank);
        EXPECT_EQ(r.integerField(EventField::eventType), 29);
        EXPECT_EQ(r.location, (Point{50, 60}));
    }
    const Record& m = output.posted[1];
    EXPECT_EQ(m.integerField(EventField::gestureKind), 8);
    EXPECT_EQ(m.integerField(EventField::gesturePhase), 1);
    EXPECT_EQ(m.doubleField(EventField::gestureMagnification), 0.125);
    const Record& r = output.posted[2];
    EXPECT_EQ(r.integerField(EventField::gestureKind), 5);
    EXPECT_EQ(r.integerField(EventField::gesturePhase), 2);
    EXPECT_EQ(r.doubleField(EventField::gestureRotation), -2.5);
    EXPECT_FALSE(r.doubleField(EventField::gestureMagnification).has_value());
}

TEST_F(EventPosterTest, GesturesAndKeysLeaveTheRecordsAndPointerHookAlone) {
    int runs = 0;
    poster.afterMousePost = [&] { ++runs; };
    poster.scrollPoint = {50, 60};
    poster.magnify(0.1, Gesture::began);
    poster.rotate(0.1, Gesture::ended);
    poster.press(Shortcut::back);
    EXPECT_EQ(lastPostedPoint, (Point{-99999, -99999}));
    EXPECT_EQ(lastPostedTime, 0);
    poster.scroll(0, 1, Phase::began, Momentum::none);
    EXPECT_EQ(runs, 0);
}

TEST_F(EventPosterTest, WithoutGestureFieldsGesturesAreSkippedButStillDescribed) {
    output.gestureFields = false;
    poster.magnify(0.1, Gesture::began);
    poster.rotate(0.1, Gesture::cancelled);
    EXPECT_TRUE(output.posted.empty());
    EXPECT_EQ(output.open(), 0u);
}

TEST_F(EventPosterTest, PointerHookRunsAfterEachMouseEventEvenWhenCreationFails) {
    int runs = 0;
    poster.afterMousePost = [&] { ++runs; };
    poster.click({1, 1});
    EXPECT_EQ(runs, 3);
    output.failCreation = true;
    scheduler.advance(1);
    poster.rightClick({9, 9});
    EXPECT_EQ(runs, 6);
    EXPECT_EQ(output.posted.size(), 3u);
    // the records follow even an event that could not be built
    EXPECT_EQ(lastPostedPoint, (Point{9, 9}));
    EXPECT_EQ(lastPostedTime, scheduler.now());
}

TEST_F(EventPosterTest, FailedCreationPostsNothingAndLeaksNothing) {
    output.failCreation = true;
    poster.click({1, 1});
    poster.scroll(1, 1, Phase::began, Momentum::none);
    poster.magnify(1, Gesture::began);
    poster.press(Shortcut::forward);
    EXPECT_TRUE(output.posted.empty());
    EXPECT_EQ(output.open(), 0u);
}

// ---- shortcuts and applications ---------------------------------------------------------------

TEST_F(EventPosterTest, PressPostsKeyDownThenUpWithExactlyTheShortcutFlags) {
    poster.press(Shortcut::back);
    ASSERT_EQ(output.posted.size(), 2u);
    EXPECT_EQ(output.posted[0].kind, Kind::keyboard);
    EXPECT_EQ(output.posted[0].key, 33);
    EXPECT_TRUE(output.posted[0].keyDown);
    EXPECT_FALSE(output.posted[1].keyDown);
    for (const Record& r : output.posted) {
        EXPECT_EQ(r.flags, 0x100000u);
        EXPECT_EQ(r.integerField(EventField::sourceUserData), touchEventMarker);
    }
    EXPECT_TRUE(output.pauses.empty());
}

TEST(Shortcut, TableHoldsTheDesktopShortcuts) {
    struct Row {
        const Shortcut* shortcut;
        const char* name;
        std::uint16_t key;
        std::uint64_t flags;
    };
    const std::vector<Row> rows = {
        {&Shortcut::spaceRight, "next desktop (Ctrl+Right)", 124, 0xA40000},
        {&Shortcut::spaceLeft, "previous desktop (Ctrl+Left)", 123, 0xA40000},
        {&Shortcut::missionControl, "Mission Control (Ctrl+Up)", 126, 0xA40000},
        {&Shortcut::appExpose, "App Expos\xC3\xA9 (Ctrl+Down)", 125, 0xA40000},
        {&Shortcut::back, "back (Cmd+[)", 33, 0x100000},
        {&Shortcut::forward, "forward (Cmd+])", 30, 0x100000},
        {&Shortcut::showDesktop, "show desktop (F11)", 103, 0x800000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.shortcut->name, row.name);
        EXPECT_EQ(row.shortcut->key, row.key);
        EXPECT_EQ(row.shortcut->flags, row.flags);
    }
    EXPECT_EQ(Shortcut::arrow, 0xA00000u);
    EXPECT_EQ(EventPoster::Shortcut::appExpose.action, Shortcut::Action::appExpose);
}

TEST_F(EventPosterTest, OpeningAMissingApplicationLogsOneLine) {
    test::LogCapture log;
    launcher.installed = {"/System/Applications/Apps.app"};
    poster.openApp("/System/Applications/Apps.app");
    poster.openApp("/nowhere/Missing.app");
    EXPECT_EQ(launcher.opened, (std::vector<std::string>{"/System/Applications/Apps.app", "/nowhere/Missing.app"}));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].rfind("could not open /nowhere/Missing.app: ", 0), 0u) << log.lines[0];
}

TEST_F(EventPosterTest, OpenAppReturnsBeforeTheOutcomeArrives) {
    test::LogCapture log;
    launcher.deferCompletions = true;
    poster.openApp("/nowhere/Missing.app");
    EXPECT_TRUE(log.lines.empty());
    launcher.finishPending();
    EXPECT_EQ(log.lines.size(), 1u);
}

// ---- phases -----------------------------------------------------------------------------------

TEST(EventPosterPhases, RawValuesRoundTripAndUnknownValuesGiveNoPhase) {
    for (const Phase p : {Phase::none, Phase::began, Phase::changed, Phase::ended, Phase::cancelled, Phase::mayBegin}) {
        EXPECT_EQ(EventPoster::scrollPhase(EventPoster::rawValue(p)), p);
    }
    for (const Momentum m : {Momentum::none, Momentum::begin, Momentum::continue_, Momentum::end}) {
        EXPECT_EQ(EventPoster::momentumPhase(EventPoster::rawValue(m)), m);
    }
    for (const Gesture g : {Gesture::began, Gesture::changed, Gesture::ended, Gesture::cancelled}) {
        EXPECT_EQ(EventPoster::gesturePhase(EventPoster::rawValue(g)), g);
    }
    EXPECT_EQ(EventPoster::rawValue(Phase::mayBegin), 128);
    EXPECT_EQ(EventPoster::rawValue(Gesture::cancelled), 8);
    EXPECT_EQ(EventPoster::rawValue(Momentum::end), 3);
    EXPECT_FALSE(EventPoster::scrollPhase(3).has_value());
    EXPECT_FALSE(EventPoster::scrollPhase(-1).has_value());
    EXPECT_FALSE(EventPoster::momentumPhase(4).has_value());
    EXPECT_FALSE(EventPoster::gesturePhase(0).has_value());
    EXPECT_FALSE(EventPoster::gesturePhase(128).has_value());
}

}  // namespace
}  // namespace quorvia
