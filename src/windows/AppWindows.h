// The application's windows as the application uses them: show one, and ask whether any is on
// screen (the quit rule waits while one is).
#pragma once

namespace quorvia {

class AppWindows {
public:
    virtual ~AppWindows() = default;
    // Creates the window on first use, then brings it to the front with its current content.
    virtual void showSettings() = 0;
    virtual void showSetup() = 0;
    virtual bool settingsVisible() const = 0;
    virtual bool setupVisible() const = 0;
    bool anyVisible() const { return settingsVisible() || setupVisible(); }
};

}  // namespace quorvia
