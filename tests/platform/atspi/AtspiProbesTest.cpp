// The probes on a real desktop: a private Xvfb, a private session bus with the accessibility bus
// it starts, and a Qt Widgets application probed at points of its own widgets.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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
    expectScrolling({
        {"list", true},          {"text", true},    {"slider", false}, {"textScrollBar", false},
        {"deepLabel", true},  // a slider three levels up does not stop the walk
        {"plain", false},     // the walk stops at the window
    });
}

// Qt scrolls three steps of its scroll bar a wheel click, whatever the view's size: the probe
// learns the toolkit's name and nothing else.
TEST_F(AtspiProbesTest, QtViewsTakeQtsWheelStep) {
    const auto program = startWidgets();
    probes->wheelStepBoundSeconds = 5;
    ASSERT_TRUE(settles([&] { return probes->isScrollable(centre("text")); }));
    std::string toolkit;
    for (const AccessibilityTree::Application& app : tree.applications()) {
        if (app.pid == program->pid()) toolkit = tree.toolkit(app.root);
    }
    EXPECT_EQ(toolkit, "Qt");
    EXPECT_EQ(probes->wheelStepAt(centre("text")), (WheelStep{.horizontal = 0, .vertical = 55}));
}

TEST_F(AtspiProbesTest, FocusedLineEditGivesItsFrame) {
    const auto program = startWidgets({"--focus", "edit"});
    expectFocusedFrameOf("edit");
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

// Sets environment variables for the life of the object, then puts the old values back.
class Environment {
public:
    void set(const std::string& name, const char* value) {
        const char* old = ::getenv(name.c_str());
        saved_.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
        if (value != nullptr) {
            ::setenv(name.c_str(), value, 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }
    ~Environment() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) {
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            } else {
                ::unsetenv(it->first.c_str());
            }
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(AtspiProbesWithoutBusTest, ADesktopWithoutTheAccessibilityBusAnswersAtOnce) {
    char pattern[] = "/tmp/quorvia-no-bus-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string emptyRuntimeDir = pattern;
    struct Row {
        const char* name;
        const char* sessionBus;
    };
    const Row rows[] = {
        {"the session bus named is not there", "unix:path=/nonexistent/quorvia-bus"},
        // No bus may be started for it (the library's default would try).
        {"no session bus named, none in the runtime folder", nullptr},
    };
    for (const Row& row : rows) {
        Environment environment;
        environment.set("DBUS_SESSION_BUS_ADDRESS", row.sessionBus);
        environment.set("AT_SPI_BUS_ADDRESS", nullptr);
        environment.set("XDG_RUNTIME_DIR", emptyRuntimeDir.c_str());
        environment.set("DISPLAY", nullptr);
        AtspiTree tree;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(tree.applications().empty()) << row.name;
        EXPECT_EQ(tree.role({"org.example", "/x"}), "") << row.name;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100)) << row.name;
    }
    ::rmdir(emptyRuntimeDir.c_str());
}

}  // namespace
}  // namespace quorvia
