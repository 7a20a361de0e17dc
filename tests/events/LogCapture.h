// Collects log lines for the duration of a test, and keeps them out of the user's log file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "settings/Log.h"

namespace quorvia::test {

class LogCapture {
public:
    LogCapture() : wasLoggingToFile_(logToFile.load()) {
        logToFile = false;
        setLogObserver([this](std::string_view message) { lines.emplace_back(message); });
    }
    ~LogCapture() {
        setLogObserver({});
        logToFile = wasLoggingToFile_;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines;

private:
    bool wasLoggingToFile_;
};

}  // namespace quorvia::test
