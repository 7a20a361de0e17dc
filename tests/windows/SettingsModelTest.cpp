// The settings window's model: each control edits one field of a new record, "Reset to Defaults"
// keeps the calibration, an equal record calls nothing, and the value texts ignore the locale.
#include "windows/SettingsModel.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <clocale>
#include <set>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace quorvia {
namespace {

// Looks through the controls of all sections; get_if gives null for a toggle, which is passed
// over. An unknown title throws, so a renamed slider fails the test that names it.
const SettingsModel::Slider& sliderTitled(std::string_view title) {
    for (const auto& section : SettingsModel::sections()) {
        for (const auto& control : section.controls) {
            const auto* slider = std::get_if<SettingsModel::Slider>(&control);
            if (slider != nullptr && slider->title == title) return *slider;
        }
    }
    throw std::logic_error("no slider " + std::string(title));
}

// Sets just the fields that a reset must keep, each to a value unlike its default, and leaves the
// rest at their defaults. The reset test relies on this when it compares whole records.
Config calibrated() {
    Config config;
    config.displayName = "HDMI-1";
    config.swapXY = true;
    config.invertX = true;
    config.invertY = true;
    config.rawMinX = 120;
    config.rawMaxX = 3980;
    config.rawMinY = 95;
    config.rawMaxY = 4010;
    return config;
}

TEST(SettingsModelTest, MovingASliderHandsOnARecordThatDiffersInThatFieldOnly) {
    Config start;
    start.scrollSpeed = 1.3;
    SettingsModel model(start);
    std::vector<Config> changes;
    model.onChange = [&](const Config& config) { changes.push_back(config); };
    int viewUpdates = 0;
    // The subscription has to stay in a variable, because destroying it ends the observation.
    const Subscription view = model.observe([&] { ++viewUpdates; });

    const auto& speed = sliderTitled("Scroll speed");
    model.setSlider(speed, 2.0);

    ASSERT_EQ(changes.size(), 1u);
    // A copy of the start with one field changed: comparing whole records also catches a change to
    // some other field.
    Config expected = start;
    expected.scrollSpeed = 2.0;
    EXPECT_EQ(changes[0], expected);
    EXPECT_EQ(model.config(), expected);
    EXPECT_EQ(viewUpdates, 1);
    // The two bytes after the number are the multiplication sign in UTF-8.
    EXPECT_EQ(SettingsModel::valueText(speed, model.config().scrollSpeed), "2.0\xC3\x97");
}

TEST(SettingsModelTest, EveryControlIsBoundToItsOwnFieldAndTheFileOnlyFieldsHaveNone) {
    // Flipping each control must change exactly one field, and no two controls share one.
    std::set<std::string> keys;
    int controls = 0;
    for (const auto& section : SettingsModel::sections()) {
        for (const auto& control : section.controls) {
            // A new model for each control, so that the differences found below come from this
            // control alone.
            SettingsModel model;
            std::visit(
                [&](const auto& c) {
                    if constexpr (std::is_same_v<std::decay_t<decltype(c)>, SettingsModel::Toggle>) {
                        // Reads the default through the toggle's pointer to member and negates it,
                        // so the new value is sure to differ.
                        model.setToggle(c, !(Config{}.*c.field));
                    } else {
                        // A value past the maximum cannot equal a default that lies within the
                        // slider's range.
                        model.setSlider(c, c.maximum + 7);
                    }
                },
                control);
            const nlohmann::json before = Config{}.toJson();
            const nlohmann::json after = model.config().toJson();
            std::vector<std::string> changed;
            for (const auto& [key, value] : before.items()) {
                if (after[key] != value) changed.push_back(key);
            }
            // Fatal on purpose, because the next statement reads changed[0].
            ASSERT_EQ(changed.size(), 1u) << "control " << controls;
            keys.insert(changed[0]);
            ++controls;
        }
    }
    EXPECT_EQ(controls, 19);
    // The set drops duplicates: had two controls shared a field, it would hold fewer keys than
    // there are controls.
    EXPECT_EQ(keys.size(), 19u);
    for (const char* fileOnly : {"displayName", "swapXY", "invertX", "invertY", "rawMinX", "rawMaxX", "rawMinY",
                                 "rawMaxY", "pressDelaySeconds", "longPressSeconds", "dragStartDistance",
                                 "twoFingerTapSeconds", "smoothingBeta"}) {
        EXPECT_EQ(keys.count(fileOnly), 0u) << fileOnly;
    }
}

TEST(SettingsModelTest, ResetToDefaultsKeepsTheCalibrationAndDisplay) {
    Config start = calibrated();
    start.touchFeedback = true;
    start.scrollSpeed = 2.5;
    SettingsModel model(start);
    std::vector<Config> changes;
    model.onChange = [&](const Config& config) { changes.push_back(config); };

    model.resetToDefaults();

    ASSERT_EQ(changes.size(), 1u);
    // One comparison proves both halves: the calibration survived, and the two fields changed
    // above went back to their defaults.
    EXPECT_EQ(changes[0], calibrated());
    EXPECT_FALSE(model.config().touchFeedback);
    EXPECT_DOUBLE_EQ(model.config().scrollSpeed, 1.3);

    model.resetToDefaults();  // everything already at its default
    EXPECT_EQ(changes.size(), 1u) << "nothing differed, so nothing is called";
}

TEST(SettingsModelTest, AnEqualRecordCallsNothing) {
    SettingsModel model(calibrated());
    int changes = 0;
    int viewUpdates = 0;
    model.onChange = [&](const Config&) { ++changes; };
    const Subscription view = model.observe([&] { ++viewUpdates; });
    model.setConfig(calibrated());
    // The toggle is made on the spot, since only its field matters here. calibrated() leaves
    // momentum at its default, so this sets the value the record already has.
    model.setToggle({"", &Config::momentum}, Config{}.momentum);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(viewUpdates, 0);
}

TEST(SettingsModelTest, ValueTextsAreFixedDecimalsWithAPointInAnyLocale) {
    // A desktop application runs in the user's locale, where printf would write a comma.
    const char* german = std::setlocale(LC_ALL, "de_DE.UTF-8");
    struct Row {
        const char* slider;
        double value;
        const char* text;
    };
    // The rows cover two, one and no decimals. The last one rounds to zero and must lose its sign,
    // where printf would give "-0.0".
    const Row rows[] = {
        {"Hold before selecting/dragging", 0.2, "0.20 s"},
        {"Double-tap distance", 25, "25 pt"},
        {"Scroll speed", 1.3, "1.3\xC3\x97"},
        {"Steadiness (lower = steadier)", 5, "5.0"},
        {"Glide length", 0.45, "0.45 s"},
        {"Double-tap distance", 400, "400 pt"},  // a hand-edited value outside the range, unchanged
        {"Zoom sensitivity", -0.01, "0.0\xC3\x97"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(SettingsModel::valueText(sliderTitled(row.slider), row.value), row.text) << row.slider;
    }
    // setlocale() returns null when the German locale is not installed; the rows are then checked
    // in the locale already set. Otherwise the change holds for the whole process and must be
    // undone for later tests.
    if (german != nullptr) std::setlocale(LC_ALL, "C");
}

TEST(SettingsModelTest, AViewThatIsGoneIsNotCalled) {
    SettingsModel model;
    int calls = 0;
    {
        const Subscription view = model.observe([&] { ++calls; });
        model.setToggle({"", &Config::rotate}, false);
    }
    // Setting the field back to true is a real change, so the count stays at 1 only because the
    // subscription ended with its scope.
    model.setToggle({"", &Config::rotate}, true);
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace quorvia
