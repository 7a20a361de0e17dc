// The probes on a real desktop: a private Xvfb, a private session bus with the accessibility bus
// it starts, and a Qt Widgets application probed at points of its own widgets.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "platform/atspi/ProbeDesktop.h"

namespace quorvia {
namespace {

using testing::Subprocess;

class AtspiProbesTest : public testing::ProbeDesktop {
protected:
    // Starts the Qt fixture and reads where its widgets are.
    std::unique_ptr<Subprocess> startWidgets(const std::vector<std::string>& extra = {}) {
        std::vector<std::string> argv{QUORVIA_PROBE_WINDOW};
        argv.insert(argv.end(), extra.begin(), extra.end());
        return startProgram(argv);
    }
};

TEST_F(AtspiProbesTest, ScrollableContentScrollsAndControlsDoNot) {
    const auto program = startWidgets();
    ASSERT_TRUE(settles([&] { return probes->isScrollable(centre("text")); }));
    EXPECT_EQ(probes->appUnder(centre("list")), program->pid());
    struct Row {
        const char* widget;
        bool scrollable;
    };
    const Row rows[] = {
        {"list", true},          {"text", true},    {"slider", false}, {"textScrollBar", false},
        {"deepLabel", true},  // a slider three levels up does not stop the walk
        {"plain", false},     // the walk stops at the window
    };
    for (const Row& row : rows) {
        EXPECT_EQ(probes->isScrollable(centre(row.widget)), row.scrollable) << row.widget;
    }
}

TEST_F(AtspiProbesTest, FocusedLineEditGivesItsFrame) {
    const auto program = startWidgets({"--focus", "edit"});
    ASSERT_TRUE(settles([&] { return probes->focusedElementIsEditable(); }));
    const std::optional<Rect> frame = probes->focusedEditableFrame();
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->contains(centre("edit")));
    EXPECT_NEAR(frame->width, widgets.at("edit").width, 2);
    EXPECT_NEAR(frame->height, widgets.at("edit").height, 2);
}

TEST_F(AtspiProbesTest, FocusedButtonGivesNoFrame) {
    const auto program = startWidgets({"--focus", "button"});
    ASSERT_TRUE(settles([&] { return probes->appUnder(centre("button")) == program->pid(); }));
    ::usleep(300'000);
    EXPECT_FALSE(probes->focusedElementIsEditable());
    EXPECT_EQ(probes->focusedEditableFrame(), std::nullopt);
}

TEST_F(AtspiProbesTest, SeeThroughWindowIsLookedThrough) {
    const auto program = startWidgets();
    const Rect list = widgets.at("list");
    const std::string where = std::to_string(int(list.x)) + "," + std::to_string(int(list.y)) + "," +
                              std::to_string(int(list.width)) + "," + std::to_string(int(list.height));
    Subprocess cover({QUORVIA_PROBE_WINDOW, "--cover", where});
    ASSERT_TRUE(cover.waitForOut("ready\n", 15)) << cover.err();
    const std::uint64_t coverId = std::stoull(cover.out().substr(cover.out().find("cover ") + 6));
    ASSERT_TRUE(settles([&] { return probes->appUnder(centre("list")) == cover.pid(); }));
    EXPECT_FALSE(probes->isScrollable(centre("list")));
    probes->seeThroughWindowNumbers.insert(coverId);
    EXPECT_EQ(probes->appUnder(centre("list")), program->pid());
    EXPECT_TRUE(probes->isScrollable(centre("list")));
}

TEST(AtspiProbesWithoutBusTest, ADesktopWithoutTheAccessibilityBusAnswersAtOnce) {
    const char* saved = ::getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string old = saved != nullptr ? saved : "";
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quorvia-bus", 1);
    {
        AtspiTree tree;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(tree.applications().empty());
        EXPECT_EQ(tree.role({"org.example", "/x"}), "");
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    }
    if (saved != nullptr) {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", old.c_str(), 1);
    } else {
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
}

}  // namespace
}  // namespace quorvia
