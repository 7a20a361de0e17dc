// The seat session from the login manager, against a stand-in login manager on a private bus
// (dbus-daemon with a configuration of its own): found by the caller's own session or the user's
// display session, followed through PropertiesChanged, and counted as in front when no one can
// be asked.
#include "platform/linux/LogindSeatSession.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusMessage>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "input/InputTestSupport.h"
#include "platform/linux/Subprocess.h"
#include "platform/qt/EventLoop.h"
#include "support/Needs.h"

namespace quorvia {
namespace {

namespace fs = std::filesystem;

constexpr const char* sessionPath = "/org/freedesktop/login1/session/_32";

class LogindSeatSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        QUORVIA_NEEDS(::access("/usr/bin/dbus-daemon", X_OK) == 0, "dbus-daemon");
        QUORVIA_NEEDS(std::system("/usr/bin/python3 -c 'from gi.repository import Gio' 2>/dev/null") == 0,
                      "/usr/bin/python3 with python3-gi");
        std::string pattern = (fs::temp_directory_path() / "quorvia-seat-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        EventLoop::ensureApplication();
    }
    void TearDown() override {
        standIn.reset();
        bus.reset();
        if (!dir.empty()) fs::remove_all(dir);
    }

    // A bus of our own, with a policy that lets everyone own and call anything.
    std::string startBus() {
        std::ofstream(dir + "/bus.conf")
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig>\n"
               "  <listen>unix:path=" << dir << "/bus</listen>\n"
               "  <auth>EXTERNAL</auth>\n"
               "  <policy context=\"default\">\n"
               "    <allow user=\"*\"/><allow own=\"*\"/>\n"
               "    <allow send_destination=\"*\"/><allow receive_sender=\"*\"/>\n"
               "  </policy>\n"
               "</busconfig>\n";
        bus = std::make_unique<testing::Subprocess>(std::vector<std::string>{
            "/usr/bin/dbus-daemon", "--config-file=" + dir + "/bus.conf", "--nofork", "--print-address=1"});
        EXPECT_TRUE(bus->waitForOut("\n")) << bus->err();
        const std::string out = bus->out();
        return out.substr(0, out.find('\n'));
    }

    // The stand-in login manager on `address`; see the script for the modes.
    void startLoginManager(const std::string& address, const std::string& mode, bool active) {
        standIn = std::make_unique<testing::Subprocess>(
            std::vector<std::string>{"/usr/bin/python3", QUORVIA_LOGIND_STANDIN, address, mode, active ? "1" : "0"});
        ASSERT_TRUE(standIn->waitForOut("ready\n")) << standIn->err();
    }

    // The test's own connection switches the stand-in's session.
    static void switchSession(const std::string& address, bool active) {
        QDBusConnection control = QDBusConnection::connectToBus(QString::fromStdString(address), "seat-test-control");
        QDBusMessage message = QDBusMessage::createMethodCall("org.freedesktop.login1", sessionPath, "org.quorvia.Test",
                                                              "SetActive");
        message.setArguments({active});
        const QDBusMessage reply = control.call(message, QDBus::Block, 5000);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        QDBusConnection::disconnectFromBus("seat-test-control");
    }

    testing::LogRecorder log;
    std::string dir;
    std::unique_ptr<testing::Subprocess> bus;
    std::unique_ptr<testing::Subprocess> standIn;
};

TEST_F(LogindSeatSessionTest, FollowsTheSessionsActivePropertyWhereverTheSessionIsFound) {
    // Started from the desktop: the caller's own session, changes sent with their value. Started
    // by the user's service manager: the user's display session, changes sent as invalidated.
    for (const char* mode : {"own-session", "display-session"}) {
        SCOPED_TRACE(mode);
        const std::string address = startBus();
        ASSERT_NO_FATAL_FAILURE(startLoginManager(address, mode, true));
        std::vector<bool> seen;
        {
            LogindSeatSession session(address);
            EXPECT_TRUE(session.watch([&](bool active) { seen.push_back(active); }));
            switchSession(address, false);
            EXPECT_TRUE(EventLoop::runUntil([&] { return seen.size() == 1; }, 10));
            switchSession(address, true);
            EXPECT_TRUE(EventLoop::runUntil([&] { return seen.size() == 2; }, 10));
            switchSession(address, true);  // no change: not told again
            EventLoop::runUntil([] { return false; }, 0.3);
        }
        EXPECT_EQ(seen, (std::vector<bool>{false, true}));
        EXPECT_TRUE(log.lines.empty()) << log.lines.front();
        standIn.reset();
        bus.reset();
    }
}

TEST_F(LogindSeatSessionTest, ASessionInTheBackgroundAtTheStartIsSaidSo) {
    const std::string address = startBus();
    ASSERT_NO_FATAL_FAILURE(startLoginManager(address, "display-session", false));
    std::vector<bool> seen;
    LogindSeatSession session(address);
    EXPECT_FALSE(session.watch([&](bool active) { seen.push_back(active); }));
    switchSession(address, true);
    EXPECT_TRUE(EventLoop::runUntil([&] { return seen.size() == 1; }, 10));
    EXPECT_EQ(seen, (std::vector<bool>{true}));
}

TEST_F(LogindSeatSessionTest, WithoutABusOrALoginManagerTheSessionIsInFrontAndTheLogSaysWhyOnce) {
    {
        LogindSeatSession session("unix:path=" + dir + "/no-bus-here");
        EXPECT_TRUE(session.watch([](bool) { ADD_FAILURE() << "told of a change"; }));
    }
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "no system bus; the session counts as in front, and touch screens are kept at a user switch");

    log.lines.clear();
    const std::string address = startBus();
    {
        LogindSeatSession session(address);
        EXPECT_TRUE(session.watch([](bool) { ADD_FAILURE() << "told of a change"; }));
    }
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(log.lines[0].starts_with("cannot ask the login manager for the session (")) << log.lines[0];
    EXPECT_TRUE(log.lines[0].ends_with("); it counts as in front, and touch screens are kept at a user switch"))
        << log.lines[0];
}

}  // namespace
}  // namespace quorvia
