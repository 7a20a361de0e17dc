// The application-host port: what the driver application asks of the desktop it runs on beyond
// input and output: ending itself, permissions, the log viewer, the uninstaller's questions.
#pragma once

#include <string>

namespace quorvia {

class AppHost {
public:
    virtual ~AppHost() = default;

    // Ends the event loop in an orderly way; the application's terminate() runs first.
    virtual void quit() = 0;
    // Ends the process at once with the status, without terminate().
    virtual void exitNow(int status) = 0;

    // The accessibility bus is on, so probes can see what lies under a finger.
    virtual bool accessibilityEnabled() = 0;
    // The touch screens' device nodes can be read by this user.
    virtual bool inputMonitoringGranted() = 0;

    // Opens the log file with the user's viewer for it; where there is none, tells the user where
    // the log is.
    virtual void openLog() = 0;
    // Asks the uninstall question; true when the user chose "Uninstall". `command`, when not
    // empty, is a command for the user to type, shown on a line of its own.
    virtual bool confirmUninstall(const std::string& message, const std::string& detail,
                                  const std::string& command) = 0;
    // Forgets the application's user defaults ("setupShown").
    virtual void removeUserDefaults() = 0;
    // True when the program was installed by the package manager (under /usr).
    virtual bool installedByPackage() = 0;
    // Moves the program file to the Trash; the reason when it could not.
    virtual std::string moveProgramToTrash() = 0;
};

}  // namespace quorvia
