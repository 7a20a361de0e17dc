// The GNOME output's requests, read back by a stand-in for the compositor's services on a private
// bus: what each operation sends (streams, stream pixels, evdev codes, keysyms, scroll flags),
// that notifications ask for no reply, and how sessions are made, abandoned and made again.
#include <dbus/dbus.h>
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "events/DesktopShortcuts.h"
#include "input/InputTestSupport.h"
#include "platform/linux/GnomeKeyboardLayout.h"
#include "platform/linux/MutterEventOutput.h"
#include "platform/linux/Subprocess.h"
#include "platform/qt/EventLoop.h"
#include "support/Needs.h"
#include "support/ScrollSteps.h"

namespace quorvia {
namespace {

namespace fs = std::filesystem;
using testing::Subprocess;

// Meta-0, and right of it DP-2 at 1280x1024 points, whose stream the stand-in makes 2560x2048.
const std::vector<MonitorOutline> twoMonitors{{"Meta-0", {0, 0, 1920, 1080}}, {"DP-2", {1920, 0, 1280, 1024}}};
constexpr const char* firstScreen = "/org/gnome/Mutter/ScreenCast/Stream/Meta_0_1";
constexpr const char* secondScreen = "/org/gnome/Mutter/ScreenCast/Stream/DP_2_1";

class MutterRequestsTest : public ::testing::Test {
protected:
    void SetUp() override {
        QUORVIA_NEEDS(::access("/usr/bin/dbus-daemon", X_OK) == 0, "dbus-daemon");
        QUORVIA_NEEDS(std::system("/usr/bin/python3 -c 'from gi.repository import Gio' 2>/dev/null") == 0,
                      "/usr/bin/python3 with python3-gi");
        EventLoop::ensureApplication();
        std::string pattern = (fs::temp_directory_path() / "quorvia-standin-XXXXXX").string();
        // mkdtemp fills in the X's within the string itself. `dir` is set only once the folder
        // exists, so TearDown() has nothing to remove if this fails.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        bus = std::make_unique<Subprocess>(std::vector<std::string>{"/usr/bin/env", "XDG_RUNTIME_DIR=" + dir,
                                                                    "/usr/bin/dbus-daemon", "--session", "--nofork",
                                                                    "--print-address"});
        // The address is complete only when its newline has arrived; cutting the output earlier
        // could give half an address.
        ASSERT_TRUE(bus->waitForOut("\n")) << bus->err();
        address = bus->out().substr(0, bus->out().find('\n'));
    }
    void TearDown() override {
        standIn.reset();
        bus.reset();
        if (!dir.empty()) fs::remove_all(dir);
    }

    // `mode` is passed as one more argument to the script; when empty, none is passed.
    void startStandIn(const std::string& mode = {}) {
        std::vector<std::string> command{"/usr/bin/python3", QUORVIA_REMOTE_DESKTOP_STANDIN, address};
        if (!mode.empty()) command.push_back(mode);
        standIn = std::make_unique<Subprocess>(command);
        ASSERT_TRUE(standIn->waitForOut("ready\n")) << standIn->err();
        // Skips what was printed up to "ready", so that the first look returns calls only.
        read = standIn->out().size();
    }

    // The calls the stand-in received since the last look, once `last` is among them.
    std::vector<std::string> callsUntil(const std::string& last) {
        const bool seen = standIn->readUntil(
            [&] {
                EventLoop::runUntil([] { return false; }, 0.005);
                return standIn->out().find(last + "\n", read) != std::string::npos;
            },
            10);
        // EXPECT rather than ASSERT, as ASSERT cannot be used in a function that returns a value.
        // After a timeout the caller still gets the lines that did arrive, and its own comparison
        // shows the difference.
        EXPECT_TRUE(seen) << "no " << last << " in:\n" << standIn->out().substr(read);
        std::vector<std::string> calls;
        std::istringstream lines(standIn->out().substr(read));
        for (std::string line; std::getline(lines, line);) calls.push_back(line);
        // Lines printed after `last` are returned too and count as seen. A surplus call that comes
        // later still appears at the front of the next look.
        read = standIn->out().size();
        return calls;
    }

    // The test asks the stand-in to close the running session, as the desktop does when the user
    // stops sharing.
    void closeSession() {
        DBusConnection* connection = dbus_connection_open_private(address.c_str(), nullptr);
        ASSERT_NE(connection, nullptr);
        ASSERT_TRUE(dbus_bus_register(connection, nullptr));
        DBusMessage* message =
            dbus_message_new_method_call("org.gnome.Mutter.RemoteDesktop", "/test", "org.quorvia.Test", "Close");
        // Waits up to five seconds for the reply, which is null on an error or a timeout. That is
        // checked with EXPECT so that the message and the connection are still released below.
        DBusMessage* reply = dbus_connection_send_with_reply_and_block(connection, message, 5000, nullptr);
        EXPECT_NE(reply, nullptr);
        if (reply != nullptr) dbus_message_unref(reply);
        dbus_message_unref(message);
        // libdbus requires a private connection to be closed before its last reference is dropped.
        dbus_connection_close(connection);
        dbus_connection_unref(connection);
    }

    testing::LogRecorder log;
    std::string dir;
    std::string address;
    std::unique_ptr<Subprocess> bus;
    std::unique_ptr<Subprocess> standIn;
    std::size_t read = 0;
};

std::string motion(const char* stream, const char* x, const char* y) {
    return std::string("NotifyPointerMotionAbsolute ") + stream + " " + x + " " + y + " noreply";
}

TEST_F(MutterRequestsTest, EachOperationSendsItsNotificationsWithoutAskingForAReply) {
    // An ASSERT within the helper leaves only the helper; this wrapper ends the test as well.
    ASSERT_NO_FATAL_FAILURE(startStandIn());
    auto output = MutterEventOutput::create(address, twoMonitors);
    ASSERT_NE(output, nullptr);
    // Pins the order in which a session is made: the remote desktop session, the screen cast
    // session tied to it by its id, a stream for each monitor, and Start last.
    EXPECT_EQ(
        callsUntil("Start"),
        (std::vector<std::string>{"CreateSession /org/gnome/Mutter/RemoteDesktop/Session/s1",
                                  "ScreenCast.CreateSession id1", std::string("RecordMonitor Meta-0 ") + firstScreen,
                                  std::string("RecordMonitor DP-2 ") + secondScreen, "Start"}));

    struct Row {
        const char* name;
        std::function<void(MutterEventOutput&)> operation;
        std::vector<std::string> calls;
    };
    const Shortcut& back = DesktopShortcuts::forDesktop("GNOME")[Shortcut::Action::back];  // Alt+Left
    // The rows share one output and run in order, so the pointer's place carries over from row to
    // row. In the text row "é" is keysym 233 itself, the line break sends nothing, and "€"
    // (U+20AC, 8364) becomes 16777216 + 8364 = 16785580.
    const Row rows[] = {
        {"a click on the scaled monitor, in its stream's pixels",
         [](MutterEventOutput& o) {
             // The point is 80.25 right of DP-2's left edge, and the stream has 2560 pixels for
             // 1280 points: 80.25 * 2 = 160.5 and 10 * 2 = 20. Button 272 is evdev's BTN_LEFT.
             o.press(MouseButton::left, {2000.25, 10}, 1);
             o.release(MouseButton::left, {2000.25, 10}, 1);
         },
         {motion(secondScreen, "160.5", "20"), "NotifyPointerButton 272 True noreply",
          "NotifyPointerButton 272 False noreply"}},
        {"a right click, and a drag that moves on",
         [](MutterEventOutput& o) {
             // Four of these five operations are at a point where the pointer already is or has
             // just been put, so only two motions are expected: one to 100,100 and one for the
             // drag.
             o.press(MouseButton::right, {100, 100}, 1);
             o.release(MouseButton::right, {100, 100}, 1);
             o.press(MouseButton::left, {100, 100}, 2);
             o.drag({1919.5, 100}, 2);
             o.release(MouseButton::left, {1919.5, 100}, 2);
         },
         {motion(firstScreen, "100", "100"), "NotifyPointerButton 273 True noreply",
          "NotifyPointerButton 273 False noreply", "NotifyPointerButton 272 True noreply",
          motion(firstScreen, "1919.5", "100"), "NotifyPointerButton 272 False noreply"}},
        {"a scroll: finger steps against the fingers, a sixth of an axis unit a point, the finish flag at its end",
         [](MutterEventOutput& o) {
             // Each of the two steps moves the fingers by -12,30, which gives 12 / 6 = 2 and -30 /
             // 6 = -5. Flag 4 marks the finger as the source; the closing 5 is that with the
             // finish bit, 1, added.
             for (const ScrollStep& step : testing::slowScroll(-12, 30, 2)) o.scroll(step);
         },
         {motion(firstScreen, "200", "150"), "NotifyPointerAxis 2 -5 4 noreply", "NotifyPointerAxis 2 -5 4 noreply",
          "NotifyPointerAxis 0 0 5 noreply"}},
        {"a pinch: Ctrl held from start to end around wheel steps, up to zoom in",
         [](MutterEventOutput& o) {
             // A tenth of magnification is one wheel click: 0.2 gives -2 and -0.1 gives 1. The
             // ending step carries an amount of its own, so its click has to be sent before Ctrl
             // (65507) goes up.
             o.magnify(0, GesturePhase::began, {500, 500});
             o.magnify(0.2, GesturePhase::changed, {500, 500});
             o.magnify(-0.1, GesturePhase::ended, {500, 500});
         },
         {motion(firstScreen, "500", "500"), "NotifyKeyboardKeysym 65507 True noreply",
          "NotifyPointerAxisDiscrete 0 -2 noreply", "NotifyPointerAxisDiscrete 0 1 noreply",
          "NotifyKeyboardKeysym 65507 False noreply"}},
        {"a shortcut: modifiers first, released in reverse",
         [&](MutterEventOutput& o) {
             o.shortcut(back, true);
             o.shortcut(back, false);
         },
         {"NotifyKeyboardKeysym 65513 True noreply", "NotifyKeyboardKeysym 65361 True noreply",
          "NotifyKeyboardKeysym 65361 False noreply", "NotifyKeyboardKeysym 65513 False noreply"}},
        {"text by keysyms, Latin-1 as itself, the rest as 0x01000000 + code point; controls skipped",
         [](MutterEventOutput& o) { o.text("é\n€"); },
         {"NotifyKeyboardKeysym 233 True noreply", "NotifyKeyboardKeysym 233 False noreply",
          "NotifyKeyboardKeysym 16785580 True noreply", "NotifyKeyboardKeysym 16785580 False noreply"}},
        {"a key goes down once and up once",
         [](MutterEventOutput& o) {
             // The second press and the second release must send nothing. The wait ends at the
             // first release, so a repeated one could also turn up in the next look, which is
             // compared just as exactly.
             o.key(keysym::backSpace, true);
             o.key(keysym::backSpace, true);
             o.key(keysym::backSpace, false);
             o.key(keysym::backSpace, false);
         },
         {"NotifyKeyboardKeysym 65288 True noreply", "NotifyKeyboardKeysym 65288 False noreply"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.operation(*output);
        // Waiting for a row's last call works because that line occurs only once in its row; a row
        // that repeated it could be read too early.
        EXPECT_EQ(callsUntil(row.calls.back()), row.calls);
    }
    // What is held goes up before the session ends.
    output->press(MouseButton::left, {10, 10}, 1);
    output->key(keysym::shiftL, true);
    // Destroying the output releases the key first, then the button, and only then sends Stop.
    output.reset();
    EXPECT_EQ(
        callsUntil("Stop noreply"),
        (std::vector<std::string>{motion(firstScreen, "10", "10"), "NotifyPointerButton 272 True noreply",
                                  "NotifyKeyboardKeysym 65505 True noreply", "NotifyKeyboardKeysym 65505 False noreply",
                                  "NotifyPointerButton 272 False noreply", "Stop noreply"}));
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
}

// On a layout without Latin letters a shortcut's letter goes by its key; text never does, as the
// key would type the layout's own character.
TEST_F(MutterRequestsTest, AShortcutKeyTheLayoutLacksGoesByItsEvdevCode) {
    ASSERT_NO_FATAL_FAILURE(startStandIn());
    const auto cyrillic = GnomeKeyboardLayout::keysymsOf("ru");
    // The function tells the output whether the layout has a keysym. It holds a reference to
    // `cyrillic`, which therefore has to outlive the output; being declared first, it is destroyed
    // last.
    auto output = MutterEventOutput::create(address, twoMonitors,
                                            [&cyrillic](std::uint32_t sym) { return cyrillic.contains(sym); });
    ASSERT_NE(output, nullptr);
    callsUntil("Start");
    const Shortcut& launcher = DesktopShortcuts::forDesktop("GNOME")[Shortcut::Action::launcher];  // Super+A
    // Super still goes by its keysym, 65515. The letter "a" (97) is not in the Russian set, so the
    // shortcut sends evdev code 30, KEY_A, while the text after it sends keysym 97 all the same.
    output->shortcut(launcher, true);
    output->shortcut(launcher, false);
    output->text("a");
    EXPECT_EQ(callsUntil("NotifyKeyboardKeysym 97 False noreply"),
              (std::vector<std::string>{"NotifyKeyboardKeysym 65515 True noreply", "NotifyKeyboardKeycode 30 True noreply",
                                        "NotifyKeyboardKeycode 30 False noreply",
                                        "NotifyKeyboardKeysym 65515 False noreply", "NotifyKeyboardKeysym 97 True noreply",
                                        "NotifyKeyboardKeysym 97 False noreply"}));
}

// The rows cover a plain letter, one reached with AltGr, a layout of another script and a variant
// written as "layout+variant". An unknown layout gives an empty set.
TEST(GnomeKeyboardLayout, KnowsTheKeysymsOfALayoutAtEveryLevel) {
    struct Row {
        const char* layout;
        std::uint32_t keysym;
        bool has;
    };
    const Row rows[] = {
        {"us", 'a', true},           {"us", 0xe4, false},  // adiaeresis
        {"de", 0xe4, true},          {"de", '@', true},    // AltGr+Q
        {"ru", 'a', false},          {"ru", 0x6c6, true},  // Cyrillic_ef
        {"us+dvorak", 'a', true},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(GnomeKeyboardLayout::keysymsOf(row.layout).contains(row.keysym), row.has)
            << row.layout << " 0x" << std::hex << row.keysym;
    }
    EXPECT_TRUE(GnomeKeyboardLayout::keysymsOf("no-such-layout").empty());
}

TEST_F(MutterRequestsTest, NewDisplaysLetGoOfTheDragAndGetASessionOfTheirOwn) {
    ASSERT_NO_FATAL_FAILURE(startStandIn());
    auto output = MutterEventOutput::create(address, twoMonitors);
    ASSERT_NE(output, nullptr);
    output->press(MouseButton::left, {100, 100}, 1);
    // Also takes the calls of the first session out of the way, so the next look begins with the
    // release.
    callsUntil("NotifyPointerButton 272 True noreply");
    // A monitor the desktop does not know is said once; the others still take the pointer.
    output->setMonitors({{"HDMI-9", {0, 0, 800, 600}}, {"Meta-0", {800, 0, 1920, 1080}}});
    EXPECT_EQ(callsUntil("Start"),
              (std::vector<std::string>{"NotifyPointerButton 272 False noreply", "Stop noreply",
                                        "CreateSession /org/gnome/Mutter/RemoteDesktop/Session/s2",
                                        "ScreenCast.CreateSession id2",
                                        "RecordMonitor Meta-0 /org/gnome/Mutter/ScreenCast/Stream/Meta_0_2", "Start"}));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"cannot record display HDMI-9 (RecordMonitor: Unknown monitor "
                                                   "HDMI-9); the pointer does not reach it"}));
    // 10,10 now lies on HDMI-9, which has no stream. The nearest monitor with one is Meta-0,
    // starting at x = 800, so the point is moved to its left edge: pixel 0,10.
    output->move({10, 10});
    EXPECT_EQ(callsUntil(motion("/org/gnome/Mutter/ScreenCast/Stream/Meta_0_2", "0", "10")).size(), 1u);
}

TEST_F(MutterRequestsTest, ASessionTheDesktopClosesIsSaidOnceAndANewOneTakesOver) {
    ASSERT_NO_FATAL_FAILURE(startStandIn());
    auto output = MutterEventOutput::create(address, {twoMonitors[0]});
    ASSERT_NE(output, nullptr);
    output->key(keysym::shiftL, true);
    callsUntil("NotifyKeyboardKeysym 65505 True noreply");
    // The next look has to begin with CreateSession: neither a Stop nor a key release is sent to
    // the session that is already closed.
    closeSession();
    // Read on the event loop, as in the driver.
    EXPECT_EQ(callsUntil("Start").front(), "CreateSession /org/gnome/Mutter/RemoteDesktop/Session/s2");
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"the GNOME remote desktop session was closed; posting through a new one"}));
    // The closed session took its keys with it: nothing is let go twice.
    output->key(keysym::shiftL, false);
    // The motion has to be the only call in the next look; a release of Shift would come before it
    // and make two.
    output->move({10, 10});
    EXPECT_EQ(callsUntil(motion("/org/gnome/Mutter/ScreenCast/Stream/Meta_0_2", "10", "10")).size(), 1u);
}

TEST_F(MutterRequestsTest, ASessionThatDoesNotStartGivesNoOutputAndIsAbandoned) {
    ASSERT_NO_FATAL_FAILURE(startStandIn("start-fails"));
    EXPECT_EQ(MutterEventOutput::create(address, twoMonitors), nullptr);
    // The session already exists when Start fails, so it has to be stopped even though the caller
    // gets no output.
    EXPECT_EQ(callsUntil("Stop noreply").back(), "Stop noreply");
    EXPECT_EQ(log.lines, (std::vector<std::string>{
                             "cannot post through GNOME's remote desktop (Start: Failed to create pipewire context)"}));
}

}  // namespace
}  // namespace quorvia
