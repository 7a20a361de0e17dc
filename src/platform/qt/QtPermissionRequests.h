// The setup window's requests on a Linux desktop: the accessibility bus's IsEnabled property, and
// the rule-installing helper run as root through pkexec (the desktop's password prompt).
#pragma once

#include <string>

#include "app/CommandRunner.h"
#include "windows/PermissionRequests.h"

namespace quorvia {

class QtPermissionRequests final : public PermissionRequests {
public:
    explicit QtPermissionRequests(CommandRunner& runner);

    bool turnOnAccessibility() override;
    // Runs "pkexec <helper>" with no other argument. pkexec blocks until the user answers the
    // password prompt. Without pkexec, or when it could not ask, the advice is to run the helper
    // with sudo.
    AccessRuleOutcome installAccessRule() override;

    // Where the build installs the helper; fixed when the program is built, never taken from the
    // environment, since pkexec runs it as root.
    static const std::string& helperPath();

private:
    CommandRunner& runner_;
};

}  // namespace quorvia
