// End to end in Wayland sessions: the driver (`quorvia` without arguments) reads a fake touch
// screen from a umockdev testbed and posts through what the compositor offers, into a native GTK
// window filling the one output. GNOME is a headless mutter with PipeWire on a private bus, the
// wlroots family a headless sway; weston offers no way to post at all.
//
// The compositors and the window run outside the testbed (their environment is cleared, and with
// it the preload library); the driver inherits it, as in the X11 driver tests.
#include <linux/input.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "hid/HIDDescriptor.h"
#include "hid/TouchLayout.h"
#include "platform/linux/DriverHome.h"
#include "platform/linux/MutterDesktop.h"
#include "platform/linux/Subprocess.h"
#include "platform/linux/Testbed.h"
#include "platform/qt/EventLoop.h"
#include "platform/wayland/SwayDesktop.h"
#include "support/Needs.h"
#include "support/TestData.h"

namespace quorvia {
namespace {

namespace fs = std::filesystem;
using testing::FakeDevice;
using testing::FakeTouchScreen;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::Subprocess;

constexpr double waitSeconds = 20;
constexpr double reportSeconds = 0.01;
constexpr const char* westonSocket = "quorvia-driver-weston";

using testing::Pixel;
using testing::tapPoint;

// The window's "press 1 X,Y" and "release 1 X,Y" lines, in order.
std::vector<std::string> buttonLines(const std::string& out) {
    std::vector<std::string> result;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("press ") || line.starts_with("release ")) result.push_back(line);
    }
    return result;
}

bool tool(const char* path) { return ::access(path, X_OK) == 0; }

class WaylandDriverTest : public ::testing::Test {
protected:
    // The testbed's own tests run in a child process; only there is the testbed made (plugIn).
    void SetUp() override {
        QUORVIA_NEEDS(tool("/usr/bin/python3") &&
                          std::system("/usr/bin/python3 -c 'import gi; gi.require_version(\"Gtk\", \"3.0\")' "
                                      "2>/dev/null") == 0,
                      "/usr/bin/python3 with python3-gi and GTK 3");
        EventLoop::ensureApplication();
        ASSERT_FALSE(home.root().empty());
    }

    void TearDown() override {
        driver.reset();
        window.reset();
        sway.reset();
        weston.reset();
        gnome.reset();
    }

    std::string runtime() const { return home.runtime(); }

    // GNOME: mutter with one 1920x1080 monitor and PipeWire, on a bus of their own.
    void startGnome() {
        const std::string missing = testing::MutterDesktop::missing();
        QUORVIA_NEEDS(missing.empty(), missing);
        gnome = std::make_unique<testing::MutterDesktop>();
        ASSERT_FALSE(gnome->address().empty()) << "the session bus did not start";
        ASSERT_TRUE(gnome->start()) << gnome->log();
        window = gnome->startWindow(QUORVIA_WAYLAND_EVENT_WINDOW);
        ASSERT_TRUE(window->waitForOut("ready\n", 30)) << window->err();
        session = {"XDG_CURRENT_DESKTOP=GNOME",
                   "WAYLAND_DISPLAY=" + gnome->runtimeDir() + "/" + testing::MutterDesktop::waylandDisplay,
                   "DBUS_SESSION_BUS_ADDRESS=" + gnome->address()};
    }

    // wlroots: sway headless with one 1920x1080 output, run as nobody.
    void startSway() {
        QUORVIA_NEEDS(testing::SwayDesktop::installed(), "sway and /usr/bin/python3");
        sway = std::make_unique<testing::SwayDesktop>();
        ASSERT_FALSE(sway->socket().empty()) << sway->log();
        window = sway->startWindow(QUORVIA_WAYLAND_EVENT_WINDOW);
        ASSERT_TRUE(window->waitForOut("ready\n", 30)) << window->err();
        session = {"XDG_CURRENT_DESKTOP=sway", "WAYLAND_DISPLAY=" + sway->socket()};
    }

    // weston: a compositor without any way for a program to post input.
    void startWeston() {
        QUORVIA_NEEDS(tool("/usr/bin/weston"), "weston");
        weston = std::make_unique<Subprocess>(std::vector<std::string>{
            "/usr/bin/env", "-i", "PATH=/usr/bin:/bin", "XDG_RUNTIME_DIR=" + runtime(), "/usr/bin/weston",
            "--backend=headless-backend.so", std::string("--socket=") + westonSocket});
        ASSERT_TRUE(waitForFile(fs::path(runtime()) / westonSocket)) << weston->err();
        session = {"XDG_CURRENT_DESKTOP=weston", std::string("WAYLAND_DISPLAY=") + westonSocket};
    }

    static bool waitForFile(const fs::path& path) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!fs::exists(path) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return fs::exists(path);
    }

    // The driver in the session, with folders of its own; no X11 display at all.
    void startDriver(const std::vector<std::string>& arguments = {}) {
        std::vector<std::string> command{"/usr/bin/env", "-u", "DISPLAY", "XDG_SESSION_TYPE=wayland"};
        for (std::string& variable : home.environment()) command.push_back(std::move(variable));
        command.insert(command.end(), session.begin(), session.end());
        command.push_back(QUORVIA_EXE);
        command.insert(command.end(), arguments.begin(), arguments.end());
        driver = std::make_unique<Subprocess>(command);
        ASSERT_TRUE(driver->started());
    }

    FakeDevice plugIn() {
        testbed = std::make_unique<testing::Testbed>();
        FakeTouchScreen screen;
        screen.descriptor = testing::fixtureBytes("elo_04e7_0022.rdesc.hex");
        const FakeDevice device = testbed->add(screen);
        for (const std::string& node : device.eventNodes) testbed->handleIoctls(node);
        layout = *TouchLayout::from(HIDDescriptor(screen.descriptor));
        return device;
    }

    // Turns the main loop (which answers the driver's ioctls) and reads the programs' output until
    // `done` holds.
    bool waitFor(const std::function<bool()>& done, double seconds = waitSeconds) {
        QTimer tick;
        tick.start(2);
        return EventLoop::runUntil(
            [&] {
                if (window) window->readUntil([] { return false; }, 0.003);
                if (driver) driver->readUntil([] { return false; }, 0.003);
                return done();
            },
            seconds);
    }
    bool waitForLog(const std::string& text) {
        return waitFor([&] { return driver->err().find(text) != std::string::npos; });
    }
    void send(const FakeDevice& device, const std::vector<std::array<std::int64_t, 3>>& contacts) {
        testbed->send(device, testing::reportFor(layout, contacts));
        waitFor([] { return false; }, reportSeconds);
    }
    static std::int64_t along(const HIDField& axis, double fraction) { return testing::rawAlong(axis, fraction); }
    // A finger down and up in the lower right, clear of the setup window the driver opens: mutter
    // places a new window in the upper left.
    void tap(const FakeDevice& device) {
        const std::array<std::int64_t, 3> finger{1, along(layout.slots[0].x, 0.8), along(layout.slots[0].y, 0.8)};
        for (int k = 0; k < 3; ++k) send(device, {finger});
        send(device, {});
    }

    // A tap on the screen is a click in the window where the engine put the finger.
    void expectATapClicksWhereItWasMapped(const FakeDevice& device) {
        // A person touches a moment after the screen is connected; in the first few hundred
        // milliseconds of the driver's life mutter sometimes delivers a click to no window.
        waitFor([] { return false; }, 1);
        tap(device);
        ASSERT_TRUE(waitForLog("tap at ")) << driver->err();
        const std::optional<Pixel> at = tapPoint(driver->err());
        ASSERT_TRUE(at.has_value());
        std::vector<std::string> seen;
        waitFor([&] { return (seen = buttonLines(window->out())).size() >= 2; });
        ASSERT_EQ(seen.size(), 2u) << window->out() << driver->err();
        Pixel pressed;
        ASSERT_EQ(std::sscanf(seen[0].c_str(), "press 1 %d,%d", &pressed.x, &pressed.y), 2) << seen[0];
        EXPECT_LE(std::abs(pressed.x - at->x), 1) << seen[0] << " for tap at " << at->x << "," << at->y;
        EXPECT_LE(std::abs(pressed.y - at->y), 1) << seen[0] << " for tap at " << at->x << "," << at->y;
        EXPECT_EQ(seen[1], "release 1 " + std::to_string(pressed.x) + "," + std::to_string(pressed.y));
    }

    std::unique_ptr<testing::Testbed> testbed;
    testing::DriverHome home;
    std::unique_ptr<testing::MutterDesktop> gnome;
    std::unique_ptr<Subprocess> weston;
    std::unique_ptr<testing::SwayDesktop> sway;
    std::unique_ptr<Subprocess> window;
    std::unique_ptr<Subprocess> driver;
    std::vector<std::string> session;  // the driver's view of the session: its variables
    TouchLayout layout;
};

TEST_F(WaylandDriverTest, InAGnomeSessionATapClicksTheNativeWindowWhereTheMapperPutIt) {
    QUORVIA_IN_TESTBED();
    ASSERT_NO_FATAL_FAILURE(startGnome());
    const FakeDevice device = plugIn();
    ASSERT_NO_FATAL_FAILURE(startDriver());
    ASSERT_TRUE(waitForLog("touch screen connected: Fake Panel")) << driver->err();
    EXPECT_THAT(driver->err(), HasSubstr("desktop session: Wayland (GNOME)"));
    EXPECT_THAT(driver->err(), HasSubstr("posting events through GNOME remote desktop"));
    EXPECT_THAT(driver->err(), HasSubstr("touch screens opened exclusively"));
    EXPECT_THAT(driver->err(), HasSubstr("the real-mouse watcher is off"));
    ASSERT_NO_FATAL_FAILURE(expectATapClicksWhereItWasMapped(device));
}

TEST_F(WaylandDriverTest, InASwaySessionATapClicksTheNativeWindowWhereTheMapperPutIt) {
    QUORVIA_IN_TESTBED();
    ASSERT_NO_FATAL_FAILURE(startSway());
    const FakeDevice device = plugIn();
    ASSERT_NO_FATAL_FAILURE(startDriver());
    ASSERT_TRUE(waitForLog("touch screen connected: Fake Panel")) << driver->err();
    EXPECT_THAT(driver->err(), HasSubstr("posting events through wlroots virtual pointer and keyboard"));
    ASSERT_NO_FATAL_FAILURE(expectATapClicksWhereItWasMapped(device));
}

TEST_F(WaylandDriverTest, WhereNothingCanPostTheDriverRunsAndLeavesTheScreenToTheCompositor) {
    QUORVIA_IN_TESTBED();
    ASSERT_NO_FATAL_FAILURE(startWeston());
    const FakeDevice device = plugIn();
    ASSERT_NO_FATAL_FAILURE(startDriver());
    ASSERT_TRUE(waitForLog("touch screen connected: Fake Panel")) << driver->err();
    EXPECT_THAT(driver->err(), HasSubstr("no way to post input in this Wayland session (desktop: weston)"));
    EXPECT_THAT(driver->err(), Not(HasSubstr("opened exclusively")));
    for (const std::string& node : device.eventNodes) {
        for (const testing::SeenIoctl& seen : testbed->ioctls(node)) EXPECT_NE(seen.request, EVIOCGRAB) << node;
    }
    tap(device);
    ASSERT_TRUE(waitForLog("tap at ")) << driver->err();
    EXPECT_EQ(driver->wait(0.2), -1) << "the driver ended:\n" << driver->err();
}

// The replay posts through the same choice, and its dry run maps onto the session's displays.
TEST_F(WaylandDriverTest, AReplayPostedIntoASwaySessionClicksWhereItsDryRunSays) {
    ASSERT_NO_FATAL_FAILURE(startSway());
    const std::string script = std::string(QUORVIA_EXAMPLES) + "/double-tap.txt";
    startDriver({"--replay", script});
    ASSERT_EQ(driver->wait(20), 0) << driver->err();
    Pixel dry;
    const std::size_t down = driver->out().find("EVENT leftDown ");
    ASSERT_NE(down, std::string::npos) << driver->out();
    ASSERT_EQ(std::sscanf(driver->out().c_str() + down, "EVENT leftDown %d,%d", &dry.x, &dry.y), 2);
    // The log and the dry run truncate; the centre of the 1920x1080 output, not of made-up bounds.
    EXPECT_LE(std::abs(dry.x - 959), 1) << driver->out();
    EXPECT_LE(std::abs(dry.y - 539), 1) << driver->out();

    startDriver({"--replay", script, "--post"});
    ASSERT_EQ(driver->wait(20), 0) << driver->err();
    EXPECT_THAT(driver->err(), HasSubstr("posting events through wlroots virtual pointer and keyboard"));
    std::vector<std::string> seen;
    waitFor([&] { return (seen = buttonLines(window->out())).size() >= 4; });
    ASSERT_EQ(seen.size(), 4u) << window->out();
    for (std::size_t i = 0; i < seen.size(); ++i) {
        Pixel posted;
        ASSERT_EQ(std::sscanf(seen[i].c_str(), i % 2 == 0 ? "press 1 %d,%d" : "release 1 %d,%d", &posted.x, &posted.y), 2)
            << seen[i];
        EXPECT_LE(std::abs(posted.x - dry.x), 1) << seen[i];
        EXPECT_LE(std::abs(posted.y - dry.y), 1) << seen[i];
    }
    EXPECT_THAT(window->out(), HasSubstr("double 1 ")) << "the window did not count a double click";
}

}  // namespace
}  // namespace quorvia
