// The probes on a real desktop: a private Xvfb, a private session bus with the accessibility bus
// it starts, and a Qt Widgets application probed at points of its own widgets.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "platform/atspi/AtspiTree.h"
#include "platform/linux/Subprocess.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11WindowStack.h"
#include "platform/x11/XvfbServer.h"
#include "probes/DesktopProbes.h"

namespace quorvia {
namespace {

using testing::Subprocess;
using testing::XvfbServer;

// One desktop for the whole suite: starting the servers costs more than all the probes.
class AtspiProbesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        xvfb = new XvfbServer("1280x1024");
        char pattern[] = "/tmp/quorvia-atspi-XXXXXX";
        runtimeDir = ::mkdtemp(pattern);  // 0700, as the bus and Qt want it
        saved.clear();
        for (const char* name : {"DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "GSETTINGS_BACKEND",
                                 "QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "QT_QPA_PLATFORM"}) {
            const char* value = ::getenv(name);
            saved[name] = value != nullptr ? std::optional<std::string>(value) : std::nullopt;
        }
        ::setenv("DISPLAY", xvfb->name().c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);
        ::setenv("GSETTINGS_BACKEND", "memory", 1);
        ::setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        sessionBus = new Subprocess({"/usr/bin/dbus-daemon", "--session", "--nofork", "--print-address"});
        if (sessionBus->waitForOut("\n", 10)) {
            const std::string address = sessionBus->out().substr(0, sessionBus->out().find('\n'));
            ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        }
        // Starts the accessibility bus, as a desktop session does at login.
        Subprocess start({"/usr/bin/dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                          "org.a11y.Bus.GetAddress"});
        start.wait(10);
    }
    static void TearDownTestSuite() {
        delete sessionBus;
        delete xvfb;
        for (const auto& [name, value] : saved) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
        std::error_code ignored;
        std::filesystem::remove_all(runtimeDir, ignored);
    }

    void SetUp() override {
        ASSERT_FALSE(xvfb->name().empty()) << "Xvfb did not start";
        ASSERT_NE(::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "dbus-daemon did not start";
        connection = X11Connection::open(xvfb->name());
        ASSERT_NE(connection, nullptr);
        stack = std::make_unique<X11WindowStack>(*connection);
        probes = std::make_unique<DesktopProbes>(tree, *stack, static_cast<std::int32_t>(::getpid()));
        ASSERT_TRUE(tree.reachBus()) << "no accessibility bus";
    }

    // Starts the Qt fixture and reads where its widgets are.
    std::unique_ptr<Subprocess> startWidgets(const std::vector<std::string>& extra = {}) {
        std::vector<std::string> argv{QUORVIA_PROBE_WINDOW};
        argv.insert(argv.end(), extra.begin(), extra.end());
        auto program = std::make_unique<Subprocess>(argv);
        EXPECT_TRUE(program->waitForOut("ready\n", 15)) << program->err();
        std::istringstream lines(program->out());
        std::string name;
        std::string geometry;
        while (lines >> name >> geometry) {
            Rect r;
            if (std::sscanf(geometry.c_str(), "%lf,%lf,%lf,%lf", &r.x, &r.y, &r.width, &r.height) == 4) widgets[name] = r;
        }
        return program;
    }
    Point centre(const std::string& name) {
        const Rect r = widgets.at(name);
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
    // The application may still be building its tree when it has drawn: ask until it answers.
    bool settles(const std::function<bool()>& probe) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < until) {
            if (probe()) return true;
            ::usleep(100'000);
        }
        return false;
    }

    static inline XvfbServer* xvfb = nullptr;
    static inline Subprocess* sessionBus = nullptr;
    static inline std::string runtimeDir;
    static inline std::map<std::string, std::optional<std::string>> saved;

    AtspiTree tree;
    std::unique_ptr<X11Connection> connection;
    std::unique_ptr<X11WindowStack> stack;
    std::unique_ptr<DesktopProbes> probes;
    std::map<std::string, Rect> widgets;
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
