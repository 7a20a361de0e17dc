// End to end: the driver (`quorvia` without arguments) reads a fake touch screen from a umockdev
// testbed and clicks into the test window on a private X server.
//
// The driver runs in the testbed because it inherits the preload library from the test process;
// its ioctls on the event nodes are answered by this process's main loop, so every wait here keeps
// that loop turning. The driver gets folders of its own and a `systemctl` that does nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTimer>
#include <algorithm>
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
#include <vector>

#include "hid/HIDDescriptor.h"
#include "hid/TouchLayout.h"
#include "platform/linux/DriverHome.h"
#include "platform/linux/Subprocess.h"
#include "platform/linux/Testbed.h"
#include "platform/qt/EventLoop.h"
#include "platform/x11/Xrandr.h"
#include "platform/x11/XvfbServer.h"
#include "support/Needs.h"
#include "support/TestData.h"

// Last: X11's macros clash with names above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace quorvia {
namespace {

namespace fs = std::filesystem;
using testing::FakeDevice;
using testing::FakeTouchScreen;
using ::testing::HasSubstr;
using testing::Subprocess;

constexpr double waitSeconds = 10;
// Between two reports of a moving finger, as a touch screen sends them (100 Hz).
constexpr double reportSeconds = 0.01;

using testing::Pixel;
using testing::tapPoint;

// The point of a "press left X,Y" or "release left X,Y" line of the window.
std::optional<Pixel> pointOf(const std::string& line, const std::string& what) {
    Pixel p;
    if (std::sscanf(line.c_str(), (what + " left %d,%d").c_str(), &p.x, &p.y) != 2) return std::nullopt;
    return p;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

class DriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Everything lives in the child process that runs the test under the preload library.
        if (!testing::inTestbedProcess()) return;
        QUORVIA_NEEDS(testing::XvfbServer::installed(), "Xvfb");
        EventLoop::ensureApplication();
        testbed = std::make_unique<testing::Testbed>();
        server = std::make_unique<testing::XvfbServer>(desktopSize);
        ASSERT_FALSE(server->name().empty()) << "Xvfb did not start";
        if (!monitors.empty()) QUORVIA_NEEDS(testing::Xrandr::installed(), "xrandr (x11-xserver-utils)");
        for (const std::vector<std::string>& monitor : monitors) {
            std::vector<std::string> arguments{"--setmonitor"};
            arguments.insert(arguments.end(), monitor.begin(), monitor.end());
            ASSERT_TRUE(testing::Xrandr::run(server->name(), arguments));
        }
        window = std::make_unique<Subprocess>(std::vector<std::string>{"/usr/bin/env", "DISPLAY=" + server->name(),
                                                                       "QT_QPA_PLATFORM=xcb", QUORVIA_TEST_WINDOW});
        ASSERT_TRUE(window->waitForOut("ready\n", 20)) << window->err();

        folders = std::make_unique<testing::DriverHome>();
        home = folders->root();
        ASSERT_FALSE(home.empty());
    }

    void TearDown() override {
        driver.reset();
        window.reset();
        folders.reset();
    }

    // Starts the driver on the test's display with its own folders.
    void startDriver() {
        driver = launch();
        ASSERT_TRUE(driver->started());
    }
    std::unique_ptr<Subprocess> launch() const {
        std::vector<std::string> command{"/usr/bin/env", "DISPLAY=" + server->name(), "XDG_CURRENT_DESKTOP="};
        for (std::string& variable : folders->environment()) command.push_back(std::move(variable));
        command.push_back(QUORVIA_EXE);
        return std::make_unique<Subprocess>(command);
    }

    // A touch screen from a real descriptor, with one event node whose grab this process answers.
    FakeDevice plugIn(FakeTouchScreen screen = {}) {
        screen.descriptor = testing::fixtureBytes("elo_04e7_0022.rdesc.hex");
        const FakeDevice device = testbed->add(screen);
        for (const std::string& node : device.eventNodes) testbed->handleIoctls(node);
        layout = *TouchLayout::from(HIDDescriptor(screen.descriptor));
        return device;
    }

    // Turns the main loop (which answers the driver's ioctls) and reads both programs' output
    // until `done` holds.
    bool waitFor(const std::function<bool()>& done, double seconds = waitSeconds) {
        QTimer tick;  // wakes the loop so that the pipes are read
        tick.start(2);
        return EventLoop::runUntil(
            [&] {
                // A few milliseconds each: readUntil reads nothing when less than one is left.
                window->readUntil([] { return false; }, 0.003);
                if (driver) driver->readUntil([] { return false; }, 0.003);
                return done();
            },
            seconds);
    }
    void pause(double seconds) {
        waitFor([] { return false; }, seconds);
    }
    bool waitForLog(const std::string& text, double seconds = waitSeconds) {
        return waitFor([&] { return driver->err().find(text) != std::string::npos; }, seconds);
    }
    // The driver's wait status once it has ended, or nothing.
    std::optional<int> waitForExit(double seconds) {
        std::optional<int> status;
        waitFor(
            [&] {
                if (!status) {
                    if (const int s = driver->wait(0.001); s != -1) status = s;
                }
                return status.has_value();
            },
            seconds);
        return status;
    }
    // The window's lines once `count` mouse lines came or the time is up.
    std::vector<std::string> clicks(std::size_t count) {
        std::vector<std::string> seen;
        waitFor([&] {
            seen.clear();
            for (const std::string& line : lines(window->out())) {
                if (line.starts_with("press") || line.starts_with("release")) seen.push_back(line);
            }
            return seen.size() >= count;
        });
        pause(0.2);  // nothing more on its way
        seen.clear();
        for (const std::string& line : lines(window->out())) {
            if (line.starts_with("press") || line.starts_with("release")) seen.push_back(line);
        }
        return seen;
    }

    void send(const FakeDevice& device, const std::vector<std::array<std::int64_t, 3>>& contacts) {
        testbed->send(device, testing::reportFor(layout, contacts));
        pause(reportSeconds);
    }
    // The raw value at `fraction` of the axis. The driver shows its setup window in the middle of
    // the screen at start, so touches land in the upper left, clear of it.
    static std::int64_t along(const HIDField& axis, double fraction) { return testing::rawAlong(axis, fraction); }

    // Connects the screen and drags a finger from the middle to the right until the driver
    // presses the button.
    void startDrag(const FakeDevice& device) {
        startDriver();
        ASSERT_TRUE(waitForLog("touch screen connected: Fake Panel")) << driver->err();
        const HIDField& x = layout.slots[0].x;
        const std::int64_t step = (x.logicalMax - x.logicalMin) / 100;  // about 13 points here
        for (int k = 0; k < 5; ++k) send(device, {{1, along(x, 0.1) + k * step, along(layout.slots[0].y, 0.15)}});
        ASSERT_TRUE(waitForLog("drag started at ")) << driver->err();
        const std::vector<std::string> pressed = clicks(1);
        ASSERT_EQ(pressed.size(), 1u) << ::testing::PrintToString(pressed);
        ASSERT_TRUE(pointOf(pressed[0], "press")) << pressed[0];
    }

    // The desktop: the X screen's size and the monitors xrandr makes on it (its arguments).
    std::string desktopSize = "1280x800";
    std::vector<std::vector<std::string>> monitors;

    std::unique_ptr<testing::Testbed> testbed;
    std::unique_ptr<testing::XvfbServer> server;
    std::unique_ptr<Subprocess> window;
    std::unique_ptr<Subprocess> driver;
    std::unique_ptr<testing::DriverHome> folders;
    fs::path home;
    TouchLayout layout;
};

TEST_F(DriverTest, ATapOnTheScreenClicksInTheWindowWhereTheMapperPutIt) {
    QUORVIA_IN_TESTBED();
    const FakeDevice device = plugIn();
    startDriver();
    ASSERT_TRUE(waitForLog("touch screen connected: Fake Panel")) << driver->err();
    EXPECT_THAT(driver->err(), HasSubstr("posting events through XTest"));

    const std::array<std::int64_t, 3> finger{1, along(layout.slots[0].x, 0.15), along(layout.slots[0].y, 0.15)};
    for (int k = 0; k < 3; ++k) send(device, {finger});
    send(device, {});
    ASSERT_TRUE(waitForLog("tap at ")) << driver->err();
    const std::optional<Pixel> at = tapPoint(driver->err());
    ASSERT_TRUE(at.has_value());

    const std::vector<std::string> seen = clicks(2);
    ASSERT_EQ(seen.size(), 2u) << ::testing::PrintToString(seen);
    const std::optional<Pixel> pressed = pointOf(seen[0], "press");
    ASSERT_TRUE(pressed.has_value()) << seen[0];
    // The pixel nearest the finger; the log truncates.
    EXPECT_LE(std::abs(pressed->x - at->x), 1) << seen[0] << " for tap at " << at->x << "," << at->y;
    EXPECT_LE(std::abs(pressed->y - at->y), 1) << seen[0] << " for tap at " << at->x << "," << at->y;
    EXPECT_EQ(pointOf(seen[1], "release"), pressed);
}

TEST_F(DriverTest, ATwoFingerSwipeScrollsTheWindow) {
    QUORVIA_IN_TESTBED();
    const FakeDevice device = plugIn();
    startDriver();
    ASSERT_TRUE(waitForLog("touch screen connected: Fake Panel")) << driver->err();

    const HIDField& x = layout.slots[0].x;
    const HIDField& y = layout.slots[0].y;
    const std::int64_t step = (y.logicalMax - y.logicalMin) / 100;
    for (int k = 0; k < 15; ++k) {
        const std::int64_t down = along(y, 0.25) + k * step * 3;
        send(device, {{1, along(x, 0.05), down}, {2, along(x, 0.15), down}});
    }
    send(device, {});
    ASSERT_TRUE(waitFor([&] { return window->out().find("wheel ") != std::string::npos; })) << driver->err();
    pause(0.2);
    int vertical = 0;
    for (const std::string& line : lines(window->out())) {
        int dx = 0;
        int dy = 0;
        if (std::sscanf(line.c_str(), "wheel %d,%d", &dx, &dy) == 2) vertical += dy;
    }
    EXPECT_NE(vertical, 0) << window->out();
    EXPECT_THAT(window->out(), ::testing::Not(HasSubstr("press"))) << "a swipe is no click";
}

// Real editors from Debian with their documents in tabs, two GTK 3 (whose notebooks end the
// toolkit's hit test at the tabs) and one Qt: a one-finger swipe over the text scrolls it (the
// probe finds the text's scroll pane) instead of selecting lines.
TEST_F(DriverTest, AOneFingerSwipeOverRealEditorsTextScrollsIt) {
    QUORVIA_IN_TESTBED();
    const std::vector<std::string> editors{"/usr/bin/mousepad", "/usr/bin/gedit", "/usr/bin/featherpad"};
    for (const std::string& editor : editors) QUORVIA_NEEDS(::access(editor.c_str(), X_OK) == 0, editor);
    const FakeDevice device = plugIn();
    Subprocess bus({"/usr/bin/env", "XDG_RUNTIME_DIR=" + (home / "runtime").string(), "DISPLAY=" + server->name(),
                    "GSETTINGS_BACKEND=memory", "/usr/bin/dbus-daemon", "--session", "--nofork", "--print-address"});
    ASSERT_TRUE(bus.waitForOut("\n", 10)) << bus.err();
    const std::string address = bus.out().substr(0, bus.out().find('\n'));
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);  // the driver's, as a desktop session gives it
    // The accessibility bus, started and turned on as a desktop does when the user asks for it.
    Subprocess({"/usr/bin/dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                "org.a11y.Bus.GetAddress"})
        .wait(10);
    Subprocess({"/usr/bin/dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:IsEnabled",
                "variant:boolean:true"})
        .wait(10);
    // Two long documents, so the editor shows tabs and whichever it puts in front scrolls.
    for (const char* name : {"first.txt", "second.txt"}) {
        std::ofstream text(home / name);
        for (int line = 1; line <= 2000; ++line) text << name << ": line " << line << " of a long text\n";
    }

    const HIDField& x = layout.slots[0].x;
    const HIDField& y = layout.slots[0].y;
    const std::int64_t step = (y.logicalMax - y.logicalMin) / 100;
    for (const std::string& editor : editors) {
        SCOPED_TRACE(editor);
        Subprocess program({"/usr/bin/env", "DISPLAY=" + server->name(), "HOME=" + home.string(),
                            "XDG_CONFIG_HOME=" + (home / "config").string(),
                            "XDG_RUNTIME_DIR=" + (home / "runtime").string(), "GSETTINGS_BACKEND=memory",
                            "DBUS_SESSION_BUS_ADDRESS=" + address, editor, (home / "first.txt").string(),
                            (home / "second.txt").string()});
        pause(4);  // the editor maps its window at the top left and joins the accessibility bus
        startDriver();
        ASSERT_TRUE(waitForLog("touch screen connected: Fake Panel")) << driver->err();
        for (int k = 0; k < 15; ++k) send(device, {{1, along(x, 0.2), along(y, 0.5) - k * step}});
        send(device, {});
        EXPECT_TRUE(waitForLog("one-finger scroll started")) << driver->err();
        EXPECT_THAT(driver->err(), ::testing::Not(HasSubstr("drag started")));
        driver.reset();
    }
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

TEST_F(DriverTest, UnpluggingTheScreenInTheMiddleOfADragReleasesTheButton) {
    QUORVIA_IN_TESTBED();
    const FakeDevice device = plugIn();
    ASSERT_NO_FATAL_FAILURE(startDrag(device));

    testbed->remove(device);
    ASSERT_TRUE(waitForLog("touch screen disconnected: Fake Panel")) << driver->err();
    const std::vector<std::string> seen = clicks(2);
    ASSERT_EQ(seen.size(), 2u) << ::testing::PrintToString(seen);
    EXPECT_TRUE(pointOf(seen[1], "release")) << seen[1];
}

TEST_F(DriverTest, SigtermInTheMiddleOfADragReleasesTheButtonAndEndsCleanly) {
    QUORVIA_IN_TESTBED();
    const FakeDevice device = plugIn();
    ASSERT_NO_FATAL_FAILURE(startDrag(device));

    driver->signal(SIGTERM);
    const std::optional<int> status = waitForExit(waitSeconds);
    ASSERT_TRUE(status.has_value()) << "still running\n" << driver->err();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status << "\n" << driver->err();
    EXPECT_THAT(driver->err(), HasSubstr("asked to stop; quitting"));
    const std::vector<std::string> seen = clicks(2);
    ASSERT_EQ(seen.size(), 2u) << ::testing::PrintToString(seen);
    EXPECT_TRUE(pointOf(seen[1], "release")) << seen[1];
    // The screen went back to the desktop: its grab was released on the way out.
    const std::vector<testing::SeenIoctl> grabs = testbed->ioctls(device.eventNodes[0]);
    ASSERT_EQ(grabs.size(), 2u);
    EXPECT_EQ(grabs[1].value, 0u);
}

TEST_F(DriverTest, OfTwentyCopiesStartedAtOnceOneRunsAndEveryOtherAsksItForward) {
    QUORVIA_IN_TESTBED();
    plugIn();  // so that the copy left running stays
    constexpr std::size_t copyCount = 20;
    std::vector<std::unique_ptr<Subprocess>> copies;
    std::vector<std::optional<int>> statuses(copyCount);
    for (std::size_t i = 0; i < copyCount; ++i) copies.push_back(launch());
    const auto ended = [&] {
        std::size_t count = 0;
        for (std::size_t i = 0; i < copyCount; ++i) {
            copies[i]->readUntil([] { return false; }, 0.002);
            if (!statuses[i]) {
                if (const int s = copies[i]->wait(0.001); s != -1) statuses[i] = s;
            }
            count += statuses[i].has_value();
        }
        return count;
    };
    waitFor([&] { return ended() == copyCount - 1; }, 30);
    std::vector<Subprocess*> running;
    for (std::size_t i = 0; i < copyCount; ++i) {
        if (!statuses[i]) {
            running.push_back(copies[i].get());
            continue;
        }
        EXPECT_TRUE(WIFEXITED(*statuses[i]) && WEXITSTATUS(*statuses[i]) == 0) << *statuses[i] << "\n" << copies[i]->err();
        EXPECT_THAT(copies[i]->err(), HasSubstr("Quorvia is already running; this copy quits"));
    }
    ASSERT_EQ(running.size(), 1u);
    const auto asked = [&] {
        const std::string log = running[0]->err();
        std::size_t count = 0;
        for (std::size_t at = log.find("asked to come forward"); at != std::string::npos;
             at = log.find("asked to come forward", at + 1)) {
            ++count;
        }
        return count;
    };
    waitFor([&] {
        running[0]->readUntil([] { return false; }, 0.002);
        return asked() == copyCount - 1;
    });
    EXPECT_EQ(asked(), copyCount - 1) << running[0]->err();
}

TEST_F(DriverTest, WithoutATouchScreenTheDriverQuitsTenSecondsAfterStartOnceItsWindowIsClosed) {
    // In the testbed, so that no touch screen of the machine running the test is seen (or seized).
    QUORVIA_IN_TESTBED();
    const auto start = std::chrono::steady_clock::now();
    startDriver();
    // A first start shows the setup window, which keeps the driver running while it is open;
    // Escape closes it, as a user would.
    pause(2);
    {
        const std::unique_ptr<::Display, decltype(&XCloseDisplay)> x(XOpenDisplay(server->name().c_str()),
                                                                    &XCloseDisplay);
        ASSERT_NE(x, nullptr);
        const KeyCode escape = XKeysymToKeycode(x.get(), XK_Escape);
        XTestFakeKeyEvent(x.get(), escape, True, CurrentTime);
        XTestFakeKeyEvent(x.get(), escape, False, CurrentTime);
        XSync(x.get(), False);
    }
    const std::optional<int> status = waitForExit(20);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(status.has_value()) << "still running\n" << driver->err();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status << "\n" << driver->err();
    EXPECT_THAT(driver->err(), HasSubstr("touch controller not connected; quitting until it is plugged in again"));
    EXPECT_GE(took, 10);
    EXPECT_LT(took, 13);
}

// The names of the mapped top-level windows on the display.
std::vector<std::string> mappedWindowNames(const std::string& display) {
    std::vector<std::string> names;
    const std::unique_ptr<::Display, decltype(&XCloseDisplay)> x(XOpenDisplay(display.c_str()), &XCloseDisplay);
    if (x == nullptr) return names;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(x.get(), DefaultRootWindow(x.get()), &root, &parent, &children, &count) == 0) return names;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        char* name = nullptr;
        if (XGetWindowAttributes(x.get(), children[i], &attributes) != 0 && attributes.map_state == IsViewable &&
            XFetchName(x.get(), children[i], &name) != 0 && name != nullptr) {
            names.emplace_back(name);
        }
        if (name != nullptr) XFree(name);
    }
    if (children != nullptr) XFree(children);
    return names;
}

// The first start, run from the build tree on a desktop without a session bus, keeps its setup
// window open, which checks the setup's steps every second: in all that time it starts no program,
// neither `systemctl` for the agent's state nor `dbus-launch` for a bus.
TEST_F(DriverTest, WithItsSetupWindowOpenAndNoSessionBusTheDriverStartsNoProgram) {
    QUORVIA_IN_TESTBED();
    constexpr const char* strace = "/usr/bin/strace";
    QUORVIA_NEEDS(::access(strace, X_OK) == 0, "strace");
    const fs::path trace = home / "execve.trace";
    std::vector<std::string> command{strace, "-f", "-qq", "-e", "trace=execve", "-e", "signal=none", "-o",
                                     trace.string(), "/usr/bin/env", "-u", "DBUS_SESSION_BUS_ADDRESS",
                                     "DISPLAY=" + server->name(), "XDG_CURRENT_DESKTOP="};
    for (std::string& variable : folders->environment()) command.push_back(std::move(variable));
    command.push_back(QUORVIA_EXE);
    driver = std::make_unique<Subprocess>(command);
    ASSERT_TRUE(waitForLog("no session bus; accessibility is off and none is started")) << driver->err();
    ASSERT_TRUE(waitFor([&] {
        const std::vector<std::string> names = mappedWindowNames(server->name());
        return std::find(names.begin(), names.end(), "Quorvia Setup") != names.end();
    })) << ::testing::PrintToString(mappedWindowNames(server->name()));
    pause(10);

    // The driver's own two (env and the program), nothing after them.
    std::vector<std::string> started;
    for (const std::string& line : lines(testing::readFile(trace.string()))) {
        if (line.find("execve(") != std::string::npos) started.push_back(line);
    }
    ASSERT_EQ(started.size(), 2u) << ::testing::PrintToString(started);
    EXPECT_THAT(started[1], HasSubstr(QUORVIA_EXE));
    EXPECT_THAT(driver->err(), HasSubstr("start-on-plug-in agent not registered: this program runs from its build tree"));

    // Ends as SIGTERM ends it, strace with it.
    const std::size_t space = started[1].find(' ');
    const pid_t program = static_cast<pid_t>(std::stol(started[1].substr(0, space)));
    ASSERT_EQ(::kill(program, SIGTERM), 0);
    EXPECT_TRUE(waitForExit(10).has_value()) << driver->err();
}

// Two touch screens and two monitors side by side: each screen's tap lands on its own monitor.
class DriverOnTwoMonitorsTest : public DriverTest {
protected:
    DriverOnTwoMonitorsTest() {
        desktopSize = "2560x800";
        monitors = {{"LEFT", "1280/340x800/210+0+0", "screen"}, {"RIGHT", "1280/340x800/210+1280+0", "none"}};
    }
};

TEST_F(DriverOnTwoMonitorsTest, EachTouchScreenDrivesItsOwnDisplay) {
    QUORVIA_IN_TESTBED();
    const FakeDevice first = plugIn();
    FakeTouchScreen other;
    other.name = "Other Panel";
    other.hidID = "0003:000004E7:00000023";
    const FakeDevice second = plugIn(other);
    startDriver();
    ASSERT_TRUE(waitForLog("touch screen connected: Fake Panel")) << driver->err();
    ASSERT_TRUE(waitForLog("touch screen connected: Other Panel")) << driver->err();

    const std::array<std::int64_t, 3> finger{1, along(layout.slots[0].x, 0.15), along(layout.slots[0].y, 0.15)};
    std::vector<Pixel> pressed;
    for (const FakeDevice* device : {&first, &second}) {
        for (int k = 0; k < 3; ++k) send(*device, {finger});
        send(*device, {});
        const std::vector<std::string> seen = clicks(2 * (pressed.size() + 1));
        ASSERT_EQ(seen.size(), 2 * (pressed.size() + 1)) << ::testing::PrintToString(seen) << driver->err();
        const std::optional<Pixel> at = pointOf(seen[seen.size() - 2], "press");
        ASSERT_TRUE(at.has_value()) << seen[seen.size() - 2];
        pressed.push_back(*at);
        pause(0.6);  // past the double-click time: two taps, not a double click
    }
    // The same point of each screen is the same point of one monitor, a different one for each.
    for (const Pixel& p : pressed) {
        EXPECT_LE(std::abs(p.x - (p.x < 1280 ? 192 : 1280 + 192)), 1) << p.x << "," << p.y;
        EXPECT_LE(std::abs(p.y - 120), 1) << p.x << "," << p.y;
    }
    EXPECT_NE(pressed[0].x < 1280, pressed[1].x < 1280) << "both screens drive one monitor";
}

}  // namespace
}  // namespace quorvia
