// A private GNOME desktop for one test or benchmark: a session bus of its own in a runtime folder
// of its own, PipeWire beside mutter (the remote desktop cannot start without it), and mutter
// headless with one 1920x1080 virtual monitor, "Meta-0". Windows the caller starts join that
// session and that compositor.
#pragma once

#include <dbus/dbus.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/Subprocess.h"

namespace quorvia::testing {

class MutterDesktop {
public:
    static constexpr const char* waylandDisplay = "quorvia-mutter-0";
    static constexpr const char* python = "/usr/bin/python3";

    // The first tool this machine lacks to run one with a GTK window in it; empty when none is missing.
    static std::string missing() {
        for (const char* tool : {"/usr/bin/mutter", "/usr/bin/pipewire", "/usr/bin/dbus-daemon"}) {
            if (::access(tool, X_OK) != 0) return tool;
        }
        if (std::system("/usr/bin/python3 -c 'import gi; gi.require_version(\"Gtk\", \"3.0\")' 2>/dev/null") != 0) {
            return "/usr/bin/python3 with python3-gi and GTK 3";
        }
        return {};
    }

    // Starts the bus only; address() is empty when it did not start.
    MutterDesktop() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quorvia-mutter-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) return;
        folder_ = pattern;
        ::chmod(folder_.c_str(), 0700);  // the runtime folder of the session
        bus_ = std::make_unique<Subprocess>(std::vector<std::string>{"/usr/bin/env", "-u", "LD_PRELOAD",
                                                                     "XDG_RUNTIME_DIR=" + folder_,
                                                                     "/usr/bin/dbus-daemon", "--session", "--nofork",
                                                                     "--print-address"});
        if (bus_->waitForOut("\n")) address_ = bus_->out().substr(0, bus_->out().find('\n'));
    }
    ~MutterDesktop() {
        mutter_.reset();
        pipewire_.reset();
        bus_.reset();
        std::error_code ignored;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
    }
    MutterDesktop(const MutterDesktop&) = delete;
    MutterDesktop& operator=(const MutterDesktop&) = delete;

    // The session bus's address.
    const std::string& address() const { return address_; }

    // PipeWire and mutter, anew if they ran before. False when mutter did not take its bus names
    // in time (log() says why).
    bool start() {
        mutter_.reset();
        pipewire_.reset();
        if (address_.empty()) return false;
        pipewire_ = std::make_unique<Subprocess>(inSession({"/usr/bin/pipewire"}));
        mutter_ = std::make_unique<Subprocess>(
            inSession({"/usr/bin/mutter", "--headless", "--wayland", "--no-x11", "--virtual-monitor", "1920x1080",
                       std::string("--wayland-display=") + waylandDisplay}));
        // Mutter takes its bus names once its compositor is up.
        return mutter_->readUntil([&] { return hasOwner(address_, "org.gnome.Mutter.RemoteDesktop"); }, 30);
    }
    // Ends mutter, as a crash or a logout would; its wait status.
    int kill() { return mutter_ ? mutter_->stop(SIGKILL) : -1; }
    std::string log() const { return mutter_ ? mutter_->err() : std::string(); }

    // The session's runtime folder, where mutter's socket is.
    const std::string& runtimeDir() const { return folder_; }

    // A program of the desktop session, with its arguments; never in a test's umockdev testbed.
    std::vector<std::string> inSession(const std::vector<std::string>& program) const {
        std::vector<std::string> command{"/usr/bin/env", "-u", "LD_PRELOAD", "XDG_RUNTIME_DIR=" + folder_,
                                         "DBUS_SESSION_BUS_ADDRESS=" + address_, "GSETTINGS_BACKEND=memory",
                                         "NO_AT_BRIDGE=1"};
        command.insert(command.end(), program.begin(), program.end());
        return command;
    }
    // A native GTK window (GDK_BACKEND=wayland) of this session running `script` with `arguments`.
    std::unique_ptr<Subprocess> startWindow(const std::string& script,
                                            const std::vector<std::string>& arguments = {}) const {
        std::vector<std::string> program{std::string("WAYLAND_DISPLAY=") + waylandDisplay, "GDK_BACKEND=wayland",
                                         python, script};
        program.insert(program.end(), arguments.begin(), arguments.end());
        return std::make_unique<Subprocess>(inSession(program));
    }

    // Whether the bus at `address` has an owner for `name` yet, asked on a connection of our own.
    static bool hasOwner(const std::string& address, const char* name) {
        DBusConnection* connection = dbus_connection_open_private(address.c_str(), nullptr);
        if (connection == nullptr) return false;
        dbus_connection_set_exit_on_disconnect(connection, FALSE);
        const bool owned = dbus_bus_register(connection, nullptr) && dbus_bus_name_has_owner(connection, name, nullptr);
        dbus_connection_close(connection);
        dbus_connection_unref(connection);
        return owned;
    }

private:
    std::string folder_;
    std::string address_;
    std::unique_ptr<Subprocess> bus_;
    std::unique_ptr<Subprocess> pipewire_;
    std::unique_ptr<Subprocess> mutter_;
};

}  // namespace quorvia::testing
