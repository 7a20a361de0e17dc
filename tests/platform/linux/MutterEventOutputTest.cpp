// The GNOME output against the real compositor: a headless mutter with PipeWire on a private
// session bus, and a native GTK window filling its one monitor that prints what it receives.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "events/DesktopShortcuts.h"
#include "input/InputTestSupport.h"
#include "platform/linux/MutterDesktop.h"
#include "platform/linux/MutterEventOutput.h"
#include "platform/linux/Subprocess.h"
#include "platform/qt/EventLoop.h"
#include "support/Needs.h"
#include "support/ScrollSteps.h"

namespace quorvia {
namespace {

using testing::Subprocess;

const std::vector<MonitorOutline> oneMonitor{{"Meta-0", {0, 0, 1920, 1080}}};

class MutterEventOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string missing = testing::MutterDesktop::missing();
        QUORVIA_NEEDS(missing.empty(), missing);
        EventLoop::ensureApplication();
        desktop = std::make_unique<testing::MutterDesktop>();
        address = desktop->address();
        ASSERT_FALSE(address.empty()) << "the session bus did not start";
    }
    void TearDown() override {
        output.reset();
        window.reset();
        desktop.reset();
    }

    // Mutter with its one virtual monitor, PipeWire beside it, and the window filling the monitor.
    void startDesktop() {
        ASSERT_TRUE(desktop->start()) << desktop->log();
        window = desktop->startWindow(QUORVIA_WAYLAND_EVENT_WINDOW);
        ASSERT_TRUE(window->waitForOut("ready\n", 30)) << window->err();
    }

    // The output, with the pointer moved once (the first event after the session starts can come
    // before the window has the pointer), then a click that gives the window the keyboard.
    void startOutput() {
        output = MutterEventOutput::create(address, oneMonitor);
        ASSERT_NE(output, nullptr) << (log.lines.empty() ? "" : log.lines.back());
        output->move({5, 5});
        EventLoop::runUntil([] { return false; }, 0.3);
        output->press(MouseButton::left, {5, 5}, 1);
        output->release(MouseButton::left, {5, 5}, 1);
        expectLines({"press 1 5,5", "release 1 5,5"});
    }

    // Waits until the window printed `expected` as consecutive lines after what was read before.
    void expectLines(const std::vector<std::string>& expected) {
        std::string wanted;
        for (const std::string& line : expected) wanted += line + "\n";
        const bool seen = window->readUntil(
            [&] {
                EventLoop::runUntil([] { return false; }, 0.01);
                return window->out().find(wanted, read) != std::string::npos;
            },
            10);
        EXPECT_TRUE(seen) << "expected:\n" << wanted << "got:\n" << window->out().substr(read);
        if (seen) read = window->out().find(wanted, read) + wanted.size();
    }
    // What the window printed since the last expectation.
    std::string rest() { return window->out().substr(read); }

    testing::LogRecorder log;
    std::unique_ptr<testing::MutterDesktop> desktop;
    std::string address;
    std::unique_ptr<Subprocess> window;
    std::unique_ptr<MutterEventOutput> output;
    std::size_t read = 0;
};

TEST_F(MutterEventOutputTest, ClicksAndDragsLandWhereTheyAreSent) {
    ASSERT_NO_FATAL_FAILURE(startDesktop());
    ASSERT_NO_FATAL_FAILURE(startOutput());
    output->press(MouseButton::left, {300.4, 200}, 1);
    output->release(MouseButton::left, {300.4, 200}, 1);
    expectLines({"press 1 300,200", "release 1 300,200"});
    output->press(MouseButton::right, {1919, 1079}, 1);
    output->release(MouseButton::right, {1919, 1079}, 1);
    expectLines({"press 3 1919,1079", "release 3 1919,1079"});
    // Two clicks at one point in quick succession: the window counts a double click itself.
    for (int click = 1; click <= 2; ++click) {
        output->press(MouseButton::left, {700, 300}, click);
        output->release(MouseButton::left, {700, 300}, click);
    }
    expectLines({"press 1 700,300", "double 1 700,300", "release 1 700,300"});
    // GTK merges motion it has not handled yet, so each step is awaited, as a finger takes its
    // time between them.
    output->press(MouseButton::left, {100, 100}, 1);
    expectLines({"press 1 100,100"});
    output->drag({150, 120}, 1);
    expectLines({"motion 150,120"});
    output->drag({400, 300}, 1);
    output->release(MouseButton::left, {400, 300}, 1);
    expectLines({"motion 400,300", "release 1 400,300"});
    EXPECT_EQ(output->lastPoint(), (Point{400, 300}));
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
}

TEST_F(MutterEventOutputTest, ScrollsZoomsShortcutsAndTextArriveWithTheirModifiers) {
    ASSERT_NO_FATAL_FAILURE(startDesktop());
    ASSERT_NO_FATAL_FAILURE(startOutput());
    // Fingers moving down 30 points pull the content down: the window scrolls up by 5 axis units
    // (a sixth a point), which GTK counts in tenths.
    for (const ScrollStep& step : testing::slowScroll(0, 30, 1)) output->scroll(step);
    for (const ScrollStep& step : testing::slowScroll(-60, 0, 1)) output->scroll(step);
    expectLines({"smooth 0,-0.5"});
    expectLines({"smooth 1,0"});
    // A pinch out by 0.2 is Ctrl with two wheel clicks up; in by 0.1, one down. The steps come a
    // frame apart, as from the fingers.
    const auto frame = [] { EventLoop::runUntil([] { return false; }, 0.016); };
    output->magnify(0, GesturePhase::began, {500, 500});
    frame();
    output->magnify(0.2, GesturePhase::changed, {500, 500});
    frame();
    output->magnify(-0.1, GesturePhase::changed, {500, 500});
    frame();
    output->magnify(0, GesturePhase::ended, {500, 500});
    expectLines({"scroll up ctrl", "smooth 0,-1 ctrl", "scroll up ctrl", "smooth 0,-1 ctrl"});
    expectLines({"scroll down ctrl"});
    expectLines({"key Control_L up ctrl"});
    const Shortcut& chord = DesktopShortcuts::forDesktop("GNOME")[Shortcut::Action::back];  // Alt+Left
    output->shortcut(chord, true);
    output->shortcut(chord, false);
    expectLines({"key Alt_L down", "key Left down alt", "key Left up alt", "key Alt_L up alt"});
    output->text("aZ!");
    expectLines({"key a down", "text a", "key a up", "key Shift_L down", "key Z down shift", "text Z",
                 "key Z up shift", "key Shift_L up shift", "key Shift_L down", "key exclam down shift", "text !"});
    output->key(keysym::backSpace, true);
    output->key(keysym::backSpace, false);
    expectLines({"key BackSpace down", "key BackSpace up"});
    EXPECT_EQ(rest().find("ctrl"), std::string::npos) << "Ctrl was left down:\n" << rest();
}

TEST_F(MutterEventOutputTest, ADisplayChangeDuringADragLetsGoAndRecordsTheNewDisplays) {
    ASSERT_NO_FATAL_FAILURE(startDesktop());
    ASSERT_NO_FATAL_FAILURE(startOutput());
    output->press(MouseButton::left, {100, 100}, 1);
    expectLines({"press 1 100,100"});
    output->drag({200, 100}, 1);
    expectLines({"motion 200,100"});
    output->setMonitors(oneMonitor);
    expectLines({"release 1 200,100"});
    ASSERT_TRUE(output->live());
    output->move({600, 400});
    EventLoop::runUntil([] { return false; }, 0.3);
    output->press(MouseButton::left, {600, 400}, 1);
    output->release(MouseButton::left, {600, 400}, 1);
    expectLines({"press 1 600,400", "release 1 600,400"});
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
}

TEST_F(MutterEventOutputTest, MutterGoingAwayIsSaidOnceAndItsReturnGetsANewSession) {
    ASSERT_NO_FATAL_FAILURE(startDesktop());
    ASSERT_NO_FATAL_FAILURE(startOutput());
    output->press(MouseButton::left, {100, 100}, 1);
    expectLines({"press 1 100,100"});
    ASSERT_GT(desktop->kill(), -1);
    EXPECT_TRUE(EventLoop::runUntil([&] { return !output->live(); }, 10));
    output->drag({200, 200}, 1);
    output->release(MouseButton::left, {200, 200}, 1);
    output->text("a");
    EventLoop::runUntil([] { return false; }, 0.2);
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"mutter left the session bus; events are dropped until it is back"}));

    window.reset();
    ASSERT_NO_FATAL_FAILURE(startDesktop());
    read = 0;
    EXPECT_TRUE(EventLoop::runUntil([&] { return output->live(); }, 10));
    EXPECT_EQ(log.lines.back(), "mutter is back; posting through a new GNOME remote desktop session");
    output->move({300, 300});
    EventLoop::runUntil([] { return false; }, 0.3);
    output->press(MouseButton::left, {310, 300}, 1);
    output->release(MouseButton::left, {310, 300}, 1);
    expectLines({"press 1 310,300", "release 1 310,300"});
    EXPECT_EQ(log.lines.size(), 2u) << ::testing::PrintToString(log.lines);
}

TEST_F(MutterEventOutputTest, ABusWithoutMutterGivesNoOutputAndOneLine) {
    EXPECT_EQ(MutterEventOutput::create(address, oneMonitor), nullptr);
    EXPECT_EQ(MutterEventOutput::create("", oneMonitor), nullptr);
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0].rfind("cannot post through GNOME's remote desktop (CreateSession: ", 0), 0) << log.lines[0];
    EXPECT_EQ(log.lines[1], "cannot post through GNOME's remote desktop (no session bus)");
}

}  // namespace
}  // namespace quorvia
