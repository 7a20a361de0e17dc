// The settings record: calibration plus every tunable of the gestures, the filter and the aids.
//
// A plain value: each component keeps its own copy and a change replaces the record as a whole.
// Persisted as config.json (pretty-printed, sorted keys) in the product's settings folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace quorvia {

struct Config {
    // Calibration: the first eight fields. Raw values are in the touch screen's 0...4095 units.
    std::string displayName;  // fragment of the chosen display's name; empty chooses automatically
    bool swapXY = false;
    bool invertX = false;
    bool invertY = false;
    double rawMinX = 0;
    double rawMaxX = 4095;
    double rawMinY = 0;
    double rawMaxY = 4095;

    // Distances in display points, times in seconds.
    bool hideCursorWhileTouching = true;
    bool returnPointerAfterTouch = true;
    double pressDelaySeconds = 0.05;
    bool oneFingerScroll = true;
    double holdToDragSeconds = 0.2;
    bool longPressRightClick = false;
    double longPressSeconds = 0.6;
    double dragStartDistance = 10;
    double doubleTapRadius = 25;
    double twoFingerTapSeconds = 0.35;
    bool smoothing = true;
    double smoothingMinCutoff = 5;  // hertz
    double smoothingBeta = 0.03;
    double scrollSpeed = 1.3;
    bool momentum = true;
    double momentumDecaySeconds = 0.45;
    bool pinchZoom = true;
    double pinchSensitivity = 1.05;
    bool rotate = true;
    bool systemGestures = true;
    bool edgeSwipes = true;
    bool touchFeedback = false;
    bool autoKeyboard = true;
    bool palmRejection = true;

    // Field by field; numbers compare numerically, so a NaN never equals anything.
    bool operator==(const Config&) const = default;

    // This record with the eight calibration fields back at their defaults.
    Config withoutCalibration() const;
    // The default record with the eight calibration fields taken from this one.
    Config resetKeepingCalibration() const;

    // $XDG_CONFIG_HOME/<product name>/config.json; ~/.config when the variable is unset or relative.
    static std::filesystem::path url();

    // What the text of a settings file gives (below).
    struct Parsed;
    // Objects and arrays nested deeper than this make a file unreadable: a settings file is one
    // flat object, and a deeper document is refused while parsing, before it is ever built.
    static constexpr int maxNesting = 16;
    // The text's members merged over the defaults. Never throws.
    static Parsed parse(std::string_view text);

    // The record to run with: the file merged over the defaults, written back normalised when
    // save is true. A member of the wrong type takes its default alone; every other member,
    // above all the calibration, is kept. A file that is not a JSON object gives the defaults and
    // is not written. Before the first save over a file that was unreadable or held wrong values,
    // its original is kept beside it as config.json.bad. A file that exists but cannot be read
    // (permissions, not a regular file, too large) is never saved over while the program runs.
    static Config load(bool save = true);
    static Config load(bool save, const std::filesystem::path& file);

    // Writes the record atomically (temporary file, fsync, rename), through a symbolic link to
    // the file it names, and removes temporary files that a killed save left. Returns whether the
    // file was replaced; on any failure the old file stays whole and `failure` says why. Saving
    // never logs, except when a file changed by hand since this process last read or wrote it is
    // kept as config.json.bad before the save. A record holding NaN or infinity cannot be written
    // as JSON and is not saved.
    bool save() const;
    bool save(const std::filesystem::path& file) const;
    bool save(const std::filesystem::path& file, std::string& failure) const;

    // The JSON object with all 32 keys.
    nlohmann::json toJson() const;
    // A record from an object that holds all 32 keys with values of the right JSON type
    // (integers are accepted for number fields); nothing otherwise. Extra keys are ignored.
    static std::optional<Config> fromJson(const nlohmann::json& object);
    // The file's text: pretty-printed, keys sorted, ending with a line feed.
    std::string encoded() const;
};

struct Config::Parsed {
    enum class Status {
        ok,
        unreadable,     // not JSON, not an object, or nested too deep: the defaults
        invalidValues,  // some members had the wrong type: each took its default alone
    };
    Config config;
    Status status = Status::ok;
    std::vector<std::string> invalidKeys;  // in record order
};

}  // namespace quorvia
