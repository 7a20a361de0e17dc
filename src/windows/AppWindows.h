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

    // No windows (a tool or test without a desktop): showing does nothing and none is on screen.
    static AppWindows& none();
};

inline AppWindows& AppWindows::none() {
    class None final : public AppWindows {
        void showSettings() override {}
        void showSetup() override {}
        bool settingsVisible() const override { return false; }
        bool setupVisible() const override { return false; }
    };
    static None none;
    return none;
}

}  // namespace quorvia
