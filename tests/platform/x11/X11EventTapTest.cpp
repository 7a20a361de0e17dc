// The real-mouse watcher on the XInput 2 tap of a real X server (a private Xvfb).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "events/OwnEvent.h"
#include "events/RealMouseWatcher.h"
#include "platform/qt/EventLoop.h"
#include "platform/sim/VirtualScheduler.h"
#include "platform/x11/FakeInput.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11EventTap.h"
#include "platform/x11/XServerTest.h"

namespace quorvia {
namespace {

class X11EventTapTest : public testing::XServerTest {
protected:
    // Hands the server's events to the tap until `done` holds, for at most two seconds: the
    // server takes device input through its own queue, so it may come a moment after the request.
    bool deliverUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        do {
            connection->sync();
            connection->dispatchPending();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }

};

TEST_F(X11EventTapTest, PostedInputIsNotARealMouseAndXvfbsOwnMouseIs) {
    X11EventTap tap(*connection);
    std::vector<ObservedEvent> seen;
    ASSERT_TRUE(tap.create(RealMouseWatcher::eventMask, [&](const ObservedEvent& e) { seen.push_back(e); }));
    connection->sync();

    ASSERT_TRUE(testing::postMotionThroughXTest(server.name(), 300, 200));
    ASSERT_TRUE(deliverUntil([&] { return !seen.empty(); }));
    EXPECT_EQ(seen.back().type, 5u);
    EXPECT_EQ(seen.back().location, (Point{300, 200}));
    EXPECT_FALSE(seen.back().fromPhysicalDevice) << "XTest is how programs post";

    seen.clear();
    ASSERT_TRUE(testing::clickXvfbMouse(server.name()));
    ASSERT_TRUE(deliverUntil([&] { return !seen.empty(); }));
    EXPECT_EQ(seen[0].type, 1u);
    EXPECT_TRUE(seen[0].fromPhysicalDevice);
}

TEST_F(X11EventTapTest, WatcherReportsOnlyThePhysicalMouse) {
    X11EventTap tap(*connection);
    VirtualScheduler clock;
    clock.advance(100);  // far from any touch
    OwnEvents records;
    RealMouseWatcher watcher(tap, clock, records);
    std::vector<std::string> reports;
    watcher.onRealMouse = [&](const std::string& what) { reports.push_back(what); };
    watcher.start();

    // Our own post: the watcher takes the XTest motion at the place just posted for ours.
    records.posted(Point{300, 200}, clock.now());
    ASSERT_TRUE(testing::postMotionThroughXTest(server.name(), 300, 200));
    deliverUntil([] { return false; });  // all there is to see within the time
    EXPECT_TRUE(reports.empty());

    // Even right after a post and at the same place, a physical button is a real mouse.
    ASSERT_TRUE(testing::clickXvfbMouse(server.name()));
    ASSERT_TRUE(deliverUntil([&] { return !reports.empty(); }));
    EXPECT_EQ(reports[0], "(mouse/trackpad event type 1 at 300,200)");
}

}  // namespace
}  // namespace quorvia
