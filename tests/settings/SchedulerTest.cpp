/*
 * Checks timers on a virtual clock: advance() moves the time and runs the due actions, each seeing
 * its own due time in now(). The Timer handles are kept in variables because dropping one cancels
 * it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/sim/VirtualScheduler.h"

namespace quorvia {
namespace {

TEST(VirtualSchedulerTest, RunsTimersInDueOrderAtTheirOwnTimes) {
    VirtualScheduler s(0);
    std::vector<std::pair<int, double>> ran;
    Timer a = s.after(0.3, [&] { ran.push_back({1, s.now()}); });
    Timer b = s.after(0.1, [&] { ran.push_back({2, s.now()}); });
    Timer c = s.every(0.25, [&] { ran.push_back({3, s.now()}); });
    // Actions run at 0.1, 0.25, 0.3 and 0.5; the repeating timer's next turn, 0.75, lies beyond
    // 0.6.
    s.advance(0.6);
    ASSERT_EQ(ran.size(), 4u);
    EXPECT_EQ(ran[0], (std::pair<int, double>{2, 0.1}));
    EXPECT_EQ(ran[1], (std::pair<int, double>{3, 0.25}));
    EXPECT_EQ(ran[2], (std::pair<int, double>{1, 0.3}));
    EXPECT_EQ(ran[3], (std::pair<int, double>{3, 0.5}));
    EXPECT_DOUBLE_EQ(s.now(), 0.6);
}

TEST(VirtualSchedulerTest, CancelledDroppedOrOrphanedTimersNeverRun) {
    VirtualScheduler s(0);
    int runs = 0;
    Timer cancelled = s.after(0.1, [&] { ++runs; });
    cancelled.cancel();
    { Timer dropped = s.every(0.1, [&] { ++runs; }); }
    auto owner = std::make_shared<int>(0);
    Timer orphan = s.every(0.1, [&] { ++runs; }, owner);
    // Releasing the last reference before time moves is what orphans the timer.
    owner.reset();
    s.advance(1);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(s.pending(), 0u);
    EXPECT_EQ(s.firings(), 0u);
}

TEST(VirtualSchedulerTest, ActionMayReplaceItsOwnTimer) {
    VirtualScheduler s(0);
    int runs = 0;
    Timer t;
    std::function<void()> again = [&] {
        ++runs;
        // Replaces the timer whose action is still running: runs fall at 0.1, 0.2 and 0.3, and the
        // third sets no successor.
        if (runs < 3) t = s.after(0.1, again);
    };
    t = s.after(0.1, again);
    s.advance(1);
    EXPECT_EQ(runs, 3);
    EXPECT_FALSE(t.active());
}

}  // namespace
}  // namespace quorvia
