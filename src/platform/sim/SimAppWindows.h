// In-memory windows: counts what the application showed; a test closes a window by clearing its
// flag.
#pragma once

#include "windows/AppWindows.h"

namespace quorvia {

class SimAppWindows final : public AppWindows {
public:
    void showSettings() override {
        ++settingsShown;
        settingsOpen = true;
    }
    void showSetup() override {
        ++setupShown;
        setupOpen = true;
    }
    bool settingsVisible() const override { return settingsOpen; }
    bool setupVisible() const override { return setupOpen; }

    int settingsShown = 0;
    int setupShown = 0;
    bool settingsOpen = false;
    bool setupOpen = false;
};

}  // namespace quorvia
