#include "settings/Config.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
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

// Replaces file with bytes so that a reader sees either the old or the new contents, never a mix,
// also across a crash: the new bytes reach the disk before the rename makes them the file.
bool writeAtomically(const std::filesystem::path& file, const std::string& bytes) {
    std::string tempPath = (file.parent_path() / (file.filename().string() + ".XXXXXX")).string();
    int fd = ::mkostemp(tempPath.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = ::rename(tempPath.c_str(), file.c_str()) == 0;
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

Config Config::load(bool save, const std::filesystem::path& file) {
    json merged = Config{}.toJson();
    if (std::optional<std::string> bytes = readWholeFile(file)) {
        json parsed = json::parse(*bytes, nullptr, /*allow_exceptions=*/false);
        if (parsed.is_discarded() || !parsed.is_object()) {
            log("config.json unreadable; using defaults");
            return Config{};
        }
        // The file's members replace the defaults; unknown keys ride along and are ignored.
        for (auto& [key, value] : parsed.items()) merged[key] = value;
    }
    Config result;
    if (std::optional<Config> decoded = fromJson(merged)) {
        result = *decoded;
    } else {
        log("config.json has invalid values; using defaults");
    }
    if (save) result.save(file);
    return result;
}

bool Config::save() const { return save(url()); }

bool Config::save(const std::filesystem::path& file) const {
    // JSON has no NaN or infinity; writing them as null would make the whole file invalid on the
    // next load, so such a record is not saved and the last good file stays.
    bool writable = true;
    Config copy = *this;
    forEachField(copy, [&](const char*, const auto& field) { writable = writable && finite(field); });
    if (!writable) return false;

    std::error_code ignored;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ignored);
    std::string bytes;
    try {
        bytes = encoded();
    } catch (const std::exception&) {
        return false;  // a displayName that is not UTF-8 cannot be written as JSON
    }
    return writeAtomically(file, bytes);
}

}  // namespace quorvia
