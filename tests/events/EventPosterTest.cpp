// What the poster asks of the event-output port, and what it keeps: click sequences, the
// scroll location and the own-event records.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "events/DesktopShortcuts.h"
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
using Action = Shortcut::Action;

// Drives EventPoster with a virtual clock and in-memory ports, then reads back the events it
// posted in order. A click posts a move and a press at once and owes its release to a timer; a
// later request, or the poster's destruction, sends that release early. Presses are also compared
// with earlier ones to number double and triple clicks. Mouse and scroll events update the shared
// OwnEvents records, while gestures and shortcuts do not. Shortcuts come from the desktop's table
// and applications go through the launcher port.
const DesktopShortcuts& common() {
    return DesktopShortcuts::forDesktop("");
}

class EventPosterTest : public ::testing::Test {
protected:
    // The pointer calls so far, as (kind, click count) pairs.
    std::vector<std::pair<Kind, int>> mouseEvents() const {
        std::vector<std::pair<Kind, int>> result;
        // Every posted record is copied without filtering by kind, so a stray scroll or key event
        // would also show up in a comparison.
        for (const Record& r : output.posted) result.emplace_back(r.kind, r.clicks);
        return result;
    }
    // Needs at least one posted event, since back() on an empty vector is undefined.
    const Record& lastPosted() const { return output.posted.back(); }

    VirtualScheduler scheduler;  // starts at 1000 s
    SimEventOutput output;
    OwnEvents records;
    SimLauncher launcher;
    SimDoubleClickInterval interval;  // 0.5 s
    // Declared last, so it is destroyed first: the poster may still send an owed release on
    // destruction, and the output, clock and records it uses must be alive then.
    EventPoster poster{scheduler, output, records, common(), &launcher, interval};
};

// ---- click counting ---------------------------------------------------------------------------

struct SecondPressRow {
    const char* name;
    double delay;  // seconds after the first press
    Point second;  // the first press is at (100, 100)
    // Also decides the expected landing point: 2 means the press snaps to the first one, 1 means
    // it stays where the finger is.
    std::int64_t clickState;
};

// Both limits are exclusive. A press exactly 0.5 s later, or exactly 25 points away, starts a new
// sequence.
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
        // Every row gets its own clock, output and poster, so no click sequence carries over from
        // the row before.
        VirtualScheduler clock;
        SimEventOutput out;
        OwnEvents own;
        SimDoubleClickInterval halfSecond;
        EventPoster p(clock, out, own, common(), nullptr, halfSecond);
        p.leftDown({100, 100});
        p.leftUp({100, 100});
        clock.advance(row.delay);
        const Point pressed = p.leftDown(row.second);
        ASSERT_EQ(out.posted.back().kind, Kind::press);
        EXPECT_EQ(out.posted.back().clicks, row.clickState);
        // leftDown returns the point it really pressed at, which differs from the requested one
        // when the press counts as a second click.
        EXPECT_EQ(pressed, (row.clickState == 2 ? Point{100, 100} : row.second));
    }
}

TEST_F(EventPosterTest, ClickStateRisesToThreeAndStaysThere) {
    for (int i = 0; i < 4; ++i) {
        // Presses fall at 0, 0.2, 0.4 and 0.6 s. The fourth is more than 0.5 s after the first yet
        // still counts as 3, so the interval runs from the previous press, not from the start of
        // the sequence.
        poster.click({200, 200});
        scheduler.advance(0.2);
    }
    const std::vector<std::pair<Kind, int>> expected = {
        {Kind::move, 0}, {Kind::press, 1}, {Kind::release, 1},  //
        {Kind::move, 0}, {Kind::press, 2}, {Kind::release, 2},  //
        {Kind::move, 0}, {Kind::press, 3}, {Kind::release, 3},  //
        {Kind::move, 0}, {Kind::press, 3}, {Kind::release, 3},
    };
    EXPECT_EQ(mouseEvents(), expected);
}

TEST_F(EventPosterTest, NearbySecondTapSnapsOntoTheFirstAndReleasesThere) {
    poster.click({100, 100});
    // Long enough for the first click's release to go out, so that clearing the list leaves only
    // the second click's events to check.
    scheduler.advance(0.2);
    output.posted.clear();

    poster.click({110, 100});
    scheduler.advance(EventPoster::clickPauseSeconds);
    ASSERT_EQ(output.posted.size(), 4u);
    // move to the finger, move back onto the first press, press and release there
    EXPECT_EQ(output.posted[0].at, (Point{110, 100}));
    EXPECT_EQ(output.posted[1].kind, Kind::move);
    EXPECT_EQ(output.posted[1].at, (Point{100, 100}));
    EXPECT_EQ(output.posted[2].kind, Kind::press);
    EXPECT_EQ(output.posted[2].at, (Point{100, 100}));
    EXPECT_EQ(output.posted[2].clicks, 2);
    EXPECT_EQ(output.posted[3].kind, Kind::release);
    EXPECT_EQ(output.posted[3].at, (Point{100, 100}));
    EXPECT_EQ(output.posted[3].clicks, 2);
}

// Distance is measured from the press that began the sequence, so a run of small steps cannot
// carry a multiple click across the screen.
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
    // The clock does not move here, so without the right click in between, the next left press
    // would count as 2.
    poster.rightClick({100, 100});
    poster.leftDown({100, 100});
    EXPECT_EQ(lastPosted().clicks, 1);
    EXPECT_EQ(poster.clickCount(), 1);
}

TEST_F(EventPosterTest, FirstPressIsSingleEvenWhenTheClockStartsNearZero) {
    // A monotonic clock may read under one double-click interval; a fresh poster (or one just
    // after a right click) must still not count its first press as a second one.
    VirtualScheduler early(0.1);
    SimEventOutput out;
    OwnEvents own;
    EventPoster p(early, out, own, common());
    // If "no press yet" were kept as time 0 at the origin, this press at 0.1 s would look like a
    // second click there.
    EXPECT_EQ(p.leftDown({0, 0}), (Point{0, 0}));
    EXPECT_EQ(p.clickCount(), 1);
    // The right click resets the sequence, which must bring back the same "no press yet" state
    // even this close to time zero.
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
    // The gap of 0.3 s would pass under the earlier 1.0 s setting but not under 0.25 s, so a count
    // of 1 shows that the value was read afresh.
    interval.value = 0.25;
    scheduler.advance(0.3);
    poster.leftDown({10, 10});
    EXPECT_EQ(poster.clickCount(), 1);
}

// ---- what reaches the output ------------------------------------------------------------------

TEST_F(EventPosterTest, RightClickIsARightPressAndReleaseAtThePoint) {
    poster.rightClick({5, 6});
    // The clock never advances in this test; the drag is what pushes the right button's release
    // out, which is why it is third in the list.
    poster.drag({7, 8});
    ASSERT_EQ(output.posted.size(), 4u);
    EXPECT_EQ(output.posted[0].kind, Kind::move);
    EXPECT_EQ(output.posted[1].kind, Kind::press);
    EXPECT_EQ(output.posted[1].button, MouseButton::right);
    EXPECT_EQ(output.posted[2].kind, Kind::release);
    EXPECT_EQ(output.posted[2].button, MouseButton::right);
    EXPECT_EQ(output.posted[2].at, (Point{5, 6}));
    EXPECT_EQ(output.posted[3].kind, Kind::drag);
    EXPECT_EQ(output.posted[3].at, (Point{7, 8}));
}

// The release comes one pause after its press, on a timer: nothing waits. Whatever the poster is
// asked before then sends the release first, so the events keep the order of the calls.
TEST_F(EventPosterTest, AClicksReleaseFollowsThePauseOrGoesAheadOfTheNextEvent) {
    using Kinds = std::vector<Kind>;
    struct Row {
        const char* name;
        std::function<void(EventPoster&)> meanwhile;  // within the pause
        Kinds expected;                                // after the click's move and press
    };
    const Row rows[] = {
        {"nothing: the release at the end of the pause", [](EventPoster&) {}, {Kind::release}},
        {"a move", [](EventPoster& p) { p.move({2, 2}); }, {Kind::release, Kind::move}},
        {"a drag", [](EventPoster& p) { p.drag({2, 2}); }, {Kind::release, Kind::drag}},
        {"another click",
         [](EventPoster& p) { p.click({1, 1}); },
         {Kind::release, Kind::move, Kind::press, Kind::release}},
        {"a right click", [](EventPoster& p) { p.rightClick({1, 1}); }, {Kind::release, Kind::move, Kind::press, Kind::release}},
        {"a scroll",
         [](EventPoster& p) { p.scroll(0, 1, Phase::began, Momentum::none, {}); },
         {Kind::release, Kind::scroll}},
        {"a pinch", [](EventPoster& p) { p.magnify(0.1, Gesture::began, {}); }, {Kind::release, Kind::magnify}},
        {"a shortcut", [](EventPoster& p) { p.press(Action::back); }, {Kind::release, Kind::shortcut, Kind::shortcut}},
        {"a key", [](EventPoster& p) { p.tapKey(keysym::tab); }, {Kind::release, Kind::key, Kind::key}},
        {"text", [](EventPoster& p) { p.type("a"); }, {Kind::release, Kind::text}},
        {"the launcher", [](EventPoster& p) { p.openApp(std::string(EventPoster::launcherPath)); }, {Kind::release}},
    };
    for (const Row& row : rows) {
        // Both buttons owe their release in the same way, and the early release must name the
        // button that was pressed.
        for (const MouseButton button : {MouseButton::left, MouseButton::right}) {
            SCOPED_TRACE(std::string(row.name) + (button == MouseButton::left ? ", left" : ", right"));
            VirtualScheduler clock;
            SimEventOutput out;
            OwnEvents own;
            SimLauncher apps;
            EventPoster p(clock, out, own, common(), &apps);
            button == MouseButton::left ? p.click({1, 1}) : p.rightClick({1, 1});
            ASSERT_EQ(out.posted.size(), 2u) << "move and press, the release still owed";
            // Stops halfway through the pause, so the release is still owed when the row's action
            // runs.
            clock.advance(EventPoster::clickPauseSeconds / 2);
            row.meanwhile(p);
            // A further whole pause covers both the first release, if nothing sent it early, and
            // the release owed by a click made in the meantime.
            clock.advance(EventPoster::clickPauseSeconds);
            Kinds got;
            // Skips the move and press already checked, so the comparison starts at the release.
            for (std::size_t i = 2; i < out.posted.size(); ++i) got.push_back(out.posted[i].kind);
            EXPECT_EQ(got, row.expected);
            EXPECT_EQ(out.posted[2].button, button);
            EXPECT_EQ(out.posted[2].at, (Point{1, 1}));
            // A release sent early must leave no timer behind, or the button would be released
            // twice.
            EXPECT_EQ(clock.pending(), 0u);
        }
    }
}

TEST_F(EventPosterTest, TheReleaseIsRecordedWhenItIsSentAndAPosterThatGoesAwaySendsIt) {
    const double pressed = scheduler.now();
    poster.click({3, 4});
    scheduler.advance(1);
    // The clock has moved on a full second, but the record holds the moment the release was due
    // and sent.
    EXPECT_EQ(records.lastPostedTime(), pressed + EventPoster::clickPauseSeconds);

    // Declared outside the block so that it outlives the poster and can be read after the
    // destructor has run.
    SimEventOutput out;
    {
        VirtualScheduler clock;
        OwnEvents own;
        EventPoster p(clock, out, own, common());
        p.click({5, 6});
        // Sends the left release first and then owes its own. The clock never advances, so only
        // the poster's destruction can send that last one: three events per click, six in all.
        p.rightClick({7, 8});
    }
    ASSERT_EQ(out.posted.size(), 6u);
    EXPECT_EQ(out.posted[4].kind, Kind::press);
    EXPECT_EQ(out.posted[5].kind, Kind::release) << "no button is left held";
    EXPECT_EQ(out.posted[5].button, MouseButton::right);
}

TEST_F(EventPosterTest, ScrollCarriesItsAmountsPhasesAndTheScrollPoint) {
    poster.scroll(-3, 12, Phase::changed, Momentum::none, {640, 360});
    poster.scroll(0, 4, Phase::none, Momentum::continue_, {640, 360});
    ASSERT_EQ(output.posted.size(), 2u);
    const ScrollStep& s = output.posted[0].step;
    EXPECT_EQ(s.dx, -3);
    EXPECT_EQ(s.dy, 12);
    EXPECT_EQ(s.phase, Phase::changed);
    EXPECT_EQ(s.momentum, Momentum::none);
    EXPECT_EQ(s.at, (Point{640, 360}));
    EXPECT_EQ(output.posted[1].step.momentum, Momentum::continue_);
    // A scroll updates the records as a mouse event does, using the scroll point as its position.
    EXPECT_EQ(records.lastPostedPoint(), (Point{640, 360}));
    EXPECT_EQ(records.lastPostedTime(), scheduler.now());
}

TEST_F(EventPosterTest, GesturesGoToTheirPoint) {
    poster.magnify(0.125, Gesture::began, {50, 60});
    poster.rotate(-2.5, Gesture::changed, {50, 60});
    ASSERT_EQ(output.posted.size(), 2u);
    EXPECT_EQ(output.posted[0].kind, Kind::magnify);
    EXPECT_EQ(output.posted[0].value, 0.125);
    EXPECT_EQ(output.posted[0].phase, Gesture::began);
    EXPECT_EQ(output.posted[1].kind, Kind::rotate);
    EXPECT_EQ(output.posted[1].value, -2.5);
    for (const Record& r : output.posted) EXPECT_EQ(r.at, (Point{50, 60}));
}

TEST_F(EventPosterTest, GesturesAndKeysLeaveTheRecordsAlone) {
    poster.magnify(0.1, Gesture::began, {50, 60});
    poster.rotate(0.1, Gesture::ended, {50, 60});
    poster.press(Action::back);
    // These are the values the records start with, so they show that nothing was written.
    EXPECT_EQ(records.lastPostedPoint(), (Point{-99999, -99999}));
    EXPECT_EQ(records.lastPostedTime(), 0);
}

TEST_F(EventPosterTest, RecordsFollowEveryMouseEvent) {
    poster.click({1, 1});
    scheduler.advance(1);
    poster.rightClick({9, 9});
    // Lets the right button's release go out; being the last mouse event, it sets the recorded
    // time to the present.
    scheduler.advance(EventPoster::clickPauseSeconds);
    EXPECT_EQ(records.lastPostedPoint(), (Point{9, 9}));
    EXPECT_EQ(records.lastPostedTime(), scheduler.now());
}

// ---- shortcuts and applications ---------------------------------------------------------------

TEST_F(EventPosterTest, PressTypesTheDesktopsChordDownThenUp) {
    poster.press(Action::spaceRight);
    // Both halves of the chord are posted within the call, with no timer between them.
    ASSERT_EQ(output.posted.size(), 2u);
    EXPECT_EQ(output.posted[0].kind, Kind::shortcut);
    EXPECT_EQ(output.posted[0].shortcut.action, Action::spaceRight);
    EXPECT_EQ(output.posted[0].shortcut.name, "next workspace (Ctrl+Alt+Right)");
    EXPECT_TRUE(output.posted[0].down);
    EXPECT_FALSE(output.posted[1].down);

    SimEventOutput kdeOutput;
    EventPoster kde(scheduler, kdeOutput, records, DesktopShortcuts::forDesktop("KDE"));
    kde.press(Action::spaceRight);
    EXPECT_EQ(kdeOutput.posted.at(0).shortcut.name, "next workspace (Meta+Ctrl+Right)");
}

TEST_F(EventPosterTest, AnActionTheDesktopBindsNoKeyToSaysSoOnceAndPostsNothing) {
    test::LogCapture log;
    SimEventOutput swayOutput;
    EventPoster sway(scheduler, swayOutput, records, DesktopShortcuts::forDesktop("sway", true));
    sway.press(Action::missionControl);
    // The notice is given once per action: this repeat is silent, while show desktop below still
    // gets its own line.
    sway.press(Action::missionControl);
    sway.press(Action::showDesktop);
    EXPECT_TRUE(swayOutput.posted.empty());
    EXPECT_EQ(log.lines, (std::vector<std::string>{"overview has no default key on this desktop; nothing is posted",
                                                   "show desktop has no default key on this desktop; nothing is posted"}));
    // An unbound action does not affect the others; back has a key on sway and posts its down and
    // up.
    sway.press(Action::back);
    EXPECT_EQ(swayOutput.posted.size(), 2u);
}

TEST_F(EventPosterTest, TheLauncherPathOpensTheDesktopsLauncher) {
    test::LogCapture log;
    poster.openApp(std::string(EventPoster::launcherPath));
    EXPECT_EQ(launcher.desktopLauncherOpened, 1);
    // The launcher path stands for the desktop's own launcher, so it is not passed on as an
    // application to open.
    EXPECT_TRUE(launcher.opened.empty());
    EXPECT_TRUE(log.lines.empty());

    launcher.hasDesktopLauncher = false;
    poster.openApp(std::string(EventPoster::launcherPath));
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{
                  "could not open /System/Applications/Apps.app: this desktop has no application launcher"}));
}

TEST_F(EventPosterTest, OpeningAMissingApplicationLogsOneLine) {
    test::LogCapture log;
    launcher.installed = {"/usr/bin/true"};
    poster.openApp("/usr/bin/true");
    poster.openApp("/nowhere/Missing");
    // The launcher notes each request, including the one that fails, so both paths are listed.
    EXPECT_EQ(launcher.opened, (std::vector<std::string>{"/usr/bin/true", "/nowhere/Missing"}));
    ASSERT_EQ(log.lines.size(), 1u);
    // rfind with position 0 tests for a prefix, which leaves the wording of the reason open.
    EXPECT_EQ(log.lines[0].rfind("could not open /nowhere/Missing: ", 0), 0u) << log.lines[0];
}

TEST_F(EventPosterTest, OpenAppReturnsBeforeTheOutcomeArrives) {
    test::LogCapture log;
    // Holds the result back until finishPending, so the empty log below shows that openApp did not
    // wait for it and the failure is logged only once it arrives.
    launcher.deferCompletions = true;
    poster.openApp("/nowhere/Missing");
    EXPECT_TRUE(log.lines.empty());
    launcher.finishPending();
    EXPECT_EQ(log.lines.size(), 1u);
}

}  // namespace
}  // namespace quorvia
