/*
 * Gathers the state of the setup steps from the ports and notifies the observers when it differs
 * from the last one. The poll timer and the three button actions all go through refresh(), so a
 * step is ticked by what the ports report, not by what an action returns.
 */
#include "windows/SetupModel.h"

#include <tuple>
#include <utility>

namespace quorvia {

SetupModel::SetupModel() : SetupModel(Ports{}) {}

SetupModel::SetupModel(Ports ports) : ports_(std::move(ports)) {}

void SetupModel::setState(const State& state) {
    if (state == state_) return;
    state_ = state;
    observers_.notify();
}

// Starts from the current state, so a step whose port is empty keeps its value. touchStatus is
// called without a check and must not be empty.
void SetupModel::refresh() {
    State next = state_;
    if (ports_.accessibilityEnabled) next.accessibility = ports_.accessibilityEnabled();
    if (ports_.touchScreensReadable) next.inputMonitoring = ports_.touchScreensReadable();
    // Reading the screen is not enough where its touches cannot be posted.
    next.postingAdvice = ports_.postingAdvice;
    if (!next.postingAdvice.empty()) next.inputMonitoring = false;
    if (ports_.autoStartEnabled) next.autoStart = ports_.autoStartEnabled();
    std::tie(next.touchName, next.displayName) = touchStatus();
    setState(next);
}

void SetupModel::startPolling() {
    refresh();
    poll_.cancel();
    if (ports_.scheduler != nullptr) {
        // The action holds a bare this; alive_ as the owner keeps it from running once the model
        // is gone.
        poll_ = ports_.scheduler->every(pollSeconds, [this] { refresh(); }, alive_);
    }
}

void SetupModel::stopPolling() { poll_.cancel(); }

void SetupModel::turnOnAccessibility() {
    if (ports_.requests != nullptr) ports_.requests->turnOnAccessibility();
    refresh();
}

void SetupModel::installAccessRule() {
    if (ports_.requests != nullptr) {
        const AccessRuleOutcome outcome = ports_.requests->installAccessRule();
        State next = state_;
        // The refresh() below carries both texts over unchanged; empty ones clear the advice of an
        // earlier try.
        next.accessRuleAdvice = outcome.advice;
        next.accessRuleCommand = outcome.command;
        setState(next);
    }
    refresh();
}

void SetupModel::turnOnAutoStart() {
    if (ports_.registerAgent) ports_.registerAgent();
    refresh();
}

void SetupModel::windowClosed() {
    stopPolling();
    if (ports_.flag != nullptr) ports_.flag->markSetupShown();
}

}  // namespace quorvia
