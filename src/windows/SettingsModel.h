// The settings window's model: the one settings record that the window shows and edits, and the
// window's content as data (sections, toggles and sliders, each bound to one field of the record),
// so the view only lays out what this describes.
//
// Every edit builds a complete new record; a record that differs from the current one becomes
// current and goes to onChange, which the application uses to take it into use and save it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "settings/Config.h"
#include "windows/Observers.h"

namespace quorvia {

class SettingsModel {
public:
    // A labelled switch bound to a Boolean field.
    struct Toggle {
        std::string_view title;
        bool Config::*field;
    };
    // A labelled continuous slider bound to a number field, with its value text at the right.
    struct Slider {
        std::string_view title;
        double Config::*field;
        double minimum;
        double maximum;
        int decimals;           // digits after the point in the value text
        std::string_view unit;  // appended to the number, e.g. " s", " pt", "×"
    };
    using Control = std::variant<Toggle, Slider>;
    struct Section {
        std::string_view header;
        std::vector<Control> controls;
    };

    // Width and height of the window's content, in points.
    static constexpr int width = 520;
    static constexpr int height = 720;
    // The slider's width and the value text's box, in points.
    static constexpr int sliderWidth = 180;
    static constexpr int valueWidth = 58;

    explicit SettingsModel(Config config = {});

    const Config& config() const { return config_; }
    // Takes the record when it differs from the current one: the views update and onChange runs.
    void setConfig(const Config& config);

    void setToggle(const Toggle& toggle, bool on);
    void setSlider(const Slider& slider, double value);
    // "Reset to Defaults": every setting back to its default, the display and calibration kept.
    void resetToDefaults();

    std::function<void(const Config&)> onChange;

    // A switch whose setting this desktop cannot carry out: shown off and greyed, with the
    // reason under it. The record keeps its value, for a desktop that can.
    void setUnavailable(bool Config::*field, std::string reason);
    std::optional<std::string> unavailable(bool Config::*field) const;

    // For the views: called after every change of the record.
    [[nodiscard]] Subscription observe(std::function<void()> observer) { return observers_.add(std::move(observer)); }

    // The sections with controls, in window order; the buttons of "Touch screen" follow them.
    static const std::vector<Section>& sections();
    static constexpr std::string_view buttonsHeader = "Touch screen";

    // The slider's value text for a value: fixed decimals with a point whatever the locale, and
    // the value shown as it is even outside the slider's range.
    static std::string valueText(const Slider& slider, double value);
    // The line under the buttons: name, version and what the program is.
    static std::string versionLine();

private:
    Config config_;
    Observers observers_;
    // Members have no order, so a list.
    std::vector<std::pair<bool Config::*, std::string>> unavailable_;
};

}  // namespace quorvia
