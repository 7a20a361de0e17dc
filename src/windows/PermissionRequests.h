// The setup window's requests to the desktop: what its buttons ask for beyond the agent.
#pragma once

#include <string>

namespace quorvia {

// What came of "Install Access Rule". When the rule is not installed, `advice` says why and
// `command` is what the user can run in a terminal instead; both empty when there is nothing to
// add (the user's own refusal of the prompt is no news to them).
struct AccessRuleOutcome {
    bool installed = false;
    std::string advice;
    std::string command;
    bool operator==(const AccessRuleOutcome&) const = default;
};

class PermissionRequests {
public:
    virtual ~PermissionRequests() = default;
    // Turns the accessibility bus on, so probes can see what lies under a finger. False, with one
    // log line, when it could not.
    virtual bool turnOnAccessibility() = 0;
    // Installs the udev rules that let this user read the touch screens, asking the desktop for an
    // administrator's password. Not installed, with one log line, when it was refused or failed.
    virtual AccessRuleOutcome installAccessRule() = 0;
};

}  // namespace quorvia
