// The start-on-plug-in agent: a systemd user unit that the user's service manager starts when the
// udev rules see a touch screen this build drives (and, through the autostart entry, at login).
//
// The unit is written from the template shipped with the program, with ExecStart= naming the
// running executable, to $XDG_CONFIG_HOME/systemd/user/<Brand.id>.service, and loaded with
// `systemctl --user`. Everything it needs of the process and the machine comes in through the
// Environment and the CommandRunner, so tests run it on a folder and a recording runner.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/CommandRunner.h"
#include "app/StartOnPlugIn.h"

namespace quorvia {

class BackgroundAgent final : public StartOnPlugIn {
public:
    struct Environment {
        // Where the user's own units live: $XDG_CONFIG_HOME/systemd/user, or ~/.config/systemd/user.
        std::filesystem::path unitFolder;
        // The running program, by absolute path; empty when unknown.
        std::filesystem::path executable;
        // The unit template shipped with the program; none when it is missing or unreadable.
        std::optional<std::string> jobTemplate;
        // This process's control groups, as /proc/self/cgroup lists them.
        std::string controlGroups;
        // A unit of the same name installed for every user (by the package), which the touch
        // screen rules start even when the user has no unit of their own.
        bool systemUnit = false;
        // The socket the user's service manager listens on while it runs
        // ($XDG_RUNTIME_DIR/systemd/private). Without a manager no unit is loaded, although
        // `systemctl --user is-enabled` still reads the files and says "enabled". Empty: not
        // checked.
        std::filesystem::path managerSocket;
    };

    BackgroundAgent(CommandRunner& runner, Environment environment);

    // Brand.id; the unit is label() + ".service".
    static const std::string& label();
    static std::string unitName();
    std::filesystem::path unitPath() const;

    // The unit file holds exactly the current job, the user's service manager runs, and
    // systemctl reports the unit enabled.
    bool enabled() override;

    // Writes and loads the unit unless it is already in place. Called at every launch and by the
    // setup window's "Turn On".
    void registerAgent() override;

    // Disables and deletes the unit. Called by the uninstaller.
    void unregisterAgent() override;

    // The process runs inside the user unit named for Brand.id.
    bool launchedByAgent() override;

    // The unit text: the template with its one ExecStart= line naming the running executable.
    // None when the template is missing, has no single ExecStart= line, or the executable's path
    // cannot be written as a systemd command (see the .cpp).
    std::optional<std::string> job() const;

private:
    int systemctl(const std::vector<std::string>& arguments) const;

    CommandRunner& runner_;
    Environment environment_;
};

}  // namespace quorvia
