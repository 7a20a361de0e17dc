// The one logging function: "<ISO 8601 UTC time> <message>\n" to standard error and the log file.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <string_view>

namespace quorvia {

// True at start; the command-line tools switch it off so their log goes to standard error only.
extern std::atomic<bool> logToFile;

void log(std::string_view message);

// $XDG_STATE_HOME/<name>/<name>.log, defaulting to ~/.local/state; computed once.
const std::string& logPath();

// Sees every message (without time stamp) before it is written; tests use it to read the log.
// Pass an empty function to remove it.
using LogObserver = std::function<void(std::string_view message)>;
void setLogObserver(LogObserver observer);

// The time-stamp format of a log line for a given Unix time, e.g. 2026-12-16T03:36:11Z.
std::string iso8601(long long unixSeconds);

}  // namespace quorvia
