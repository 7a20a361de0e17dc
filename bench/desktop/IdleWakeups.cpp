// Wakeups of the idle driver: the real program with a touch screen connected (a umockdev testbed)
// and no finger down should sleep until something happens. Counts the context switches of all its
// threads over ten seconds; each is one wakeup. Two states:
// - no window open (the first start's setup window closed, as a user closes it): no wakeup at all;
// - the setup window open, which checks the setup's steps once a second: at most one wakeup a
//   second, and no program started (its `systemctl` here records every call).
//
//   umockdev-wrapper quorvia_idle PROGRAM [SECONDS]     (DISPLAY set; bench/run-all does both)
//
// Exits 1 when a goal is missed.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "platform/linux/Subprocess.h"
#include "platform/linux/Testbed.h"
#include "support/TestData.h"

// Last: X11's macros clash with names above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

namespace fs = std::filesystem;

// Context switches, voluntary and not, of each thread of the process, by thread name and id.
std::map<std::string, long> contextSwitches(pid_t pid) {
    std::map<std::string, long> threads;
    std::error_code error;
    for (const fs::directory_entry& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream status(task.path() / "status");
        std::string name;
        long count = 0;
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with("Name:")) name = line.substr(line.find_first_not_of(" \t", 5));
            if (line.find("ctxt_switches:") != std::string::npos) count += std::atol(line.c_str() + line.find(':') + 1);
        }
        threads[name + " (" + task.path().filename().string() + ")"] = count;
    }
    return threads;
}

long lineCount(const fs::path& file) {
    std::ifstream in(file);
    long lines = 0;
    for (std::string line; std::getline(in, line);) ++lines;
    return lines;
}

// Escape to the focused window: the setup window closes as its "Later" would close it.
bool pressEscape() {
    Display* x = XOpenDisplay(nullptr);
    if (x == nullptr) return false;
    const KeyCode escape = XKeysymToKeycode(x, XK_Escape);
    XTestFakeKeyEvent(x, escape, True, CurrentTime);
    XTestFakeKeyEvent(x, escape, False, CurrentTime);
    XSync(x, False);
    XCloseDisplay(x);
    return true;
}

struct Measure {
    long wakeups = 0;
    long programs = 0;  // systemctl calls while measuring
};

// Starts the driver with folders of its own and a systemctl that records its calls and does
// nothing, closes its first window or not, then counts for `seconds`.
std::optional<Measure> measure(const char* program, bool closeWindow, int seconds) {
    char pattern[] = "/tmp/quorvia-idle-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return std::nullopt;
    const fs::path home = pattern;
    for (const char* folder : {"config", "state", "runtime", "bin"}) fs::create_directory(home / folder);
    fs::permissions(home / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    const fs::path calls = home / "systemctl-calls";
    std::ofstream(home / "bin" / "systemctl") << "#!/bin/sh\necho \"$*\" >> '" << calls.string() << "'\nexit 0\n";
    fs::permissions(home / "bin" / "systemctl", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    quorvia::testing::Subprocess driver({"/usr/bin/env", "XDG_CONFIG_HOME=" + (home / "config").string(),
                                         "XDG_STATE_HOME=" + (home / "state").string(),
                                         "XDG_RUNTIME_DIR=" + (home / "runtime").string(),
                                         "PATH=" + (home / "bin").string() + ":" + (path != nullptr ? path : "/usr/bin"),
                                         program});
    std::optional<Measure> result;
    if (!driver.readUntil([&] { return driver.err().find("touch screen connected") != std::string::npos; }, 20)) {
        std::fprintf(stderr, "the driver did not take the touch screen:\n%s", driver.err().c_str());
    } else {
        // The first start opens the setup window; it shows within a second or two.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        if (closeWindow && !pressEscape()) {
            std::fprintf(stderr, "cannot open the X display to close the window\n");
        } else {
            std::this_thread::sleep_for(std::chrono::seconds(1));  // start-up, or the close, settles
            const std::map<std::string, long> before = contextSwitches(driver.pid());
            const long callsBefore = lineCount(calls);
            std::this_thread::sleep_for(std::chrono::seconds(seconds));
            Measure m;
            for (const auto& [thread, count] : contextSwitches(driver.pid())) {
                const auto was = before.find(thread);
                const long woke = count - (was != before.end() ? was->second : 0);
                if (woke != 0) std::printf("  %s: %ld\n", thread.c_str(), woke);
                m.wakeups += woke;
            }
            m.programs = lineCount(calls) - callsBefore;
            result = m;
        }
    }
    driver.stop(SIGTERM);
    fs::remove_all(home);
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    const char* preload = std::getenv("LD_PRELOAD");
    if (argc < 2 || preload == nullptr || std::strstr(preload, "umockdev") == nullptr ||
        std::getenv("DISPLAY") == nullptr) {
        std::fprintf(stderr, "usage: umockdev-wrapper quorvia_idle PROGRAM [SECONDS], with DISPLAY set\n");
        return 2;
    }
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 10;

    quorvia::testing::Testbed testbed;
    quorvia::testing::FakeTouchScreen screen;
    screen.descriptor = quorvia::testing::fixtureBytes("elo_04e7_0022.rdesc.hex");
    testbed.add(screen);

    int status = 0;
    const std::optional<Measure> idle = measure(argv[1], true, seconds);
    if (!idle) return 2;
    const bool idleMet = idle->wakeups == 0 && idle->programs == 0;
    std::printf("idle driver, touch screen connected, no window open: %ld wakeups, %ld programs started in %d s "
                "(goal: none: %s)\n",
                idle->wakeups, idle->programs, seconds, idleMet ? "met" : "MISSED");
    if (!idleMet) status = 1;

    const std::optional<Measure> setup = measure(argv[1], false, seconds);
    if (!setup) return 2;
    // Ticks a second apart, with the timer's slack, fall in a count of `seconds` as that many or
    // one more, depending on where the count starts.
    const bool setupMet = setup->wakeups <= seconds + 1 && setup->programs == 0;
    std::printf("setup window open, touch screen connected: %ld wakeups, %ld programs started in %d s "
                "(goal: at most one wakeup a second, no program: %s)\n",
                setup->wakeups, setup->programs, seconds, setupMet ? "met" : "MISSED");
    if (!setupMet) status = 1;
    return status;
}
