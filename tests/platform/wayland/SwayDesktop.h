// A private sway for one test: headless, one 1920x1080 output, no Xwayland, in a runtime folder
// of its own. sway refuses to run as root, so a root test runs it as nobody (setpriv), owner of
// that folder; root still reaches its socket. Windows the test starts connect by the socket's path.
#pragma once

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/Subprocess.h"

namespace quorvia::testing {

class SwayDesktop {
public:
    static constexpr const char* program = "/usr/bin/sway";
    static constexpr const char* python = "/usr/bin/python3";
    static bool installed() { return ::access(program, X_OK) == 0 && ::access(python, X_OK) == 0; }

    SwayDesktop() {
        char pattern[] = "/tmp/quorvia-sway-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) return;
        folder_ = pattern;
        std::ofstream(folder_ + "/config") << "output HEADLESS-1 resolution 1920x1080 position 0 0\n"
                                              "xwayland disable\n"
                                              "default_border none\n";
        std::vector<std::string> argv{"/usr/bin/env",          "-i",
                                      "PATH=/usr/bin:/bin",    "XDG_RUNTIME_DIR=" + folder_,
                                      "WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1",
                                      "WLR_RENDERER=pixman"};
        if (::geteuid() == 0) {
            const passwd* nobody = ::getpwnam("nobody");
            if (nobody == nullptr || ::chown(folder_.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) return;
            ::chmod(folder_.c_str(), 0700);
            argv.insert(argv.end(), {"/usr/bin/setpriv", "--reuid=" + std::to_string(nobody->pw_uid),
                                     "--regid=" + std::to_string(nobody->pw_gid), "--clear-groups"});
        }
        argv.insert(argv.end(), {program, "-c", folder_ + "/config"});
        sway_ = std::make_unique<Subprocess>(argv);
        // The socket appears once the output and the seat exist.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (socket_.empty() && std::chrono::steady_clock::now() < deadline) {
            std::error_code ignored;
            for (const auto& entry : std::filesystem::directory_iterator(folder_, ignored)) {
                const std::string name = entry.path().filename();
                if (name.rfind("wayland-", 0) == 0 && name.find('.') == std::string::npos) socket_ = entry.path();
            }
            if (socket_.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ~SwayDesktop() {
        sway_.reset();
        std::error_code ignored;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
    }

    // The compositor's socket, a path; empty when it did not start.
    const std::string& socket() const { return socket_; }
    std::string log() const { return sway_ ? sway_->err() : std::string(); }
    // Ends the compositor, as a crash or a logout would.
    void kill() {
        if (sway_) sway_->stop(SIGKILL);
    }
    // Stops the compositor and lets it go on, as a compositor that hangs for a while.
    void pause() {
        if (sway_) sway_->signal(SIGSTOP);
    }
    void resume() {
        if (sway_) sway_->signal(SIGCONT);
    }

    // A native GTK window (GDK_BACKEND=wayland) running `script` with `arguments`, fullscreen on
    // this desktop.
    std::unique_ptr<Subprocess> startWindow(const std::string& script,
                                            const std::vector<std::string>& arguments = {}) const {
        std::vector<std::string> argv{"/usr/bin/env", "-i", "PATH=/usr/bin:/bin", "GDK_BACKEND=wayland"};
        argv.insert(argv.end(),
                    {"WAYLAND_DISPLAY=" + socket_, "XDG_RUNTIME_DIR=" + folder_, "NO_AT_BRIDGE=1", python, script});
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return std::make_unique<Subprocess>(argv);
    }

private:
    std::string folder_;
    std::string socket_;
    std::unique_ptr<Subprocess> sway_;
};

}  // namespace quorvia::testing
