/*
 * Tests the scheduler's timers and the event loop against real time. Timer actions and posted work
 * run while EventLoop turns, so the tests drive it with runUntil, either until a condition holds
 * or for a fixed time to show that nothing more happens. The Timer handle controls its schedule:
 * cancelling or dropping it ends the timer, so handles are kept in variables while a test waits.
 */
#include "platform/qt/QtScheduler.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/qt/EventLoop.h"
#include "settings/Clock.h"

namespace quorvia {
namespace {

class QtSchedulerTest : public ::testing::Test {
protected:
    void SetUp() override { EventLoop::ensureApplication(); }
    // Lets the loop run for a while, whatever happens.
    static void spin(double seconds) { EventLoop::runUntil([] { return false; }, seconds); }

    QtScheduler scheduler;
};

TEST_F(QtSchedulerTest, ClockIsTheMonotonicClock) {
    // Reading the clock before and after brackets the scheduler's value, which would fall outside
    // if it counted from another starting point.
    const double before = now();
    const double t = scheduler.now();
    EXPECT_GE(t, before);
    EXPECT_LE(t, now());
}

TEST_F(QtSchedulerTest, OneShotTimersRunOnceNotBeforeTheyAreDueAndInDueOrder) {
    std::vector<std::pair<int, double>> ran;
    const double start = scheduler.now();
    // The later timer is created first, so running in creation order would give 2, 1 instead of
    // the expected 1, 2.
    Timer late = scheduler.after(0.06, [&] { ran.push_back({2, scheduler.now()}); });
    Timer early = scheduler.after(0.02, [&] { ran.push_back({1, scheduler.now()}); });
    ASSERT_TRUE(EventLoop::runUntil([&] { return ran.size() == 2; }, 5));
    EXPECT_EQ(ran[0].first, 1);
    EXPECT_EQ(ran[1].first, 2);
    EXPECT_GE(ran[0].second - start, 0.02);
    EXPECT_GE(ran[1].second - start, 0.06);
    EXPECT_FALSE(late.active());
    // This wait is longer than either delay, so a one-shot that fired again would add a third
    // entry.
    spin(0.1);
    EXPECT_EQ(ran.size(), 2u);
}

TEST_F(QtSchedulerTest, RepeatingTimerKeepsItsAverageRateAndStopsWhenCancelled) {
    int ticks = 0;
    const double start = scheduler.now();
    Timer timer = scheduler.every(1.0 / 120, [&] { ++ticks; });
    ASSERT_TRUE(EventLoop::runUntil([&] { return ticks == 30; }, 5));
    // Thirty ticks of 1/120 s are 0.25 s; whole-millisecond rounding must not make them 0.27 s.
    const double elapsed = scheduler.now() - start;
    // Ticking every 8 ms instead of 8.33 ms would reach thirty ticks after 0.24 s and fail here.
    EXPECT_GE(elapsed, 0.25);
    timer.cancel();
    EXPECT_FALSE(timer.active());
    spin(0.05);
    EXPECT_EQ(ticks, 30);
}

TEST_F(QtSchedulerTest, DroppedCancelledAndOrphanedTimersNeverRun) {
    int runs = 0;
    Timer cancelled = scheduler.after(0.01, [&] { ++runs; });
    cancelled.cancel();
    { Timer dropped = scheduler.every(0.01, [&] { ++runs; }); }
    auto owner = std::make_shared<int>(0);
    // The handle stays alive, so only the end of the owner can stop this timer. The scheduler must
    // therefore not keep the owner alive itself.
    Timer orphan = scheduler.every(0.01, [&] { ++runs; }, owner);
    owner.reset();
    spin(0.08);
    EXPECT_EQ(runs, 0);
}

TEST_F(QtSchedulerTest, TimerMayCancelOrReplaceItselfFromItsAction) {
    int first = 0;
    int second = 0;
    // Declared before it is assigned so that the action can capture it by reference and replace
    // it.
    Timer timer;
    timer = scheduler.every(0.005, [&] {
        ++first;
        // The assignment drops the repeating timer while its own action is still running, so the
        // scheduler must let that action finish. A second run of the old timer would raise first
        // above 1.
        timer = scheduler.after(0.005, [&] { ++second; });
    });
    ASSERT_TRUE(EventLoop::runUntil([&] { return second == 1; }, 5));
    spin(0.05);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

TEST_F(QtSchedulerTest, TimersDieWithTheScheduler) {
    int runs = 0;
    // This handle outlives the scheduler that made it, so destroying it later must work with the
    // scheduler already gone.
    Timer kept;
    {
        QtScheduler shortLived;
        kept = shortLived.every(0.005, [&] { ++runs; });
    }
    spin(0.05);
    EXPECT_EQ(runs, 0);
}

TEST(EventLoopTest, PostedWorkRunsInPostingOrderAndRunUntilTimesOut) {
    EventLoop::ensureApplication();
    std::vector<int> order;
    EventLoop::post([&] { order.push_back(1); });
    EventLoop::post([&] { order.push_back(2); });
    // Posting only queues the work, even from the thread that will run it.
    EXPECT_TRUE(order.empty());
    ASSERT_TRUE(EventLoop::runUntil([&] { return order.size() == 2; }, 5));
    EXPECT_EQ(order, (std::vector<int>{1, 2}));

    const double start = now();
    EXPECT_FALSE(EventLoop::runUntil([] { return false; }, 0.05));
    EXPECT_GE(now() - start, 0.05);
}

TEST(EventLoopTest, RunReturnsTheCodeGivenToQuit) {
    EventLoop::ensureApplication();
    // Posted rather than called directly, so that it takes effect once run() is turning the loop.
    EventLoop::post([] { EventLoop::quit(7); });
    EXPECT_EQ(EventLoop::run(), 7);
}

}  // namespace
}  // namespace quorvia
