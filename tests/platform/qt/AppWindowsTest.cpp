// The windows on Xvfb under openbox, as a user meets them: the settings window at its size and
// not resizable, the same window with the current values after closing and reopening it, Ctrl+Q
// and Ctrl+W in it as the status menu shows them, and
// Return pressing the setup window's footer button, which closes it and stops the polling.
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>

#include "platform/linux/Subprocess.h"
#include "platform/x11/XvfbServer.h"
#include "support/Needs.h"

namespace quorvia {
namespace {

using testing::Subprocess;
using testing::XvfbServer;

constexpr const char* openbox = "/usr/bin/openbox";

class AppWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Window-manager behaviour is what these tests check: without one they cannot pass.
        QUORVIA_NEEDS(XvfbServer::installed(), "Xvfb");
        QUORVIA_NEEDS(::access(openbox, X_OK) == 0, "openbox");
        server = std::make_unique<XvfbServer>("1280x1024");
        ASSERT_FALSE(server->name().empty()) << "Xvfb did not start";
        manager = std::make_unique<Subprocess>(
            std::vector<std::string>{"/usr/bin/env", "DISPLAY=" + server->name(), openbox, "--sm-disable"});
        ASSERT_TRUE(manager->started());
        // openbox says nothing when ready; the fixture waits for it.
    }

    std::string run(const std::string& scenario) {
        Subprocess fixture({"/usr/bin/env", "DISPLAY=" + server->name(), "QT_QPA_PLATFORM=xcb",
                            QUORVIA_WINDOWS_FIXTURE, scenario});
        const int status = fixture.wait(30);
        EXPECT_EQ(status, 0) << fixture.err();
        return fixture.out();
    }

    std::unique_ptr<XvfbServer> server;
    std::unique_ptr<Subprocess> manager;
};

TEST_F(AppWindowsTest, SettingsWindowHasItsSizeCannotBeResizedAndReopensWithTheCurrentValues) {
    EXPECT_EQ(run("settings"),
              "window manager 1\n"
              "managed 1\n"
              "size 520x720\n"
              "resize 0\n"
              "minimize 1\n"
              "visible 1\n"
              "after close 0\n"
              "same window 1\n"
              "reopened 1\n"
              "shows 2.0x 1\n"
              "ctrl+q quits 1\n"
              "visible after ctrl+w 0\n");
}

TEST_F(AppWindowsTest, ReturnPressesTheSetupFooterButtonWhichClosesTheWindowAndStopsPolling) {
    EXPECT_EQ(run("setup"),
              "window manager 1\n"
              "active 1\n"
              "button Done\n"
              "polling 1\n"
              "visible after return 0\n"
              "polling 0\n"
              "setupShown 1\n"
              "polling again 1\n");
}

}  // namespace
}  // namespace quorvia
