// A calibration through the driver application with a hidraw touch screen in a umockdev testbed:
// the menu starts it, four taps on the real device end it, and the result is in use and saved.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "hid/HIDDescriptor.h"
#include "hid/TouchLayout.h"
#include "input/InputTestSupport.h"
#include "platform/linux/LinuxHidDevices.h"
#include "platform/linux/Testbed.h"
#include "platform/qt/EventLoop.h"
#include "platform/qt/QtScheduler.h"
#include "platform/sim/SimAppHost.h"
#include "platform/sim/SimCalibrationSurface.h"
#include "platform/sim/SimDisplays.h"
#include "platform/sim/SimEventOutput.h"
#include "platform/sim/SimStatusMenu.h"
#include "support/TestData.h"

namespace quorvia {
namespace {

namespace fs = std::filesystem;

// Runs an AppDelegate on real hidraw access and a real scheduler, with simulated displays, output,
// menu, host and calibration surface that the test can drive and inspect. Reports built from the
// device's own layout go in through the testbed, and the driver reads them while the event loop
// runs, so each step that waits for the driver pumps the loop. The surface's index and open flag
// show when a tap was taken; the configuration is then compared in memory and on disk.
TEST(CalibrationThroughTheDriverTest, FourTapsOnAnUpsideDownScreenAreTakenIntoUseAndSaved) {
    QUORVIA_IN_TESTBED();
    EventLoop::ensureApplication();
    testing::LogRecorder log;
    testing::Testbed testbed;
    testing::FakeTouchScreen screen;
    screen.descriptor = testing::fixtureBytes("elo_04e7_0022.rdesc.hex");
    // Parsed from the same descriptor the device presents, so the reports built below fit what the
    // driver expects.
    const TouchLayout layout = *TouchLayout::from(HIDDescriptor(screen.descriptor));
    const testing::FakeDevice device = testbed.add(screen);
    for (const std::string& node : device.eventNodes) testbed.handleIoctls(node);

    // The process id keeps test programs running side by side out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("quorvia-calibration-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    LinuxHidDevices hid;
    SimDisplays displays{{Display{1, "Panel", false, {}, {0, 0, 1920, 1080}}}};
    QtScheduler scheduler;
    SimEventOutput output;
    SimStatusMenu menu;
    SimAppHost host;
    SimCalibrationSurface surface;
    AppDelegate app(AppDelegate::Ports{.hid = hid,
                                       .displays = displays,
                                       .scheduler = scheduler,
                                       .output = output,
                                       .shortcuts = DesktopShortcuts::forDesktop(""),
                                       .menu = menu,
                                       .host = host,
                                       .calibration = &surface,
                                       .configFile = folder / "config.json",
                                       .logFile = folder / "log"});
    app.launch();
    ASSERT_TRUE(EventLoop::runUntil([&] { return !app.input().screens().empty(); }, 10)) << "no screen";

    menu.actions.calibrate();
    ASSERT_TRUE(surface.open);
    // Mounted upside down: the device's x and y fall where the display's rise.
    const HIDField& x = layout.slots[0].x;
    const HIDField& y = layout.slots[0].y;
    const auto raw = [](const HIDField& axis, double fraction) {
        // Turns a fraction of the axis into device units: with a range of 100 to 1100, 0.9 gives
        // 100 + 900 = 1000.
        return axis.logicalMin + std::llround(fraction * static_cast<double>(axis.logicalMax - axis.logicalMin));
    };
    for (const auto& [fx, fy] : {std::pair{0.9, 0.9}, {0.1, 0.9}, {0.1, 0.1}, {0.9, 0.1}}) {
        // Noted before the tap, so that the wait below can tell when the surface has moved on.
        const int target = surface.index;
        // One report every 10 ms, as the screen sends them: each read takes one.
        const auto send = [&](const std::vector<std::uint8_t>& report) {
            testbed.send(device, report);
            // The condition is never true, so this simply runs the event loop for 10 ms.
            EventLoop::runUntil([] { return false; }, 0.01);
        };
        // Five equal reports hold contact 1 still on the spot; the empty report after them lifts
        // it.
        for (int k = 0; k < 5; ++k) send(testing::reportFor(layout, {{1, raw(x, fx), raw(y, fy)}}));
        send(testing::reportFor(layout, {}));
        // The last tap may close the surface without changing the index, so either counts as
        // taken.
        ASSERT_TRUE(EventLoop::runUntil([&] { return surface.index != target || !surface.open; }, 10))
            << "tap on target " << target << " not taken";
    }
    EXPECT_FALSE(surface.open);
    EXPECT_TRUE(output.posted.empty()) << "the taps reached no engine";

    // The whole device range, reversed on both axes, in contact units (0 ... 4095).
    const Config& c = app.config();
    // A half turn reverses both axes but does not exchange them.
    EXPECT_FALSE(c.swapXY);
    // The taps lie a tenth in from the edges, and the range is carried on to the edges: 3685.5 and
    // 409.5 differ by 3276 over eight tenths, 409.5 a tenth, which gives 4095 and 0. The minimum
    // is above the maximum because the axis is reversed.
    EXPECT_NEAR(c.rawMinX, 4095, 3);
    EXPECT_NEAR(c.rawMaxX, 0, 3);
    EXPECT_NEAR(c.rawMinY, 4095, 3);
    EXPECT_NEAR(c.rawMaxY, 0, 3);
    // The result is in use before it is known to be on disk, so the file is read only after the
    // log reports the save.
    ASSERT_TRUE(EventLoop::runUntil([&] { return log.count("settings saved") > 0; }, 5));
    EXPECT_EQ(Config::load(false, folder / "config.json"), c);
    fs::remove_all(folder);
}

}  // namespace
}  // namespace quorvia
