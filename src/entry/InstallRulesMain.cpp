// quorvia-install-rules: run as root through pkexec by the setup window's "Install Access Rule".
// Copies the touch screen rules shipped with the program into /etc/udev/rules.d, then has udev
// reload its rules and apply them to the touch screens already plugged in, so access is granted
// without replugging. Takes no arguments and reads no environment: every path is fixed at build
// time, because whoever runs it gets root's hands on these files.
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

int fail(const std::string& what) {
    std::fprintf(stderr, "quorvia-install-rules: %s: %s\n", what.c_str(), std::strerror(errno));
    return 1;
}

// The shipped file, read without following a link that someone slipped in its place.
bool readRules(std::string& text) {
    const int in = ::open(shippedRules, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) return false;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(in, buffer, sizeof buffer)) > 0 && text.size() <= maxRulesBytes) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(in);
    return got == 0 && !text.empty() && text.size() <= maxRulesBytes;
}

// Written beside the target and renamed over it, so udev never reads half a file.
bool writeRules(const std::string& text) {
    const std::string temporary = std::string(target) + ".new";
    ::unlink(temporary.c_str());
    const int out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (out < 0) return false;
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t put = ::write(out, text.data() + written, text.size() - written);
        if (put <= 0) break;
        written += static_cast<std::size_t>(put);
    }
    const bool whole = written == text.size() && ::fchmod(out, 0644) == 0 && ::fsync(out) == 0;
    ::close(out);
    if (!whole || ::rename(temporary.c_str(), target) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

int udevadm(std::vector<std::string> arguments) {
    const char* program = ::access("/usr/bin/udevadm", X_OK) == 0 ? "/usr/bin/udevadm" : "/bin/udevadm";
    arguments.insert(arguments.begin(), program);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    char* environment[] = {nullptr};
    pid_t child = 0;
    if (::posix_spawn(&child, program, nullptr, nullptr, argv.data(), environment) != 0) return -1;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int main(int argc, char**) {
    if (argc != 1) {
        std::fprintf(stderr, "quorvia-install-rules takes no arguments\n");
        return 2;
    }
    ::umask(022);
    std::string rules;
    if (!readRules(rules)) return fail(std::string("cannot read ") + shippedRules);
    if (!writeRules(rules)) return fail(std::string("cannot write ") + target);
    if (udevadm({"control", "--reload"}) != 0) return fail("udevadm control --reload failed");
    // Rules apply to devices as udev sees their next event; a change event gives each touch
    // screen's node its access now.
    udevadm({"trigger", "--action=change", "--subsystem-match=hidraw"});
    udevadm({"trigger", "--action=change", "--subsystem-match=input"});
    return 0;
}
