// In-memory "setupShown".
#pragma once

#include "windows/SetupFlag.h"

namespace quorvia {

// Holds one in-memory flag that starts false; marking it again changes nothing.
class SimSetupFlag final : public SetupFlag {
public:
    bool setupShown() override { return shown; }
    void markSetupShown() override { shown = true; }
    bool shown = false;
};

}  // namespace quorvia
