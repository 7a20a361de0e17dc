/*
 * Asks for consent, then takes things away in a fixed order: the application lets go, the agent is
 * removed, files and user defaults follow, then the program where no package owns it, and the
 * process ends. Errors from deleting files are ignored, so one failed deletion does not stop the
 * steps after it.
 */
#include "app/Uninstaller.h"

#include <cstdio>
#include <string>
#include <system_error>

#include "settings/Brand.h"
#include "settings/Config.h"
#include "settings/Log.h"

namespace quorvia {

void Uninstaller::run(const std::function<void()>& letGo) {
    const std::string message = "Uninstall " + Brand::name() + "?";
    const std::string detail =
        host_.installedByPackage()
            ? "This stops " + Brand::name() +
                  " starting when a touch screen is plugged in, deletes its settings and log, and removes its "
                  "start-on-plug-in entry. Remove the program itself with your package manager:"
            : "This stops " + Brand::name() +
                  " starting when a touch screen is plugged in, deletes its settings and log, and moves the "
                  "program to the Trash. You can then turn its permissions off in System Settings \xE2\x86\x92 "
                  "Privacy & Security.";
    const std::string command = host_.installedByPackage() ? "sudo apt remove quorvia" : "";
    if (!host_.confirmUninstall(message, detail, command)) return;

    // Set before letGo runs, so that whatever it calls already finds underway() true.
    underway_ = true;
    letGo();
    agent_.unregisterAgent();

    std::error_code ignored;
    const std::filesystem::path settings = settingsFile_.empty() ? Config::url() : settingsFile_;
    // The whole folder goes, not just the file: for a settings file at a/b/config, everything
    // under a/b is deleted.
    std::filesystem::remove_all(settings.parent_path(), ignored);
    std::filesystem::remove(logFile_.empty() ? std::filesystem::path(logPath()) : logFile_, ignored);
    host_.removeUserDefaults();
    if (!host_.installedByPackage()) {
        const std::string error = host_.moveProgramToTrash();
        // The log file is gone by now: the failure goes to standard error only.
        if (!error.empty()) std::fprintf(stderr, "could not move the program to the Trash: %s\n", error.c_str());
    }
    host_.exitNow(0);
}

}  // namespace quorvia
