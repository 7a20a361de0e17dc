// xrandr (x11-xserver-utils) on a test's private server: monitors of the test's own, as a user
// defines them.
#pragma once

#include <unistd.h>

#include <string>
#include <vector>

#include "platform/linux/Subprocess.h"

namespace quorvia::testing::Xrandr {

constexpr const char* program = "/usr/bin/xrandr";
inline bool installed() { return ::access(program, X_OK) == 0; }

// Runs xrandr with `arguments` on the display; true when it succeeded.
inline bool run(const std::string& display, const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{program, "-display", display};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    Subprocess xrandr(argv);
    return xrandr.started() && xrandr.wait(10) == 0;
}

// A monitor of `width` x `height` pixels and mm at (x, y), on `output` or "none".
inline bool setMonitor(const std::string& display, const std::string& name, int width, int widthMM, int height,
                       int heightMM, int x, int y, const std::string& output = "none") {
    const std::string geometry = std::to_string(width) + "/" + std::to_string(widthMM) + "x" + std::to_string(height) +
                                 "/" + std::to_string(heightMM) + "+" + std::to_string(x) + "+" + std::to_string(y);
    return run(display, {"--setmonitor", name, geometry, output});
}

}  // namespace quorvia::testing::Xrandr
