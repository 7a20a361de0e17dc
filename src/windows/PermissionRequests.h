// The setup window's requests to the desktop: what its buttons ask for beyond the agent.
#pragma once

namespace quorvia {

class PermissionRequests {
public:
    virtual ~PermissionRequests() = default;
    // Turns the accessibility bus on, so probes can see what lies under a finger. False, with one
    // log line, when it could not.
    virtual bool turnOnAccessibility() = 0;
    // Installs the udev rules that let this user read the touch screens, asking the desktop for an
    // administrator's password. False, with one log line, when it was refused or failed.
    virtual bool installAccessRule() = 0;
};

}  // namespace quorvia
