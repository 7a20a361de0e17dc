// quorvia-install-rules: run as root through pkexec by the setup window's "Install Access Rule".
// Copies the touch screen rules shipped with the program into /etc/udev/rules.d, then has udev
// reload its rules and apply them to the touch screens already plugged in, so access is granted
// without replugging. Takes no arguments and reads no environment: every path is fixed at build
// time, because whoever runs it gets root's hands on these files.
//
// Exit status: 0 installed and applied; 1 not installed; 2 bad usage; 3 installed, but udev did
// not take it up now (it applies when the touch screen is plugged in again, or at the next start).
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* shippedRules = QUORVIA_SHIPPED_RULES;
constexpr const char* target = QUORVIA_RULES_TARGET;
constexpr std::size_t maxRulesBytes = 1 << 20;

constexpr int installed = 0;
constexpr int notInstalled = 1;
constexpr int badUsage = 2;
constexpr int installedNotApplied = 3;

void say(const std::string& text) { std::fprintf(stderr, "quorvia-install-rules: %s\n", text.c_str()); }

// Why a step failed; the error is taken where it happened, before another call can change errno.
struct Failure {
    std::string what;
    std::string why;
};

std::string errorText(int error) { return std::strerror(error); }

// The shipped file, read without following a link that someone slipped in its place. A FIFO or a
// device there must neither hold the open nor be read: non-blocking open, regular files only.
bool readRules(std::string& text, Failure& failure) {
    failure.what = std::string("cannot read ") + shippedRules;
    const int in = ::open(shippedRules, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (in < 0) {
        failure.why = errorText(errno);
        return false;
    }
    struct stat info {};
    if (::fstat(in, &info) != 0) {
        failure.why = errorText(errno);
        ::close(in);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        failure.why = "not a regular file";
        ::close(in);
        return false;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            failure.why = errorText(errno);
            ::close(in);
            return false;
        }
        if (got == 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
        if (text.size() > maxRulesBytes) {
            failure.why = "larger than 1 MiB";
            ::close(in);
            return false;
        }
    }
    ::close(in);
    if (text.empty()) {
        failure.why = "the file is empty";
        return false;
    }
    return true;
}

// Written beside the target and renamed over it, so udev never reads half a file.
bool writeRules(const std::string& text, Failure& failure) {
    failure.what = std::string("cannot write ") + target;
    const std::string temporary = std::string(target) + ".new";
    ::unlink(temporary.c_str());
    const int out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (out < 0) {
        failure.why = errorText(errno);
        return false;
    }
    std::size_t written = 0;
    int error = 0;
    while (written < text.size() && error == 0) {
        const ssize_t put = ::write(out, text.data() + written, text.size() - written);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) error = errno;
        if (put == 0) error = EIO;
        if (put > 0) written += static_cast<std::size_t>(put);
    }
    if (error == 0 && ::fchmod(out, 0644) != 0) error = errno;
    if (error == 0 && ::fsync(out) != 0) error = errno;
    ::close(out);
    if (error == 0 && ::rename(temporary.c_str(), target) != 0) error = errno;
    if (error != 0) {
        failure.why = errorText(error);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

// Runs udevadm with the arguments and an empty environment; "" when it succeeded, else why not.
std::string udevadm(std::vector<std::string> arguments) {
#ifdef QUORVIA_UDEVADM
    const char* program = QUORVIA_UDEVADM;
#else
    const char* program = ::access("/usr/bin/udevadm", X_OK) == 0 ? "/usr/bin/udevadm" : "/bin/udevadm";
#endif
    arguments.insert(arguments.begin(), program);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    char* environment[] = {nullptr};
    pid_t child = 0;
    if (const int error = ::posix_spawn(&child, program, nullptr, nullptr, argv.data(), environment); error != 0) {
        return "cannot run " + std::string(program) + ": " + errorText(error);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return "cannot wait for " + std::string(program) + ": " + errorText(errno);
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
    if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
    return "ended by signal " + std::to_string(WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

}  // namespace

int main(int argc, char**) {
    if (argc != 1) {
        std::fprintf(stderr, "quorvia-install-rules takes no arguments\n");
        return badUsage;
    }
    ::umask(022);
    std::string rules;
    Failure failure;
    if (!readRules(rules, failure) || !writeRules(rules, failure)) {
        say(failure.what + ": " + failure.why);
        return notInstalled;
    }
    // The file is in place from here on: a failure below leaves it installed, and says so.
    if (const std::string why = udevadm({"control", "--reload"}); !why.empty()) {
        say(std::string("installed ") + target + ", but udevadm control --reload failed (" + why +
            "); the rule applies when the touch screen is plugged in again");
        return installedNotApplied;
    }
    // Rules apply to devices as udev sees their next event; a change event gives each touch
    // screen's node its access now.
    for (const char* subsystem : {"hidraw", "input"}) {
        const std::string match = std::string("--subsystem-match=") + subsystem;
        if (const std::string why = udevadm({"trigger", "--action=change", match}); !why.empty()) {
            say(std::string("installed ") + target + ", but udevadm trigger " + match + " failed (" + why +
                "); the rule applies when the touch screen is plugged in again");
            return installedNotApplied;
        }
    }
    return installed;
}
