// The session the accessibility benchmarks run in, as a desktop has it at login: a runtime folder
// of their own (removed at the end), the environment that points programs at the benchmark's X
// server (none for a Wayland desktop: an empty display), and a private session bus with the
// accessibility bus it starts.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/linux/Subprocess.h"

namespace quorvia::testing {

class AccessibleSession {
public:
    AccessibleSession(const std::string& display, const std::string& name) {
        std::string pattern = "/tmp/quorvia-" + name + "-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) return;  // 0700, as the bus and the toolkits want it
        runtimeDir_ = pattern;
        ::setenv("XDG_RUNTIME_DIR", runtimeDir_.c_str(), 1);
        ::setenv("GSETTINGS_BACKEND", "memory", 1);
        ::setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1);
        if (!display.empty()) {
            ::setenv("DISPLAY", display.c_str(), 1);
            ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        }
        bus_ = std::make_unique<Subprocess>(
            std::vector<std::string>{"/usr/bin/dbus-daemon", "--session", "--nofork", "--print-address"});
        if (!bus_->waitForOut("\n", 10)) {
            std::fprintf(stderr, "dbus-daemon did not start\n");
            return;
        }
        ::setenv("DBUS_SESSION_BUS_ADDRESS", bus_->out().substr(0, bus_->out().find('\n')).c_str(), 1);
        Subprocess({"/usr/bin/dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                    "org.a11y.Bus.GetAddress"})
            .wait(10);
        started_ = true;
    }
    ~AccessibleSession() {
        bus_.reset();
        std::error_code ignored;
        if (!runtimeDir_.empty()) std::filesystem::remove_all(runtimeDir_, ignored);
    }
    AccessibleSession(const AccessibleSession&) = delete;
    AccessibleSession& operator=(const AccessibleSession&) = delete;

    bool started() const { return started_; }
    const std::string& runtimeDir() const { return runtimeDir_; }

private:
    std::string runtimeDir_;
    std::unique_ptr<Subprocess> bus_;
    bool started_ = false;
};

}  // namespace quorvia::testing
