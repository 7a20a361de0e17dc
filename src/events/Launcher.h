// The launcher port: opens an application by its path, without waiting for the outcome, and the
// desktop's own application launcher.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace quorvia {

class Launcher {
public:
    // Called once when the open attempt has finished: nothing on success, otherwise a readable
    // description of the failure. It may run later, after openApplication() has returned.
    using Completion = std::function<void(std::optional<std::string> error)>;

    virtual ~Launcher() = default;
    virtual void openApplication(const std::string& path, Completion done) = 0;
    // Opens the launcher the desktop shows its applications in; false when this desktop has none.
    virtual bool openDesktopLauncher() = 0;
};

}  // namespace quorvia
