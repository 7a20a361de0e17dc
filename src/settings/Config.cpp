#include "settings/Config.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <map>
#include <system_error>

#include <nlohmann/json.hpp>

#include "settings/Brand.h"
#include "settings/Files.h"
#include "settings/Log.h"

namespace quorvia {

namespace {

using nlohmann::json;

// Each field once, in record order, with its key; the JSON coding is generated from this list.
template <typename Visitor>
void forEachField(Config& c, Visitor&& v) {
    v("displayName", c.displayName);
    v("swapXY", c.swapXY);
    v("invertX", c.invertX);
    v("invertY", c.invertY);
    v("rawMinX", c.rawMinX);
    v("rawMaxX", c.rawMaxX);
    v("rawMinY", c.rawMinY);
    v("rawMaxY", c.rawMaxY);
    v("hideCursorWhileTouching", c.hideCursorWhileTouching);
    v("returnPointerAfterTouch", c.returnPointerAfterTouch);
    v("pressDelaySeconds", c.pressDelaySeconds);
    v("oneFingerScroll", c.oneFingerScroll);
    v("holdToDragSeconds", c.holdToDragSeconds);
    v("longPressRightClick", c.longPressRightClick);
    v("longPressSeconds", c.longPressSeconds);
    v("dragStartDistance", c.dragStartDistance);
    v("doubleTapRadius", c.doubleTapRadius);
    v("twoFingerTapSeconds", c.twoFingerTapSeconds);
    v("smoothing", c.smoothing);
    v("smoothingMinCutoff", c.smoothingMinCutoff);
    v("smoothingBeta", c.smoothingBeta);
    v("scrollSpeed", c.scrollSpeed);
    v("momentum", c.momentum);
    v("momentumDecaySeconds", c.momentumDecaySeconds);
    v("pinchZoom", c.pinchZoom);
    v("pinchSensitivity", c.pinchSensitivity);
    v("rotate", c.rotate);
    v("systemGestures", c.systemGestures);
    v("edgeSwipes", c.edgeSwipes);
    v("touchFeedback", c.touchFeedback);
    v("autoKeyboard", c.autoKeyboard);
    v("palmRejection", c.palmRejection);
}

// Reads one member into a field when it has the field's JSON type; false otherwise.
bool read(const json& value, std::string& field) {
    if (!value.is_string()) return false;
    field = value.get<std::string>();
    return true;
}
bool read(const json& value, bool& field) {
    if (!value.is_boolean()) return false;
    field = value.get<bool>();
    return true;
}
bool read(const json& value, double& field) {
    if (!value.is_number()) return false;  // integers, unsigned and floating alike
    field = value.get<double>();
    return true;
}

bool finite(const std::string&) { return true; }
bool finite(bool) { return true; }
bool finite(double d) { return std::isfinite(d); }

std::string homeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) return pw->pw_dir;
    return "";
}

// A settings file is a few hundred bytes; anything past this is not one.
constexpr std::size_t maxFileBytes = mebibyte;

// What this process knows about a settings file, which later saves must respect. Kept for the life
// of the process, by the path the caller names.
struct FileState {
    bool neverSave = false;            // exists but could not be read: never replace it
    std::optional<std::string> keep;   // the original to keep as .bad before the first save
    // The file as this process last read or wrote it, so that a save can tell a hand edit made
    // meanwhile from its own last write. Nothing until a load or save; "missing" is known too.
    enum class Seen { nothing, missing, contents } seen = Seen::nothing;
    std::string seenBytes;

    void saw(const FileContents& contents) {
        seen = contents.error == ReadError::missing ? Seen::missing : Seen::contents;
        seenBytes = contents.bytes;
    }
};

std::map<std::string, FileState>& fileStates() {
    static std::map<std::string, FileState> states;
    return states;
}

// The file a symbolic link finally names, so that a save replaces the target and keeps the link.
// A loop of links gives up after the kernel's own limit and writes at the last name seen.
std::filesystem::path throughLinks(std::filesystem::path file) {
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code error;
        if (!std::filesystem::is_symlink(file, error)) break;
        std::filesystem::path target = std::filesystem::read_symlink(file, error);
        if (error) break;
        file = target.is_absolute() ? target : file.parent_path() / target;
    }
    return file;
}

// The temporary names a save uses: the file's name, a dot and mkstemp's six characters.
bool isTemporaryOf(const std::string& name, const std::string& base) {
    if (name.size() != base.size() + 7 || name.compare(0, base.size(), base) != 0 || name[base.size()] != '.') {
        return false;
    }
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(base.size() + 1), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// A save killed between creating its temporary file and the rename leaves the temporary file
// behind, of the file itself or of its .bad copy; the next save takes it away. Only regular files
// of exactly that name form go.
void removeLeftoverTemporaries(const std::filesystem::path& file) {
    const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
    const std::string base = file.filename().string();
    const std::string bad = base + ".bad";
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::error_code ignored;
        if ((isTemporaryOf(name, base) || isTemporaryOf(name, bad)) && it->is_regular_file(ignored) &&
            !it->is_symlink(ignored)) {
            std::filesystem::remove(it->path(), ignored);
        }
    }
}

// What errno says, starting in lower case as log lines do.
std::string reason(int error) {
    std::string text = std::generic_category().message(error);
    if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

// Replaces file with bytes so that a reader sees either the old or the new contents, never a mix,
// also across a crash: the new bytes reach the disk before the rename makes them the file.
bool writeAtomically(const std::filesystem::path& file, const std::string& bytes, std::string& failure) {
    std::string tempPath = (file.parent_path() / (file.filename().string() + ".XXXXXX")).string();
    int fd = ::mkostemp(tempPath.data(), O_CLOEXEC);
    if (fd < 0) {
        failure = reason(errno);
        return false;
    }
    bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    if (!ok) failure = reason(errno);
    if (::close(fd) != 0 && ok) {
        failure = reason(errno);
        ok = false;
    }
    if (ok && ::rename(tempPath.c_str(), file.c_str()) != 0) {
        failure = reason(errno);
        ok = false;
    }
    if (!ok) {
        ::unlink(tempPath.c_str());
        return false;
    }
    // Make the rename itself durable; the file is already replaced, so a failure here changes nothing.
    std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
    if (int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

// Parses JSON, refusing a document nested deeper than maxNesting while parsing: the callback
// discards the deep value before it is built, so no recursive copy or destruction ever sees it.
json parseShallow(std::string_view text, bool& tooDeep) {
    tooDeep = false;
    json::parser_callback_t limit = [&tooDeep](int depth, json::parse_event_t event, json&) {
        if ((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) &&
            depth >= Config::maxNesting) {
            tooDeep = true;
            return false;
        }
        return !tooDeep;
    };
    return json::parse(text, limit, /*allow_exceptions=*/false);
}

}  // namespace

Config Config::withoutCalibration() const {
    Config c = *this;
    const Config defaults;
    c.displayName = defaults.displayName;
    c.swapXY = defaults.swapXY;
    c.invertX = defaults.invertX;
    c.invertY = defaults.invertY;
    c.rawMinX = defaults.rawMinX;
    c.rawMaxX = defaults.rawMaxX;
    c.rawMinY = defaults.rawMinY;
    c.rawMaxY = defaults.rawMaxY;
    return c;
}

Config Config::resetKeepingCalibration() const {
    Config c;
    c.displayName = displayName;
    c.swapXY = swapXY;
    c.invertX = invertX;
    c.invertY = invertY;
    c.rawMinX = rawMinX;
    c.rawMaxX = rawMaxX;
    c.rawMinY = rawMinY;
    c.rawMaxY = rawMaxY;
    return c;
}

std::filesystem::path Config::url() {
    // A relative XDG_CONFIG_HOME is invalid and ignored.
    std::filesystem::path base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
        base = xdg;
    } else {
        base = std::filesystem::path(homeFolder()) / ".config";
    }
    return base / Brand::name() / "config.json";
}

json Config::toJson() const {
    json object = json::object();
    Config copy = *this;
    forEachField(copy, [&](const char* key, const auto& field) { object[key] = field; });
    return object;
}

std::optional<Config> Config::fromJson(const json& object) {
    if (!object.is_object()) return std::nullopt;
    Config c;
    bool ok = true;
    forEachField(c, [&](const char* key, auto& field) {
        auto member = object.find(key);
        if (member == object.end() || !read(*member, field)) ok = false;
    });
    if (!ok) return std::nullopt;
    return c;
}

std::string Config::encoded() const { return toJson().dump(2) + "\n"; }

Config Config::load(bool save) { return load(save, url()); }

Config::Parsed Config::parse(std::string_view text) {
    Parsed result;
    bool tooDeep = false;
    json parsed = parseShallow(text, tooDeep);
    if (tooDeep || parsed.is_discarded() || !parsed.is_object()) {
        result.status = Parsed::Status::unreadable;
        return result;
    }
    // Member by member, so that one mistyped value costs only itself; unknown keys are ignored.
    forEachField(result.config, [&](const char* key, auto& field) {
        auto member = parsed.find(key);
        // read() leaves the default in place when the member has the wrong type.
        if (member != parsed.end() && !read(*member, field)) result.invalidKeys.emplace_back(key);
    });
    if (!result.invalidKeys.empty()) result.status = Parsed::Status::invalidValues;
    return result;
}

Config Config::load(bool save, const std::filesystem::path& file) {
    FileState& state = fileStates()[file.string()];
    const FileContents contents = readRegularFile(file, maxFileBytes);
    if (contents.error != ReadError::none && contents.error != ReadError::missing) {
        // Saving over a file we could not read would lose whatever it holds.
        if (!state.neverSave) {
            state.neverSave = true;
            log("config.json cannot be read (" + std::string(reasonText(contents.error)) +
                "); using defaults and not saving settings");
        }
        return Config{};
    }
    state.saw(contents);
    if (contents.error == ReadError::missing) {
        Config result;
        if (save) result.save(file);
        return result;
    }

    const Parsed parsed = parse(contents.bytes);
    switch (parsed.status) {
        case Parsed::Status::ok:
            break;
        case Parsed::Status::unreadable:
            log("config.json unreadable; using defaults");
            // Not written now; if the user changes a setting later, the file is kept as .bad first.
            state.keep = contents.bytes;
            return Config{};
        case Parsed::Status::invalidValues: {
            std::string keys;
            for (const std::string& key : parsed.invalidKeys) keys += (keys.empty() ? "" : ", ") + key;
            log("config.json has invalid values; using defaults for " + keys);
            state.keep = contents.bytes;
            break;
        }
    }
    if (save) parsed.config.save(file);
    return parsed.config;
}

bool Config::save() const { return save(url()); }

bool Config::save(const std::filesystem::path& file) const {
    std::string ignored;
    return save(file, ignored);
}

bool Config::save(const std::filesystem::path& file, std::string& failure) const {
    // JSON has no NaN or infinity; writing them as null would make the whole file invalid on the
    // next load, so such a record is not saved and the last good file stays.
    bool writable = true;
    Config copy = *this;
    forEachField(copy, [&](const char*, const auto& field) { writable = writable && finite(field); });
    if (!writable) {
        failure = "a setting is not a finite number";
        return false;
    }

    FileState& state = fileStates()[file.string()];
    if (state.neverSave) {
        failure = "config.json could not be read when the program started";
        return false;
    }

    std::string bytes;
    try {
        bytes = encoded();
    } catch (const std::exception&) {
        failure = "the display name is not UTF-8";  // the only string: JSON holds UTF-8 alone
        return false;
    }
    const std::filesystem::path target = throughLinks(file);
    std::error_code ignored;
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ignored);
    removeLeftoverTemporaries(target);

    // The file as it is now: a hand edit made since we last read or wrote it is not ours to drop.
    const FileContents now = readRegularFile(target, maxFileBytes);
    if (now.error != ReadError::none && now.error != ReadError::missing) {
        failure = "config.json cannot be read: " + std::string(reasonText(now.error));
        return false;
    }
    std::filesystem::path bad = target;
    bad += ".bad";
    const bool changedOnDisk = state.seen != FileState::Seen::nothing && now.error == ReadError::none &&
                               (state.seen == FileState::Seen::missing || now.bytes != state.seenBytes) &&
                               now.bytes != bytes;
    if (changedOnDisk) {
        if (!writeAtomically(bad, now.bytes, failure)) {
            failure = "cannot keep the changed config.json as config.json.bad: " + failure;
            return false;
        }
        // Supersedes an older original: the newest hand edit is the one the user cares about.
        state.keep.reset();
        log("config.json was changed by hand while running; kept it as config.json.bad before saving");
    } else if (state.keep) {
        // The user's own file goes aside whole before anything replaces it.
        if (!writeAtomically(bad, *state.keep, failure)) {
            failure = "cannot keep the original as config.json.bad: " + failure;
            return false;
        }
        state.keep.reset();
    }
    if (!writeAtomically(target, bytes, failure)) return false;
    state.seen = FileState::Seen::contents;
    state.seenBytes = std::move(bytes);
    return true;
}

}  // namespace quorvia
