#include "platform/linux/LinuxAgentEnvironment.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "settings/Files.h"

namespace quorvia {

namespace fs = std::filesystem;

namespace {

fs::path configHome() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    return fs::path(home != nullptr ? home : "") / ".config";
}

// The running program. A package upgrade that replaced the file while we run leaves the link
// naming "<path> (deleted)"; the program now at <path> is the one the unit should start.
fs::path runningExecutable() {
    std::error_code error;
    std::string path = fs::read_symlink("/proc/self/exe", error).string();
    if (error) return {};
    constexpr std::string_view deleted = " (deleted)";
    if (path.ends_with(deleted) && !fs::exists(path, error)) path.resize(path.size() - deleted.size());
    return path;
}

}  // namespace

BackgroundAgent::Environment linuxAgentEnvironment() { return linuxAgentEnvironment(runningExecutable()); }

BackgroundAgent::Environment linuxAgentEnvironment(const fs::path& executable) {
    BackgroundAgent::Environment environment;
    environment.unitFolder = configHome() / "systemd" / "user";
    environment.executable = executable;
    if (!executable.empty()) {
        const fs::path folder = executable.parent_path();
        if (FileContents text = readTextFile(folder.parent_path() / agentTemplatePath, 64 * kibibyte)) {
            environment.jobTemplate = std::move(text.bytes);
        } else if (FileContents built = readTextFile(folder / agentTemplatePath, 64 * kibibyte)) {
            environment.jobTemplate = std::move(built.bytes);
            environment.buildTree = true;
        }
    }
    std::error_code error;
    for (const char* folder : {"/usr/lib/systemd/user", "/etc/systemd/user", "/usr/local/lib/systemd/user"}) {
        environment.systemUnit = environment.systemUnit || fs::exists(fs::path(folder) / BackgroundAgent::unitName(), error);
    }
    if (FileContents groups = readTextFile("/proc/self/cgroup", 64 * kibibyte)) {
        environment.controlGroups = std::move(groups.bytes);
    }
    return environment;
}

}  // namespace quorvia
