// The host's accessibility check on a private session bus with its accessibility bus launcher: it
// asks once, then follows the launcher's announcements, so a change made elsewhere (a settings
// panel, another program) is seen without asking again.
#include "platform/qt/QtAppHost.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/atspi/ProbeDesktop.h"
#include "platform/linux/Subprocess.h"
#include "platform/qt/EventLoop.h"

namespace quorvia {
namespace {

class QtAccessibilityWatchTest : public testing::ProbeDesktop {
protected:
    // As another program turns accessibility on or off.
    static void setAccessibility(bool on) {
        testing::Subprocess set({"/usr/bin/dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                                 "/org/a11y/bus", "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status",
                                 "string:IsEnabled", std::string("variant:boolean:") + (on ? "true" : "false")});
        ASSERT_EQ(set.wait(10), 0) << set.err();
    }
};

TEST_F(QtAccessibilityWatchTest, AccessibilityFollowsEveryChangeTheLauncherAnnounces) {
    EventLoop::ensureApplication();
    QtAppHost host;
    const bool before = host.accessibilityEnabled();
    for (const bool wanted : {!before, before}) {
        SCOPED_TRACE(wanted ? "turned on" : "turned off");
        ASSERT_NO_FATAL_FAILURE(setAccessibility(wanted));
        EXPECT_TRUE(EventLoop::runUntil([&] { return host.accessibilityEnabled() == wanted; }, 5));
    }
}

}  // namespace
}  // namespace quorvia
