// In-memory launcher: knows a list of installed applications and records every open request.
#pragma once

#include <string>
#include <vector>

#include "events/Launcher.h"

namespace quorvia {

class SimLauncher final : public Launcher {
public:
    // Paths that open successfully; any other path fails as a missing application would.
    std::vector<std::string> installed;
    // Every path asked for, in order.
    std::vector<std::string> opened;
    // When set, completions wait for finishPending() instead of running at once.
    bool deferCompletions = false;
    // Whether the desktop has a launcher of its own, and how often it was opened.
    bool hasDesktopLauncher = true;
    int desktopLauncherOpened = 0;

    void openApplication(const std::string& path, Completion done) override;
    bool openDesktopLauncher() override;

    // Runs the completions held back by deferCompletions, in order.
    void finishPending();

private:
    void complete(const std::string& path, const Completion& done) const;

    struct Pending {
        std::string path;
        Completion done;
    };
    std::vector<Pending> pending_;
};

}  // namespace quorvia
