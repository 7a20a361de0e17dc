// Wakeups of the idle driver: the real program with a touch screen connected (a umockdev testbed)
// and no finger down should sleep until something happens. Counts the context switches of all its
// threads over ten seconds; each is one wakeup.
//
//   umockdev-wrapper quorvia_idle PROGRAM [SECONDS]     (DISPLAY set; bench/run-all does both)
//
// Exits 1 when the driver woke at all.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "platform/linux/Subprocess.h"
#include "platform/linux/Testbed.h"
#include "support/TestData.h"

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

    // Folders of its own, and a systemctl that does nothing.
    char pattern[] = "/tmp/quorvia-idle-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return 2;
    const fs::path home = pattern;
    for (const char* folder : {"config", "state", "runtime", "bin"}) fs::create_directory(home / folder);
    fs::permissions(home / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    std::ofstream(home / "bin" / "systemctl") << "#!/bin/sh\nexit 0\n";
    fs::permissions(home / "bin" / "systemctl", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    quorvia::testing::Subprocess driver({"/usr/bin/env", "XDG_CONFIG_HOME=" + (home / "config").string(),
                                         "XDG_STATE_HOME=" + (home / "state").string(),
                                         "XDG_RUNTIME_DIR=" + (home / "runtime").string(),
                                         "PATH=" + (home / "bin").string() + ":" + (path != nullptr ? path : "/usr/bin"),
                                         argv[1]});
    int status = 2;
    if (!driver.readUntil([&] { return driver.err().find("touch screen connected") != std::string::npos; }, 20)) {
        std::fprintf(stderr, "the driver did not take the touch screen:\n%s", driver.err().c_str());
    } else {
        std::this_thread::sleep_for(std::chrono::seconds(1));  // start-up settles
        const std::map<std::string, long> before = contextSwitches(driver.pid());
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        long wakeups = 0;
        for (const auto& [thread, count] : contextSwitches(driver.pid())) {
            const auto was = before.find(thread);
            const long woke = count - (was != before.end() ? was->second : 0);
            if (woke != 0) std::printf("  %s: %ld\n", thread.c_str(), woke);
            wakeups += woke;
        }
        std::printf("idle driver with a touch screen connected: %ld wakeups in %d s (goal: none: %s)\n", wakeups,
                    seconds, wakeups == 0 ? "met" : "MISSED");
        status = wakeups == 0 ? 0 : 1;
    }
    driver.stop(SIGTERM);
    fs::remove_all(home);
    return status;
}
