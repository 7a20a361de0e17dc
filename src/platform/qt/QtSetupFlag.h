// "setupShown" in the user defaults: $XDG_CONFIG_HOME/<Brand.id>.conf, the file the uninstaller
// removes.
#pragma once

#include "windows/SetupFlag.h"

namespace quorvia {

class QtSetupFlag final : public SetupFlag {
public:
    bool setupShown() override;
    void markSetupShown() override;
};

}  // namespace quorvia
