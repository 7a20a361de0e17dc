// An in-memory application host: permissions and answers set by the test, and a record of what
// the application asked of the desktop.
#pragma once

#include <optional>
#include <string>

#include "app/AppHost.h"

namespace quorvia {

class SimAppHost final : public AppHost {
public:
    void quit() override { ++quits; }
    void exitNow(int status) override { exited = status; }
    bool accessibilityEnabled() override { return accessibility; }
    bool inputMonitoringGranted() override { return inputMonitoring; }
    void openLog() override { ++logsOpened; }
    bool confirmUninstall(const std::string& message, const std::string& detail, const std::string& command) override {
        question = message + "\n" + detail + "\n" + command;
        return answerUninstall;
    }
    void removeUserDefaults() override { defaultsRemoved = true; }
    bool installedByPackage() override { return package; }
    std::string moveProgramToTrash() override {
        trashed = true;
        return {};
    }

    // Set by the test.
    bool accessibility = true;
    bool inputMonitoring = false;
    bool answerUninstall = false;
    bool package = true;
    // What happened.
    int quits = 0;
    std::optional<int> exited;
    int logsOpened = 0;
    std::string question;
    bool defaultsRemoved = false;
    bool trashed = false;
};

}  // namespace quorvia
