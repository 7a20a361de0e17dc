#include "app/BackgroundAgent.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <string_view>
#include <system_error>
#include <utility>

#include "settings/Brand.h"
#include "settings/Files.h"
#include "settings/Log.h"

namespace quorvia {

namespace fs = std::filesystem;

namespace {

// A unit file is a few hundred bytes; anything far larger is not ours.
constexpr std::size_t maxUnitBytes = 64 * kibibyte;

// The executable's path as the command of an ExecStart= line, or none when systemd could not run
// it: systemd refuses an executable name holding a quote, a backslash or a control character (a
// line feed among them, which would also end the line early) and ignores a line that is not
// UTF-8. Every other character is written so that systemd reads back exactly the path:
// - '%' starts a specifier everywhere on the line, so it is doubled;
// - a space would end the word, so the path is quoted (it holds no quote to escape);
// - '$' would be expanded in the program's argv[0] (not in the path it runs), so the ':' prefix
//   turns expansion off.
std::optional<std::string> commandFor(const std::string& path) {
    if (path.empty() || path.front() != '/' || !isValidUtf8(path)) return std::nullopt;
    std::string command;
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '"' || c == '\'' || c == '\\') return std::nullopt;
        if (c == '%') command += '%';
        command += c;
    }
    if (path.find(' ') != std::string::npos) command = '"' + command + '"';
    if (path.find('$') != std::string::npos) command = ':' + command;
    return command;
}

// The path as a condition's argument: systemd expands specifiers there too, and takes the rest
// of the line, spaces included, as the path. Called only on a path that commandFor accepted.
std::string conditionPathFor(const std::string& path) {
    std::string escaped;
    for (const char c : path) {
        if (c == '%') escaped += '%';
        escaped += c;
    }
    return escaped;
}

// The unit file states for which `systemctl is-enabled` answers 0.
bool countsAsEnabled(const std::string& state) {
    return state == "enabled" || state == "enabled-runtime" || state == "static" || state == "alias" ||
           state == "indirect" || state == "generated";
}

// user@UID.service: the cgroup of a user's service manager, which holds that user's units.
bool isUserManager(std::string_view component) {
    constexpr std::string_view prefix = "user@";
    constexpr std::string_view suffix = ".service";
    if (component.size() <= prefix.size() + suffix.size() || !component.starts_with(prefix) ||
        !component.ends_with(suffix)) {
        return false;
    }
    const std::string_view uid = component.substr(prefix.size(), component.size() - prefix.size() - suffix.size());
    return std::all_of(uid.begin(), uid.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

// Whether a /proc/self/cgroup listing ("hierarchy:controllers:path" lines; one "0::/path" line
// on the unified hierarchy, one per hierarchy on the legacy one) places the process in the user
// unit `unit`: a path with a user manager's component and, further down, the unit's own, whatever
// slice lies between (app.slice, session.slice, none). systemd prefixes a unit's cgroup name
// with '_' where it could clash with a kernel file name.
bool inUserUnit(std::string_view groups, const std::string& unit) {
    while (!groups.empty()) {
        const std::size_t end = groups.find('\n');
        const std::string_view line = groups.substr(0, end);
        groups = end == std::string_view::npos ? std::string_view() : groups.substr(end + 1);
        const std::size_t first = line.find(':');
        const std::size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
        if (second == std::string_view::npos) continue;
        std::string_view path = line.substr(second + 1);
        bool underManager = false;
        while (!path.empty()) {
            const std::size_t slash = path.find('/');
            std::string_view component = path.substr(0, slash);
            path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
            if (underManager && component.starts_with('_')) component.remove_prefix(1);
            if (underManager && component == unit) return true;
            if (isUserManager(component)) underManager = true;
        }
    }
    return false;
}

std::optional<BackgroundAgent::FileIdentity> identify(const fs::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    return BackgroundAgent::FileIdentity{status.st_dev, status.st_ino, status.st_size, status.st_mtim.tv_sec,
                                         status.st_mtim.tv_nsec};
}

std::string failure(const fs::path& path, int error) {
    return path.string() + ": " + std::generic_category().message(error);
}

// Replaces the unit file so that the service manager never reads half of one: a temporary file
// in the same folder, flushed to disk, then renamed over it. The temporary name starts with a
// dot and does not end in ".service", so a reload in between never takes it for a unit.
// Returns why it failed, or nothing.
std::optional<std::string> writeUnit(const fs::path& file, const std::string& text) {
    const fs::path folder = file.parent_path();
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return folder.string() + ": " + error.message();
    std::string temporary = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return failure(folder, errno);
    // Unit files are readable by all, as systemctl edit and package managers leave them.
    bool ok = ::fchmod(fd, 0644) == 0 && writeAll(fd, text) && ::fsync(fd) == 0;
    int saved = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (ok && ::rename(temporary.c_str(), file.c_str()) != 0) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        return failure(file, saved);
    }
    return std::nullopt;
}

}  // namespace

BackgroundAgent::BackgroundAgent(CommandRunner& runner, ServiceManager& manager, Environment environment)
    : runner_(runner), manager_(manager), environment_(std::move(environment)) {}

const std::string& BackgroundAgent::label() { return Brand::id(); }

std::string BackgroundAgent::unitName() { return label() + ".service"; }

fs::path BackgroundAgent::unitPath() const { return environment_.unitFolder / unitName(); }

std::optional<std::string> BackgroundAgent::job() const {
    if (!environment_.jobTemplate) return std::nullopt;
    const std::optional<std::string> command = commandFor(environment_.executable.string());
    if (!command) return std::nullopt;
    const std::string& text = *environment_.jobTemplate;
    std::string unit;
    int commands = 0;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = std::string_view(text).substr(start, end - start);
        if (line.starts_with("ExecStart=")) {
            ++commands;
            unit += "ExecStart=" + *command;
        } else if (line.starts_with("ConditionFileIsExecutable=")) {
            unit += "ConditionFileIsExecutable=" + conditionPathFor(environment_.executable.string());
        } else {
            unit.append(text, start, end - start);
        }
        if (end < text.size()) unit += '\n';
        start = end + 1;
    }
    if (commands != 1) return std::nullopt;
    return unit;
}

bool BackgroundAgent::enabled() {
    const std::optional<std::string> wanted = job();
    if (!wanted) return false;
    // A unit written by a copy of the program at another path does not count.
    const FileContents installed = readRegularFile(unitPath(), maxUnitBytes);
    if (!installed || installed.bytes != *wanted) return false;
    // The manager reads the state from the unit files; for ours, in the folder that wins over the
    // others, it changes only with the file. So a yes holds while the file is the same one, and
    // the setup window's once-a-second check costs no message.
    const std::optional<FileIdentity> identity = identify(unitPath());
    if (identity && confirmed_ == identity) return true;
    const std::optional<std::string> state = manager_.unitFileState(unitName());
    const bool yes = state && countsAsEnabled(*state);
    confirmed_ = yes ? identity : std::nullopt;
    return yes;
}

void BackgroundAgent::registerAgent() {
    const std::optional<std::string> wanted = job();
    if (!wanted) {
        log("start-on-plug-in agent: bundled job missing");
        return;
    }
    if (environment_.buildTree) {
        if (!saidBuildTree_) {
            log("start-on-plug-in agent not registered: this program runs from its build tree; an installed "
                "copy registers itself");
        }
        saidBuildTree_ = true;
        return;
    }
    if (enabled()) return;
    // A copy that the agent started never rewrites or reloads the agent, even an outdated one.
    if (launchedByAgent() && readRegularFile(unitPath(), maxUnitBytes)) return;
    if (const std::optional<std::string> why = writeUnit(unitPath(), *wanted)) {
        log("could not write start-on-plug-in agent: " + *why);
        return;
    }
    // The reload makes the manager read the new file. Enabling a unit without an [Install]
    // section changes nothing and succeeds; it keeps a template that gains one working.
    int status = systemctl({"daemon-reload"});
    if (status == 0) status = systemctl({"enable", unitName()});
    if (status != 0) {
        log("could not load start-on-plug-in agent (systemctl " + std::to_string(status) + ")");
    } else {
        log("start-on-plug-in agent installed");
    }
}

void BackgroundAgent::unregisterAgent() {
    systemctl({"disable", unitName()});
    std::error_code ignored;
    fs::remove(unitPath(), ignored);
    systemctl({"daemon-reload"});
    // The package's unit would still start the driver on the next plug-in: masking puts a link to
    // nothing where the user's own unit was, and the next install writes over it.
    if (environment_.systemUnit) systemctl({"mask", unitName()});
    log("start-on-plug-in agent removed");
}

bool BackgroundAgent::launchedByAgent() { return inUserUnit(environment_.controlGroups, unitName()); }

int BackgroundAgent::systemctl(const std::vector<std::string>& arguments) const {
    std::vector<std::string> withUser{"--user"};
    withUser.insert(withUser.end(), arguments.begin(), arguments.end());
    return runner_.run("systemctl", withUser);
}

}  // namespace quorvia
