/*
 * Keeps one current Config and describes the controls that edit it as a static table. A control
 * from sections() can be passed to setToggle or setSlider, where its member pointer picks the
 * field to change in a copy of the record. Both setters and the reset end in setConfig, which
 * replaces the record and calls onChange. Reasons for unavailable switches are kept apart from the
 * record, so setting one notifies the observers but not onChange.
 */
#include "windows/SettingsModel.h"

#include <charconv>
#include <cstdlib>

#include "settings/Brand.h"

namespace quorvia {

SettingsModel::SettingsModel(Config config) : config_(std::move(config)) {}

// Stopping at an equal record keeps a view that writes back the value it was just shown from
// starting another round. The new record is in place before the observers run, so they can read it
// through config(); onChange comes last.
void SettingsModel::setConfig(const Config& config) {
    if (config == config_) return;
    config_ = config;
    observers_.notify();
    if (onChange) onChange(config_);
}

void SettingsModel::setToggle(const Toggle& toggle, bool on) {
    Config next = config_;
    next.*toggle.field = on;
    setConfig(next);
}

// The value is stored as given: the slider's minimum and maximum are not applied here.
void SettingsModel::setSlider(const Slider& slider, double value) {
    Config next = config_;
    next.*slider.field = value;
    setConfig(next);
}

void SettingsModel::resetToDefaults() { setConfig(config_.resetKeepingCalibration()); }

// Each field has one entry, so a second reason replaces the first. An empty reason still marks the
// field, since unavailable() goes by the entry and not its text.
void SettingsModel::setUnavailable(bool Config::*field, std::string reason) {
    for (auto& [known, why] : unavailable_) {
        if (known == field) {
            why = std::move(reason);
            observers_.notify();
            return;
        }
    }
    unavailable_.emplace_back(field, std::move(reason));
    observers_.notify();
}

std::optional<std::string> SettingsModel::unavailable(bool Config::*field) const {
    for (const auto& [known, why] : unavailable_) {
        if (known == field) return why;
    }
    return std::nullopt;
}

const std::vector<SettingsModel::Section>& SettingsModel::sections() {
    // A slider's three numbers are its minimum, maximum and decimals.
    static const std::vector<Section> table{
        {"Pointer",
         {Toggle{"Hide the pointer while touching", &Config::hideCursorWhileTouching},
          Toggle{"Put the pointer back where the mouse left it", &Config::returnPointerAfterTouch}}},
        {"Touch",
         {Toggle{"One-finger swipe scrolls pages and lists", &Config::oneFingerScroll},
          Slider{"Hold before selecting/dragging", &Config::holdToDragSeconds, 0.2, 1.0, 2, " s"},
          Slider{"Double-tap distance", &Config::doubleTapRadius, 15, 80, 0, " pt"},
          Toggle{"Hold for right click (taps click on lift)", &Config::longPressRightClick}}},
        {"Scrolling",
         {Slider{"Scroll speed", &Config::scrollSpeed, 0.3, 3.0, 1, "\xC3\x97"},
          Toggle{"Keep gliding after a flick", &Config::momentum},
          Slider{"Glide length", &Config::momentumDecaySeconds, 0.1, 1.0, 2, " s"}}},
        {"Gestures",
         {Toggle{"Pinch to zoom", &Config::pinchZoom},
          Slider{"Zoom sensitivity", &Config::pinchSensitivity, 0.3, 3.0, 1, "\xC3\x97"},
          Toggle{"Twist to rotate", &Config::rotate},
          Toggle{"3- and 4-finger gestures (workspaces, overview, apps)", &Config::systemGestures},
          Toggle{"Swipe in from the edge for back/forward", &Config::edgeSwipes}}},
        {"Smoothing",
         {Toggle{"Smooth out finger jitter", &Config::smoothing},
          Slider{"Steadiness (lower = steadier)", &Config::smoothingMinCutoff, 0.5, 10, 1, ""}}},
        {"Extras",
         {Toggle{"Show circles under fingers", &Config::touchFeedback},
          Toggle{"On-screen keyboard for text fields", &Config::autoKeyboard},
          Toggle{"Ignore palms and resting fingers", &Config::palmRejection}}},
    };
    return table;
}

std::string SettingsModel::valueText(const Slider& slider, double value) {
    // to_chars ignores the locale, which a desktop application sets from the user's.
    char digits[64];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed,
                                            slider.decimals);
    // Fixed notation writes out every digit, so a value such as 1e70 does not fit in the 64
    // characters and shows as "?". With 2 decimals and the unit " s", 0.5 gives "0.50 s".
    std::string text = error == std::errc{} ? std::string(digits, end) : std::string("?");
    if (text.starts_with('-') && std::strtod(text.c_str(), nullptr) == 0) text.erase(0, 1);  // no "-0.0"
    return text + std::string(slider.unit);
}

std::string SettingsModel::versionLine() {
    return Brand::name() + " " + Brand::version() + " \xC2\xB7 touch screen driver for Linux";
}

}  // namespace quorvia
