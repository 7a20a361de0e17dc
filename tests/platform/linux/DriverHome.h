// What the end-to-end driver tests share: a home of the driver's own (settings, state and runtime
// folders, and a `systemctl` that does nothing, first on its PATH), the raw value at a fraction of
// a touch axis, and where the driver's log says a tap landed.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "hid/TouchLayout.h"

namespace quorvia::testing {

class DriverHome {
public:
    DriverHome() {
        char pattern[] = "/tmp/quorvia-driver-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) return;
        root_ = pattern;
        namespace fs = std::filesystem;
        for (const char* folder : {"config", "state", "runtime", "bin"}) fs::create_directory(root_ / folder);
        fs::permissions(root_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);
        std::ofstream(root_ / "bin" / "systemctl") << "#!/bin/sh\nexit 0\n";
        fs::permissions(root_ / "bin" / "systemctl", fs::perms::owner_all);
    }
    ~DriverHome() {
        std::error_code ignored;
        if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
    }
    DriverHome(const DriverHome&) = delete;
    DriverHome& operator=(const DriverHome&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::string runtime() const { return (root_ / "runtime").string(); }
    // The driver's variables for this home, for /usr/bin/env.
    std::vector<std::string> environment() const {
        const char* path = std::getenv("PATH");
        return {"XDG_CONFIG_HOME=" + (root_ / "config").string(), "XDG_STATE_HOME=" + (root_ / "state").string(),
                "XDG_RUNTIME_DIR=" + runtime(),
                "PATH=" + (root_ / "bin").string() + ":" + (path != nullptr ? path : "/usr/bin:/bin")};
    }

private:
    std::filesystem::path root_;
};

// The raw value at `fraction` of the axis.
inline std::int64_t rawAlong(const HIDField& axis, double fraction) {
    return axis.logicalMin + static_cast<std::int64_t>(fraction * static_cast<double>(axis.logicalMax - axis.logicalMin));
}

struct Pixel {
    int x = 0;
    int y = 0;
    bool operator==(const Pixel&) const = default;
};

// "tap at 639,399" in the driver's log: where the engine put the finger, truncated to whole points.
inline std::optional<Pixel> tapPoint(const std::string& log) {
    const std::size_t at = log.find("tap at ");
    Pixel p;
    if (at == std::string::npos || std::sscanf(log.c_str() + at, "tap at %d,%d", &p.x, &p.y) != 2) return std::nullopt;
    return p;
}

}  // namespace quorvia::testing
