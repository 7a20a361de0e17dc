/*
 * Hands each message to the observer, if one is set, then writes it with a UTC time stamp to
 * standard error and, while logToFile is set, to the log file. The file is opened and closed for
 * each message, so no descriptor is kept between calls. If it cannot be opened, only the file copy
 * is lost.
 */
#include "settings/Log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "settings/Brand.h"
#include "settings/Files.h"

namespace quorvia {

std::atomic<bool> logToFile{true};

namespace {

LogObserver& observer() {
    static LogObserver instance;
    return instance;
}

// A relative or empty XDG_STATE_HOME is ignored; with HOME unset too, the result is /.local/state.
std::string stateHome() {
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg != nullptr && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.local/state";
}

}  // namespace

std::string iso8601(long long unixSeconds) {
    std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

const std::string& logPath() {
    static const std::string path = stateHome() + "/" + Brand::name() + "/" + Brand::name() + ".log";
    return path;
}

void setLogObserver(LogObserver o) { observer() = std::move(o); }

void log(std::string_view message) {
    if (observer()) observer()(message);
    // Not time(): glibc serves it from a coarse clock that can lag the real second by a tick.
    timespec wall{};
    clock_gettime(CLOCK_REALTIME, &wall);
    std::string line = iso8601(static_cast<long long>(wall.tv_sec));
    line += ' ';
    line += message;
    line += '\n';
    writeAll(STDERR_FILENO, line);
    if (!logToFile.load()) return;
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(logPath()).parent_path(), ignored);
    // O_APPEND puts each write at the file's current end, even while another process logs to it.
    int fd = ::open(logPath().c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    writeAll(fd, line);
    ::close(fd);
}

}  // namespace quorvia
