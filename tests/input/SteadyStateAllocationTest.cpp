// Reading reports must not allocate once a screen is in steady use: a touch screen sends a few
// hundred reports a second. Counts every operator new of this test program.
#include <gtest/gtest.h>

#include "input/InputTestSupport.h"
#include "support/AllocationCounter.h"
#include "input/TouchInput.h"
#include "platform/sim/SimHidDevices.h"
#include "platform/sim/VirtualScheduler.h"

namespace quorvia {
namespace {

TEST(SteadyStateAllocationTest, MovingFingersAllocateNothingPerReportOrRepeat) {
    testing::LogRecorder log;
    SimHidDevices hid;
    VirtualScheduler clock;
    TouchInput input(hid, clock, {});
    long frames = 0;
    long raws = 0;
    input.onContacts = [&frames](const TouchInput::Screen&, FrameView f) { frames += static_cast<long>(f.size()); };
    input.onRaw = [&raws](std::span<const std::uint8_t>, std::optional<FrameView>) { ++raws; };
    ASSERT_TRUE(input.start());
    const HidDevice d = hid.plug(SimHidDevices::touchScreen("Panel", 1, 2, testing::touchScreenDescriptor()));

    // Two fingers moving; reports prepared up front so that making them is not counted.
    std::vector<std::vector<std::uint8_t>> reports;
    for (int i = 0; i < 200; ++i) reports.push_back(testing::touchReport({{1, 100 + i, 200}, {2, 300, 400 + i}}));
    // First frame: the screen's buffers and the repeat timer are set up.
    hid.send(d, testing::touchReport({{1, 50, 50}, {2, 60, 60}}));
    clock.advance(0.05);

    const long before = testing::heapAllocations.load();
    for (const auto& report : reports) {
        hid.send(d, report);
        clock.advance(0.001);
    }
    clock.advance(0.5);  // the fingers rest: the last frame is repeated

    EXPECT_EQ(testing::heapAllocations.load() - before, 0);
    EXPECT_EQ(raws, 201);
    EXPECT_GT(frames, 2 * 240);
}

}  // namespace
}  // namespace quorvia
