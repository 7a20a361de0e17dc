// The start-on-plug-in agent: a systemd user unit that the user's service manager starts when the
// udev rules see a touch screen this build drives (and, through the autostart entry, at login).
//
// The unit is written from the template shipped with the program, with ExecStart= naming the
// running executable, to $XDG_CONFIG_HOME/systemd/user/<Brand.id>.service, and loaded with
// `systemctl --user`; whether it is in place is asked of the service manager itself, which starts
// no program. Everything it needs of the process and the machine comes in through the
// Environment, the CommandRunner and the ServiceManager, so tests run it on a folder and
// recording stand-ins.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/CommandRunner.h"
#include "app/ServiceManager.h"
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
        // The program runs from its build tree, not from an install: it never registers itself,
        // so no unit starts a program that a rebuild or a clean replaces.
        bool buildTree = false;
    };

    BackgroundAgent(CommandRunner& runner, ServiceManager& manager, Environment environment);

    // Brand.id; the unit is label() + ".service".
    static const std::string& label();
    static std::string unitName();
    std::filesystem::path unitPath() const;

    // The unit file holds exactly the current job and the service manager reads it as enabled
    // (as `systemctl is-enabled` would answer 0: "static" for a unit without [Install]).
    bool enabled() override;

    // Writes and loads the unit unless it is already in place. Called at every launch and by the
    // setup window's "Turn On". A program run from its build tree says once that it does not.
    void registerAgent() override;

    // Disables and deletes the unit. Called by the uninstaller.
    void unregisterAgent() override;

    // The process runs inside the user unit named for Brand.id.
    bool launchedByAgent() override;

    // The unit text: the template with its one ExecStart= line naming the running executable, and
    // its ConditionFileIsExecutable= line, when it has one, naming it too (so that the unit starts
    // nothing once the program is gone). None when the template is missing, has no single
    // ExecStart= line, or the executable's path cannot be written as a systemd command (see the
    // .cpp).
    std::optional<std::string> job() const;

    // Which file a path named when it was looked at: a rewrite (a new file renamed in) or an edit
    // changes it.
    struct FileIdentity {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t modifiedSeconds = 0;
        std::int64_t modifiedNanoseconds = 0;
        bool operator==(const FileIdentity&) const = default;
    };

private:
    int systemctl(const std::vector<std::string>& arguments) const;

    CommandRunner& runner_;
    ServiceManager& manager_;
    Environment environment_;
    bool saidBuildTree_ = false;
    // The unit file the manager last called enabled.
    std::optional<FileIdentity> confirmed_;
};

}  // namespace quorvia
