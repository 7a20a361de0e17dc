// In-memory setup requests: count what was asked and answer as the test chooses; a granted
// request turns the matching host permission on, as the desktop would.
#pragma once

#include "platform/sim/SimAppHost.h"
#include "windows/PermissionRequests.h"

namespace quorvia {

class SimPermissionRequests final : public PermissionRequests {
public:
    explicit SimPermissionRequests(SimAppHost& host) : host_(host) {}

    bool turnOnAccessibility() override {
        ++accessibilityRequests;
        if (grant) host_.accessibility = true;
        return grant;
    }
    AccessRuleOutcome installAccessRule() override {
        ++accessRuleRequests;
        if (grant) host_.inputMonitoring = true;
        if (!grant) return refusal;
        AccessRuleOutcome installed;
        installed.installed = true;
        return installed;
    }

    bool grant = true;  // set by the test
    AccessRuleOutcome refusal;  // what a refused access rule says, set by the test
    int accessibilityRequests = 0;
    int accessRuleRequests = 0;

private:
    SimAppHost& host_;
};

}  // namespace quorvia
