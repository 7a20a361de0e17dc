// The tray's "Uninstall NAME…": asks first, then takes away what this program put in the user's
// home (the start-on-plug-in entry, the settings folder, the log, the user defaults) and, where no
// package manager owns it, the program itself; then ends the process at once.
#pragma once

#include <filesystem>
#include <functional>

#include "app/AppHost.h"
#include "app/StartOnPlugIn.h"

namespace quorvia {

class Uninstaller {
public:
    // The settings file and the log; empty means Config::url() and logPath(). The ports must
    // outlive the uninstaller.
    Uninstaller(AppHost& host, StartOnPlugIn& agent, std::filesystem::path settingsFile, std::filesystem::path logFile)
        : host_(host), agent_(agent), settingsFile_(std::move(settingsFile)), logFile_(std::move(logFile)) {}

    // Asks the user; on "Uninstall", runs `letGo` (the application releases what it holds and
    // drops a pending save) before anything is removed.
    void run(const std::function<void()>& letGo);
    // The user agreed and removal has begun: nothing should quit or save in its way.
    bool underway() const { return underway_; }

private:
    AppHost& host_;
    StartOnPlugIn& agent_;
    std::filesystem::path settingsFile_;
    std::filesystem::path logFile_;
    bool underway_ = false;
};

}  // namespace quorvia
