// End to end on a private X server: `quorvia --replay SCRIPT --post` plays the example scripts
// into a Qt application (the test window fixture), which reports what it received as a person's
// hands would have made it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/Subprocess.h"
#include "platform/qt/EventLoop.h"
#include "platform/x11/FakeInput.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Pointer.h"
#include "platform/x11/XvfbServer.h"
#include "support/Needs.h"

namespace quorvia {
namespace {

using ::testing::Contains;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using testing::Subprocess;

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

// "tap at 639,399" in the log: where the engine put the finger, truncated to whole points.
std::optional<Point> tapPoint(const std::string& log) {
    const std::size_t at = log.find("tap at ");
    int x = 0, y = 0;
    if (at == std::string::npos || std::sscanf(log.c_str() + at, "tap at %d,%d", &x, &y) != 2) return std::nullopt;
    return Point{static_cast<double>(x), static_cast<double>(y)};
}

// A "press left X,Y" line's point.
std::optional<Point> pointOf(const std::string& line, const char* what) {
    int x = 0, y = 0;
    if (std::sscanf(line.c_str(), (std::string(what) + " left %d,%d").c_str(), &x, &y) != 2) return std::nullopt;
    return Point{static_cast<double>(x), static_cast<double>(y)};
}

class ReplayPost : public ::testing::Test {
protected:
    void SetUp() override {
        QUORVIA_NEEDS(testing::XvfbServer::installed(), "Xvfb");
        ASSERT_FALSE(server.name().empty()) << "Xvfb did not start";
        window = std::make_unique<Subprocess>(onServer({QUORVIA_TEST_WINDOW}));
        ASSERT_TRUE(window->waitForOut("ready\n", 20)) << window->err();
    }

    // The command with this test's display, the X platform and no named desktop (the common
    // shortcut row).
    std::vector<std::string> onServer(std::vector<std::string> command) const {
        std::vector<std::string> argv{"/usr/bin/env", "DISPLAY=" + server.name(), "QT_QPA_PLATFORM=xcb",
                                      "XDG_CURRENT_DESKTOP="};
        argv.insert(argv.end(), command.begin(), command.end());
        return argv;
    }
    std::vector<std::string> replay(const std::string& example, std::vector<std::string> extra = {}) const {
        std::vector<std::string> command{QUORVIA_EXE, "--replay", std::string(QUORVIA_EXAMPLES) + "/" + example};
        command.insert(command.end(), extra.begin(), extra.end());
        return onServer(command);
    }

    // Plays the example into the session; gives the log.
    std::string post(const std::string& example, std::vector<std::string> extra = {}) {
        extra.emplace_back("--post");
        Subprocess tool(replay(example, extra));
        const int status = tool.wait(60);
        EXPECT_EQ(status, 0) << tool.out() << tool.err();
        return tool.err();
    }

    // What the window reported since the last call.
    std::vector<std::string> received() {
        window->readUntil([] { return false; }, 0.3);  // the last events' lines on their way
        std::vector<std::string> all = lines(window->out());
        std::vector<std::string> fresh(all.begin() + static_cast<long>(consumed_), all.end());
        consumed_ = all.size();
        return fresh;
    }

    // As large as a small laptop's screen: the scripts' swipes travel far enough on it.
    testing::XvfbServer server{"1280x800"};
    std::unique_ptr<Subprocess> window;

private:
    std::size_t consumed_ = 1;  // "ready"
};

TEST_F(ReplayPost, ATapClicksAndADoubleTapDoubleClicksWhereTheFingerWas) {
    const std::string log = post("tap.txt");
    const std::optional<Point> at = tapPoint(log);
    ASSERT_TRUE(at.has_value()) << log;
    const std::vector<std::string> clicked = received();
    ASSERT_EQ(clicked.size(), 2u) << ::testing::PrintToString(clicked);
    const std::optional<Point> pressed = pointOf(clicked[0], "press");
    ASSERT_TRUE(pressed.has_value()) << clicked[0];
    // The pixel nearest the finger; the log truncates.
    EXPECT_LE(std::abs(pressed->x - at->x), 1);
    EXPECT_LE(std::abs(pressed->y - at->y), 1);
    EXPECT_EQ(pointOf(clicked[1], "release"), pressed);

    post("double-tap.txt");
    const std::vector<std::string> seen = received();
    EXPECT_THAT(seen, Contains(HasSubstr("doubleClick left"))) << ::testing::PrintToString(seen);
}

TEST_F(ReplayPost, ADragPressesWhereTheFingerLandsAndReleasesWhereItLifts) {
    post("drag.txt", {"--not-scrollable"});
    const std::vector<std::string> seen = received();
    ASSERT_EQ(seen.size(), 2u) << ::testing::PrintToString(seen);
    const std::optional<Point> pressed = pointOf(seen[0], "press");
    const std::optional<Point> released = pointOf(seen[1], "release");
    ASSERT_TRUE(pressed && released) << ::testing::PrintToString(seen);
    EXPECT_GT(released->x - pressed->x, 50) << "the finger moved right";
    EXPECT_EQ(released->y, pressed->y);
}

TEST_F(ReplayPost, AScrollTurnsTheWheelTheFingersWayByTheirDistance) {
    // The pixels the engine scrolled, from the same script printed on the same display.
    Subprocess dry(replay("scroll-one-finger.txt"));
    ASSERT_EQ(dry.wait(60), 0) << dry.err();
    long pixels = 0;
    for (const std::string& line : lines(dry.out())) {
        int dx = 0, dy = 0;
        if (std::sscanf(line.c_str(), "EVENT scroll dx=%d dy=%d", &dx, &dy) == 2) pixels += dy;
    }
    ASSERT_LT(pixels, -120) << "the finger moves up: content follows it up";

    post("scroll-one-finger.txt");
    const std::vector<std::string> seen = received();
    ASSERT_THAT(seen, Not(IsEmpty()));
    EXPECT_THAT(seen, Each("wheel 0,-120")) << "scrolling down, one click at a time";
    // One click per 60 pixels, the remainder carried from step to step and rounded to the nearest
    // click at the lift: nothing lost.
    EXPECT_EQ(static_cast<long>(seen.size()), std::lround(-pixels / 60.0)) << pixels << " pixels";
}

TEST_F(ReplayPost, APinchZoomsWithCtrlAndTheWheel) {
    post("pinch.txt");
    const std::vector<std::string> seen = received();
    std::vector<std::string> wheels;
    for (const std::string& line : seen) {
        if (line.starts_with("wheel")) wheels.push_back(line);
    }
    ASSERT_THAT(wheels, Not(IsEmpty())) << ::testing::PrintToString(seen);
    EXPECT_THAT(wheels, Each("wheel 0,120 ctrl")) << "fingers spreading zoom in";
    EXPECT_THAT(seen, Contains("key 0xffe3 up")) << "Ctrl is let go";
}

TEST_F(ReplayPost, AThreeFingerSwipeTypesTheWorkspaceChord) {
    post("three-finger-swipe-left.txt");
    std::vector<std::string> keys;
    for (const std::string& line : received()) {
        if (line.starts_with("key")) keys.push_back(line);
    }
    // Ctrl+Alt+Right: pressed in order, released in reverse.
    EXPECT_THAT(keys, ElementsAre("key 0xffe3 down", "key 0xffe9 down", "key 0xff53 down", "key 0xff53 up",
                                  "key 0xffe9 up", "key 0xffe3 up"));
}

// The pointer and the cursor, seen from a connection of the test's own.
class ReplayPostPointer : public ReplayPost {
protected:
    void SetUp() override {
        ReplayPost::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        EventLoop::ensureApplication();
        connection = X11Connection::open(server.name());
        ASSERT_NE(connection, nullptr);
        pointer = std::make_unique<X11Pointer>(*connection);
        pointer->warp(home);
        connection->sync();
    }

    std::vector<std::uint32_t> cursorPixels() {
        connection->sync();
        const std::optional<Point> at = pointer->location();
        return at ? server.pixelsAround(static_cast<int>(at->x), static_cast<int>(at->y))
                  : std::vector<std::uint32_t>{};
    }

    const Point home{100, 100};
    std::unique_ptr<X11Connection> connection;
    std::unique_ptr<X11Pointer> pointer;
};

TEST_F(ReplayPostPointer, TouchingHidesThePointerAndTakesItBackAfterwards) {
    const std::vector<std::uint32_t> visible = cursorPixels();
    Subprocess tool(replay("tap.txt", {"--post"}));
    ASSERT_TRUE(tool.waitForErr("tap at ", 30)) << tool.err();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // past the return
    EXPECT_EQ(pointer->location(), home) << "back where it was before the touch";
    EXPECT_NE(cursorPixels(), visible) << "hidden while the touch screen is in use";
    ASSERT_EQ(tool.wait(60), 0) << tool.err();
    EXPECT_EQ(cursorPixels(), visible) << "the server shows it again when the driver is gone";
}

TEST_F(ReplayPostPointer, ARealMouseShowsThePointerAndKeepsItWhereItIs) {
    const std::vector<std::uint32_t> visible = cursorPixels();
    Subprocess tool(replay("scroll-flick.txt", {"--post"}));
    ASSERT_TRUE(tool.waitForOut("replaying", 30)) << tool.err();
    // The glide runs for seconds after the lift; a real mouse comes well after the touch.
    std::this_thread::sleep_for(std::chrono::milliseconds(900));
    const std::optional<Point> during = pointer->location();
    ASSERT_NE(cursorPixels(), visible) << "hidden by the touch";
    ASSERT_TRUE(testing::clickXvfbMouse(server.name()));
    bool shown = false;
    for (int k = 0; k < 100 && !shown; ++k) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        shown = cursorPixels() == visible;
    }
    EXPECT_TRUE(shown) << "a real mouse brings the pointer back";
    ASSERT_EQ(tool.wait(60), 0) << tool.err();
    EXPECT_NE(pointer->location(), home) << "the pointer is not taken back once a real mouse was used";
    EXPECT_EQ(pointer->location(), during);
}

// A server without the extensions the driver uses: each missing one turns its own feature off
// with one log line, and what is left still works; without XTest nothing can be posted.
TEST(ReplayPostWithoutExtensions, EachMissingExtensionTurnsOffItsFeatureAlone) {
    QUORVIA_NEEDS(testing::XvfbServer::installed(), "Xvfb");
    const std::vector<std::string> command{"/usr/bin/env",
                                           "QT_QPA_PLATFORM=xcb",
                                           "XDG_CURRENT_DESKTOP=",
                                           QUORVIA_EXE,
                                           "--replay",
                                           std::string(QUORVIA_EXAMPLES) + "/tap.txt",
                                           "--post"};
    {
        // (Xvfb cannot leave XInput out: the server needs it.)
        testing::XvfbServer server("1280x800", {"-extension", "XFIXES"});
        ASSERT_FALSE(server.name().empty());
        std::vector<std::string> argv = command;
        argv.insert(argv.begin() + 1, "DISPLAY=" + server.name());
        Subprocess tool(argv);
        EXPECT_EQ(tool.wait(60), 0) << tool.err();
        EXPECT_THAT(tool.err(), HasSubstr("cursor hiding unavailable: XFixes not found"));
        EXPECT_THAT(tool.err(), HasSubstr("posting events through XTest"));
        EXPECT_THAT(tool.err(), HasSubstr("tap at "));
    }
    {
        testing::XvfbServer server("1280x800", {"-extension", "XTEST"});
        ASSERT_FALSE(server.name().empty());
        std::vector<std::string> argv = command;
        argv.insert(argv.begin() + 1, "DISPLAY=" + server.name());
        Subprocess tool(argv);
        EXPECT_EQ(tool.wait(60), 1 << 8) << tool.err();  // exit status 1
        EXPECT_THAT(tool.err(), HasSubstr("the X server has no XTest extension; desktop output is off"));
        EXPECT_THAT(tool.out(), HasSubstr("cannot post"));
    }
}

}  // namespace
}  // namespace quorvia
