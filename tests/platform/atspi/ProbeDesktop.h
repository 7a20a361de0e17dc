// The desktop the accessibility probe tests run on: a private Xvfb, a private session bus with the
// accessibility bus it starts, and the probes over the real tree and window stack. A suite derives
// from it, starts a fixture program that prints "NAME X,Y,W,H" lines then "ready", and probes at
// points of the widgets it named.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/atspi/AtspiTree.h"
#include "platform/linux/Subprocess.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11WindowStack.h"
#include "platform/x11/XvfbServer.h"
#include "probes/DesktopProbes.h"
#include "support/Needs.h"

namespace quorvia::testing {

// One desktop for the whole process: starting the servers costs more than all the probes, and the
// D-Bus library reads the session bus's address once per process, so a second suite could not
// reach a bus of its own. Each suite sets the environment to it and puts the old one back.
class ProbeDesktop : public ::testing::Test {
protected:
    static constexpr const char* sessionBusDaemon = "/usr/bin/dbus-daemon";

    struct Servers {
        std::unique_ptr<XvfbServer> xvfb = std::make_unique<XvfbServer>("1280x1024");
        std::unique_ptr<Subprocess> sessionBus;
        std::string busAddress;
        std::string runtimeDir;
        Servers() {
            char pattern[] = "/tmp/quorvia-atspi-XXXXXX";
            if (::mkdtemp(pattern) != nullptr) runtimeDir = pattern;  // 0700, as the bus and the toolkits want it
            // The bus starts the accessibility bus's launcher with its own environment: it must
            // be this desktop's, or test programs running side by side share one runtime folder
            // and one accessibility bus.
            sessionBus = std::make_unique<Subprocess>(std::vector<std::string>{
                "/usr/bin/env", "XDG_RUNTIME_DIR=" + runtimeDir, "DISPLAY=" + xvfb->name(), "GSETTINGS_BACKEND=memory",
                sessionBusDaemon, "--session", "--nofork", "--print-address"});
            if (sessionBus->waitForOut("\n", 10)) busAddress = sessionBus->out().substr(0, sessionBus->out().find('\n'));
        }
        ~Servers() {
            sessionBus.reset();
            xvfb.reset();
            std::error_code ignored;
            if (!runtimeDir.empty()) std::filesystem::remove_all(runtimeDir, ignored);
        }
    };

    static Servers& servers() {
        static Servers started;
        return started;
    }

    static void SetUpTestSuite() {
        saved.clear();
        for (const char* name : {"DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "GSETTINGS_BACKEND",
                                 "QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "QT_QPA_PLATFORM"}) {
            const char* value = ::getenv(name);
            saved[name] = value != nullptr ? std::optional<std::string>(value) : std::nullopt;
        }
        if (!XvfbServer::installed()) return;
        Servers& s = servers();
        xvfb = s.xvfb.get();
        ::setenv("DISPLAY", xvfb->name().c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", s.runtimeDir.c_str(), 1);
        ::setenv("GSETTINGS_BACKEND", "memory", 1);
        ::setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        if (s.busAddress.empty()) return;
        ::setenv("DBUS_SESSION_BUS_ADDRESS", s.busAddress.c_str(), 1);
        // Starts the accessibility bus, as a desktop session does at login.
        Subprocess start({"/usr/bin/dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                          "org.a11y.Bus.GetAddress"});
        start.wait(10);
    }
    static void TearDownTestSuite() {
        xvfb = nullptr;
        for (const auto& [name, value] : saved) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }

    void SetUp() override {
        QUORVIA_NEEDS(XvfbServer::installed(), "Xvfb");
        QUORVIA_NEEDS(::access(sessionBusDaemon, X_OK) == 0, "dbus-daemon (dbus)");
        ASSERT_FALSE(xvfb->name().empty()) << "Xvfb did not start";
        ASSERT_NE(::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "dbus-daemon did not start";
        connection = X11Connection::open(xvfb->name());
        ASSERT_NE(connection, nullptr);
        stack = std::make_unique<X11WindowStack>(*connection);
        probes = std::make_unique<DesktopProbes>(tree, *stack, static_cast<std::int32_t>(::getpid()));
        // What is probed here is the walk over a real tree, not its speed: a test machine under
        // load answers D-Bus slowly, and the bounds are tested on the in-memory tree.
        tree.requestTimeout = 2000;
        probes->scrollBoundSeconds = 5;
        probes->focusBoundSeconds = 5;
        QUORVIA_NEEDS(tree.reachBus(), "the accessibility bus (at-spi2-core)");
    }

    // Starts a fixture program and reads where its widgets are.
    std::unique_ptr<Subprocess> startProgram(const std::vector<std::string>& argv) {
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

    // Whether each widget scrolls, one row a widget.
    struct Scrolls {
        const char* widget;
        bool scrollable;
    };
    void expectScrolling(std::initializer_list<Scrolls> rows) {
        for (const Scrolls& row : rows) {
            EXPECT_EQ(probes->isScrollable(centre(row.widget)), row.scrollable) << row.widget;
        }
    }

    // Once the fixture has given `widget` the keyboard focus, the probes find it and its frame.
    void expectFocusedFrameOf(const std::string& widget) {
        ASSERT_TRUE(settles([&] { return probes->focusedElementIsEditable(); })) << widget;
        const std::optional<Rect> frame = probes->focusedEditableFrame();
        ASSERT_TRUE(frame) << widget;
        EXPECT_TRUE(frame->contains(centre(widget)));
        EXPECT_NEAR(frame->width, widgets.at(widget).width, 2);
        EXPECT_NEAR(frame->height, widgets.at(widget).height, 2);
    }

    static inline XvfbServer* xvfb = nullptr;
    static inline std::map<std::string, std::optional<std::string>> saved;

    AtspiTree tree;
    std::unique_ptr<X11Connection> connection;
    std::unique_ptr<X11WindowStack> stack;
    std::unique_ptr<DesktopProbes> probes;
    std::map<std::string, Rect> widgets;
};

}  // namespace quorvia::testing
