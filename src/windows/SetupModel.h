// The setup window's model: the three things the driver needs from the desktop (accessibility
// on, touch screen access, start on plug-in), which touch screen drives which display, and the
// actions of the window's buttons.
//
// While the window is open the model refreshes once a second, so a step done elsewhere (a
// settings panel, a terminal) is ticked off without any action in the window.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "settings/Scheduler.h"
#include "windows/Observers.h"
#include "windows/PermissionRequests.h"
#include "windows/SetupFlag.h"

namespace quorvia {

class SetupModel {
public:
    // Every port is optional: a model without them (as --render-ui draws) keeps the state it is
    // given, and its buttons do nothing.
    struct Ports {
        // What the steps check, and what the last step's button does; one left empty answers
        // false or does nothing.
        std::function<bool()> accessibilityEnabled;
        std::function<bool()> touchScreensReadable;
        std::function<bool()> autoStartEnabled;
        std::function<void()> registerAgent;
        PermissionRequests* requests = nullptr;
        SetupFlag* flag = nullptr;
        Scheduler* scheduler = nullptr;
        // What the desktop must offer before touches can reach it; empty where they do.
        std::string postingAdvice = {};
    };

    struct State {
        bool accessibility = false;    // the accessibility bus is on
        bool inputMonitoring = false;  // the touch screens can be read and their touches posted
        bool autoStart = false;        // the start-on-plug-in agent is in place
        std::optional<std::string> touchName;    // the connected touch screens, comma-separated
        std::optional<std::string> displayName;  // the primary touch screen's display
        // Why the last "Install Access Rule" did not install it, and what to run instead.
        std::string accessRuleAdvice;
        std::string accessRuleCommand;
        // What this desktop lacks for touches to reach it; empty where they do.
        std::string postingAdvice = {};
        bool allDone() const { return accessibility && inputMonitoring && autoStart; }
        bool operator==(const State&) const = default;
    };

    using TouchStatus = std::function<std::pair<std::optional<std::string>, std::optional<std::string>>()>;

    static constexpr double pollSeconds = 1;
    // The content's width, in points, the inset included.
    static constexpr int width = 520;

    SetupModel();
    explicit SetupModel(Ports ports);

    const State& state() const { return state_; }
    bool allDone() const { return state_.allDone(); }
    // Takes a state; the views update when it differs.
    void setState(const State& state);

    // Asks the ports: accessibility, touch screen access, the agent, then the touch status.
    void refresh();
    // Refreshes now and then every second, until stopPolling().
    void startPolling();
    void stopPolling();
    bool polling() const { return poll_.active(); }

    // The buttons: each asks once, then refreshes so a step that is now done is ticked at once.
    void turnOnAccessibility();
    void installAccessRule();
    void turnOnAutoStart();
    // The window closed, whichever way: polling stops and "setupShown" is set.
    void windowClosed();

    // The names of the connected touch screens and the display; the application replaces it.
    TouchStatus touchStatus = [] { return std::pair<std::optional<std::string>, std::optional<std::string>>{}; };

    [[nodiscard]] Subscription observe(std::function<void()> observer) { return observers_.add(std::move(observer)); }

private:
    Ports ports_;
    State state_;
    Observers observers_;
    Timer poll_;
    // The polling timer holds the model weakly through this.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace quorvia
