// The wlroots output against a real sway, headless, with a native GTK window over the whole
// output that prints what it receives; and against a compositor without the protocols (weston).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "events/DesktopShortcuts.h"
#include "events/LogCapture.h"
#include "platform/linux/Subprocess.h"
#include "platform/wayland/SwayDesktop.h"
#include "platform/wayland/WlrootsEventOutput.h"
#include "support/Needs.h"
#include "support/ScrollSteps.h"

namespace quorvia {
namespace {

using testing::Subprocess;
using testing::SwayDesktop;

constexpr Rect layout{0, 0, 1920, 1080};

Shortcut chord(std::string_view text) {
    Shortcut shortcut;
    shortcut.name = text;
    shortcut.keys = DesktopShortcuts::parseChord(text).value();
    return shortcut;
}

class WlrootsEventOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        QUORVIA_NEEDS(SwayDesktop::installed(), "sway and /usr/bin/python3 with GTK 3");
        desktop_ = std::make_unique<SwayDesktop>();
        ASSERT_FALSE(desktop_->socket().empty()) << desktop_->log();
        window_ = desktop_->startWindow(QUORVIA_WAYLAND_EVENT_WINDOW);
        ASSERT_TRUE(window_->waitForOut("ready\n", 15)) << window_->err();
        output_ = WlrootsEventOutput::connect(layout, desktop_->socket());
        ASSERT_NE(output_, nullptr) << ::testing::PrintToString(log_.lines);
        // The window takes the seat's new pointer and keyboard only once it hears of them: what
        // the compositor sends before then is lost, as it would be for a mouse just plugged in.
        double x = 960;
        ASSERT_TRUE(window_->readUntil(
            [&] {
                output_->move({x = x == 960 ? 961 : 960, 540});  // a pointer that stays put reports no motion
                return window_->out().find("motion ") != std::string::npos &&
                       window_->out().find("focus\n") != std::string::npos;
            },
            10))
            << window_->out() << window_->err();
        seenUpTo_ = window_->out().size();
    }

    // Waits until the window has printed these lines, in this order, after what was seen before.
    void expectLines(const std::vector<std::string>& lines) {
        for (const std::string& line : lines) {
            const bool seen = window_->readUntil(
                [&] {
                    const std::size_t at = ("\n" + window_->out()).find("\n" + line + "\n", seenUpTo_);
                    if (at == std::string::npos) return false;
                    seenUpTo_ = at + line.size() + 1;
                    return true;
                },
                5);
            ASSERT_TRUE(seen) << "no \"" << line << "\" after what was seen, in:\n" << window_->out();
        }
    }
    // Everything the window printed since the last expected line, once it has had time to arrive.
    std::string linesAfterExpected() {
        window_->readUntil([] { return false; }, 0.3);
        return window_->out().substr(std::min(seenUpTo_, window_->out().size()));
    }

    test::LogCapture log_;
    std::unique_ptr<SwayDesktop> desktop_;
    std::unique_ptr<Subprocess> window_;
    std::unique_ptr<WlrootsEventOutput> output_;
    std::size_t seenUpTo_ = 0;
};

TEST_F(WlrootsEventOutputTest, ClicksAndADragLandAtTheirPoints) {
    output_->press(MouseButton::left, {300, 200}, 1);
    output_->release(MouseButton::left, {300, 200}, 1);
    output_->press(MouseButton::right, {1500, 900}, 1);
    output_->release(MouseButton::right, {1500, 900}, 1);
    output_->press(MouseButton::left, {100, 100}, 1);
    output_->drag({400, 500}, 1);
    output_->release(MouseButton::left, {400, 500}, 1);
    // The receiver counts clicks itself, from time and place.
    for (const int clicks : {1, 2}) {
        output_->press(MouseButton::left, {700, 300}, clicks);
        output_->release(MouseButton::left, {700, 300}, clicks);
    }
    expectLines({"press 1 300,200", "release 1 300,200", "press 3 1500,900", "release 3 1500,900", "press 1 100,100",
                 "motion 400,500", "release 1 400,500", "press 1 700,300", "press 1 700,300", "double 1 700,300"});
}

TEST_F(WlrootsEventOutputTest, ScrollsArriveAsWheelClicksAndSmoothly) {
    using testing::slowScroll;
    using testing::step;
    struct Row {
        int dx;
        int dy;
        std::vector<std::string> lines;
    };
    // A detent's worth of finger travel each way: the content follows the fingers, so fingers
    // moving down scroll up. GTK 3 names a discrete horizontal step the other way round from the
    // protocol (its own inversion); its smooth deltas show the direction sent.
    const Row rows[] = {{0, 60, {"scroll up", "smooth 0,-0.75"}},
                        {0, -60, {"scroll down", "smooth 0,0.75"}},
                        {-60, 0, {"scroll left", "smooth 0.75,0"}},
                        {60, 0, {"scroll right", "smooth -0.75,0"}}};
    for (const Row& row : rows) {
        for (const ScrollStep& s : slowScroll(row.dx, row.dy, 1)) output_->scroll(s);
        expectLines(row.lines);
    }
    // A quarter of a detent sends nothing; the click it helps fill comes with one click's value,
    // and nothing else (Qt would scroll a smooth part beside the click again).
    output_->scroll(step(0, 0, ScrollPhase::began));
    output_->scroll(step(0, -15, ScrollPhase::changed));
    const std::string quarter = linesAfterExpected();
    EXPECT_EQ(quarter.find("scroll "), std::string::npos) << quarter;
    EXPECT_EQ(quarter.find("smooth "), std::string::npos) << quarter;
    output_->scroll(step(0, -45, ScrollPhase::changed));
    output_->scroll(step(0, 0, ScrollPhase::ended));
    expectLines({"scroll down", "smooth 0,0.75"});
    const std::string rest = linesAfterExpected();
    EXPECT_EQ(rest.find("smooth "), std::string::npos) << rest;
}

TEST_F(WlrootsEventOutputTest, APinchIsTheWheelWithControlHeldOnlyAroundIt) {
    output_->magnify(0.25, GesturePhase::began, {700, 400});  // two detents
    output_->magnify(0, GesturePhase::ended, {700, 400});
    for (const ScrollStep& s : testing::slowScroll(0, -60, 1)) output_->scroll(s);
    expectLines({"motion 700,400", "scroll up ctrl", "smooth 0,-1.5 ctrl", "scroll down", "smooth 0,0.75"});
}

TEST_F(WlrootsEventOutputTest, ShortcutsKeysAndTextArriveAsTyped) {
    const Shortcut next = chord("Ctrl+Alt+Right");
    output_->shortcut(next, true);
    output_->shortcut(next, false);
    output_->key(keysym::backSpace, true);
    output_->key(keysym::backSpace, false);
    // Upper case through Shift; an accented letter and an emoji through spare keys.
    output_->text("aB!\xc3\xa9\xf0\x9f\x98\x80");
    expectLines({"key Control_L down", "key Alt_L down ctrl", "key Right down ctrl alt", "key Right up ctrl alt",
                 "key BackSpace down", "key BackSpace up", "text a", "key B down shift", "text B", "text !",
                 "text \xc3\xa9", "text \xf0\x9f\x98\x80"});
    EXPECT_EQ(linesAfterExpected().find(" down ctrl"), std::string::npos) << "Control stayed down";
}

TEST_F(WlrootsEventOutputTest, LetsGoOfWhatItHoldsWhenTheDisplaysChangeAndWhenItEnds) {
    output_->press(MouseButton::left, {500, 500}, 1);
    output_->setLayout({0, 0, 1920, 1200});
    expectLines({"press 1 500,500", "release 1 500,500"});
    output_->setLayout(layout);

    output_->press(MouseButton::left, {600, 600}, 1);
    output_->shortcut(chord("Ctrl+Alt+Left"), true);
    output_.reset();
    expectLines({"press 1 600,600", "key Left down ctrl alt"});
    const std::string after = linesAfterExpected();
    for (const char* line : {"release 1 600,600", "key Left up", "key Alt_L up", "key Control_L up"}) {
        EXPECT_NE(after.find(line), std::string::npos) << line << " missing in:\n" << after;
    }
}

TEST_F(WlrootsEventOutputTest, ACompositorThatGoesAwayIsLoggedOnceAndEventsAreDropped) {
    output_->press(MouseButton::left, {10, 10}, 1);
    desktop_->kill();
    output_->move({20, 20});
    output_->release(MouseButton::left, {20, 20}, 1);
    for (const ScrollStep& s : testing::slowScroll(0, 60, 2)) output_->scroll(s);
    output_->shortcut(chord("Ctrl+Alt+Right"), true);
    output_->text("x\xc3\xa9");
    EXPECT_FALSE(output_->connected());
    output_.reset();
    ASSERT_EQ(log_.lines.size(), 1u);
    EXPECT_EQ(log_.lines[0].rfind("lost the connection to the Wayland compositor (", 0), 0u) << log_.lines[0];
}

TEST_F(WlrootsEventOutputTest, AReleaseDuringAStallArrivesOnceTheCompositorCatchesUp) {
    output_->press(MouseButton::left, {800, 800}, 1);
    expectLines({"press 1 800,800"});
    desktop_->pause();
    // Moves until the socket is full: the output drops them rather than end the connection.
    const auto behind = [&] { return !log_.lines.empty(); };
    for (int i = 0; i < 200000 && !behind(); ++i) output_->drag({800.0 + i % 100, 800}, 1);
    ASSERT_TRUE(behind());
    output_->release(MouseButton::left, {800, 800}, 1);
    output_->press(MouseButton::right, {900, 900}, 1);  // dropped, and so is its release
    output_->release(MouseButton::right, {900, 900}, 1);
    desktop_->resume();
    EXPECT_TRUE(window_->readUntil(
        [&] {
            output_->move({100, 100});
            return window_->out().find("release 1 ") != std::string::npos;
        },
        10))
        << window_->out();
    EXPECT_TRUE(output_->connected());
    EXPECT_EQ(window_->out().find("press 3"), std::string::npos);
    EXPECT_EQ(log_.lines,
              std::vector<std::string>{"the Wayland compositor is not keeping up; events are dropped until it does"});
}

TEST(WlrootsEventOutputWithout, ACompositorOrItsProtocolsGivesNoOutputAndOneLine) {
    {
        test::LogCapture log;
        EXPECT_EQ(WlrootsEventOutput::connect(layout, "/nonexistent/wayland-0"), nullptr);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0].rfind("cannot connect to the Wayland compositor", 0), 0u) << log.lines[0];
    }
    QUORVIA_NEEDS(::access("/usr/bin/weston", X_OK) == 0, "weston");
    char pattern[] = "/tmp/quorvia-weston-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    ::chmod(folder.c_str(), 0700);
    {
        Subprocess weston({"/usr/bin/env", "-i", "XDG_RUNTIME_DIR=" + folder, "/usr/bin/weston",
                           "--backend=headless-backend.so", "--socket=wayland-quorvia", "--idle-time=0"});
        ASSERT_TRUE(weston.readUntil([&] { return std::filesystem::exists(folder + "/wayland-quorvia"); }, 15))
            << weston.err();
        test::LogCapture log;
        EXPECT_EQ(WlrootsEventOutput::connect(layout, folder + "/wayland-quorvia"), nullptr);
        EXPECT_EQ(log.lines, std::vector<std::string>{"the Wayland compositor offers no virtual pointer "
                                                      "(zwlr_virtual_pointer_manager_v1); wlroots output is off"});
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

}  // namespace
}  // namespace quorvia
