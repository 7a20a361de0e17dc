// The watcher over the in-memory tap: what it reports, what it ignores, and staying switched on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LogCapture.h"
#include "events/OwnEvent.h"
#include "events/RealMouseWatcher.h"
#include "platform/sim/SimEventTap.h"
#include "platform/sim/VirtualScheduler.h"

namespace quorvia {
namespace {

// The watcher is built from the tap, the scheduler and the records, so it is declared after them.
// Each test gets its own set, with a listener that collects the reports.
class RealMouseWatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        watcher.onRealMouse = [this](const std::string& d) { reported.push_back(d); };
    }

    // By default the event counts as real mouse use: it carries no touch marker and does not come
    // from the tap's own process. Tests overwrite one field to make it an own event.
    ObservedEvent event(std::uint32_t type, Point at = {512.9, 384.2}) const {
        return ObservedEvent{type, at, 0, 9999};
    }

    test::LogCapture log;
    VirtualScheduler scheduler;
    SimEventTap tap;
    OwnEvents records;
    RealMouseWatcher watcher{tap, scheduler, records};
    std::vector<std::string> reported;
};

TEST_F(RealMouseWatcherTest, StartsAListenOnlyTapOnTheMouseEvents) {
    watcher.start();
    EXPECT_TRUE(watcher.running());
    EXPECT_TRUE(tap.enabled());
    // The mask has one bit per event type: bits 1, 3, 5, 6, 7, 22, 25 and 27 add up to 0xA4000EA,
    // which is 171966698 in decimal.
    EXPECT_EQ(tap.mask(), 0xA4000EAu);
    EXPECT_EQ(RealMouseWatcher::eventMask, 171966698u);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"mouse watcher running"}));
}

TEST_F(RealMouseWatcherTest, RefusedTapIsLoggedAndStaysInert) {
    tap.refuse = true;
    watcher.start();
    EXPECT_FALSE(watcher.running());
    EXPECT_EQ(log.lines, (std::vector<std::string>{"mouse watcher unavailable"}));
    // With no tap in place the event is not delivered at all.
    EXPECT_FALSE(tap.deliver(event(5)));
    EXPECT_TRUE(reported.empty());
}

TEST_F(RealMouseWatcherTest, ReportsRealMouseEventsWithTypeAndTruncatedPoint) {
    watcher.start();
    tap.deliver(event(5));
    // Truncation goes toward zero, so -3.7 becomes -3 and not -4.
    tap.deliver(event(22, {-3.7, 0.5}));
    EXPECT_EQ(reported, (std::vector<std::string>{"(mouse/trackpad event type 5 at 512,384)",
                                                  "(mouse/trackpad event type 22 at -3,0)"}));
}

TEST_F(RealMouseWatcherTest, WatchesOnlyPressesDragsMovesAndScrolls) {
    watcher.start();
    // The result of deliver tells whether the mask let the event through to the watcher.
    for (std::uint32_t type : {1u, 3u, 5u, 6u, 7u, 22u, 25u, 27u}) EXPECT_TRUE(tap.deliver(event(type))) << type;
    // releases, keys, flags changes and gestures never reach the watcher
    for (std::uint32_t type : {2u, 4u, 10u, 11u, 12u, 26u, 29u}) EXPECT_FALSE(tap.deliver(event(type))) << type;
    EXPECT_EQ(reported.size(), 8u);
}

TEST_F(RealMouseWatcherTest, IgnoresOwnEventsAndMouseUseDuringATouch) {
    watcher.start();
    ObservedEvent marked = event(5);
    marked.userData = touchEventMarker;
    tap.deliver(marked);
    EXPECT_TRUE(reported.empty());

    // A touch silences mouse reports for a while: 0.3 seconds later an event is still ignored, and
    // 0.5 seconds later it is reported.
    records.touched(scheduler.now());
    scheduler.advance(0.3);
    tap.deliver(event(5));
    EXPECT_TRUE(reported.empty());
    scheduler.advance(0.2);
    tap.deliver(event(5));
    EXPECT_EQ(reported.size(), 1u);

    ObservedEvent fromUs = event(6);
    // The process identifier alone is enough to ignore an event, since this one has no marker. The
    // count stays at the one report from before.
    fromUs.sourceProcessId = tap.pid;
    tap.deliver(fromUs);
    EXPECT_EQ(reported.size(), 1u);
}

TEST_F(RealMouseWatcherTest, SwitchesTheTapBackOnSilentlyAfterThePlatformDisablesIt) {
    watcher.start();
    for (std::uint32_t notification : {EventTap::disabledByTimeout, EventTap::disabledByUserInput}) {
        SCOPED_TRACE(notification);
        // Starting the tap may already have counted, so the check is for exactly one more call per
        // notification.
        const int enables = tap.enableCalls();
        tap.disable(notification);
        EXPECT_TRUE(tap.enabled());
        EXPECT_EQ(tap.enableCalls(), enables + 1);
        EXPECT_TRUE(reported.empty());
    }
    EXPECT_TRUE(tap.deliver(event(5)));
    EXPECT_EQ(reported.size(), 1u);
}

TEST_F(RealMouseWatcherTest, WithoutAListenerEventsPassQuietly) {
    // Removes the listener the fixture installed; the event must still pass through the tap.
    watcher.onRealMouse = nullptr;
    watcher.start();
    EXPECT_TRUE(tap.deliver(event(5)));
}

}  // namespace
}  // namespace quorvia
