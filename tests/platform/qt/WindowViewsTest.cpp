// The window views bound to their models, offscreen: a slider writes its field and shows the
// value text, a hand-edited value outside a slider's range stays until the slider moves, "Reset
// to Defaults" reaches the model, and the setup steps show and hide their buttons with the state.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/qt/QtSettingsWindow.h"
#include "platform/qt/QtSetupWindow.h"
#include "platform/qt/WindowPalette.h"
#include "settings/Brand.h"
#include "platform/qt/OffscreenWidgets.h"

namespace quorvia {
namespace {

// Drives each window from both sides: a widget is moved or clicked and the model read back, then
// the model is changed and the widgets read back. The lookups find widgets by accessible name,
// label text or button title, so those strings are part of what is tested. The fixture makes the
// application before a test body runs, and the windows are locals of that body, so they are gone
// before the fixture lets the application go.
class WindowViewsTest : public ::testing::Test {
protected:
    // Qt cannot construct a widget without a QApplication, so this has to come before any window.
    void SetUp() override { application = testing::offscreenWidgets(); }

    // Searches all descendants and returns the first match, or null when none has the name;
    // callers assert on the result before using it.
    template <typename Widget>
    static Widget* named(const QWidget& window, const QString& accessibleName) {
        for (Widget* widget : window.findChildren<Widget*>()) {
            if (widget->accessibleName() == accessibleName) return widget;
        }
        return nullptr;
    }

    // Asks isVisibleTo rather than isVisible because the settings window is never shown here: a
    // label counts when it would appear once the window did, and a hidden one does not.
    static bool showsText(const QWidget& window, const QString& text) {
        for (const QLabel* label : window.findChildren<QLabel*>()) {
            if (label->text() == text && label->isVisibleTo(&window)) return true;
        }
        return false;
    }

    // Compares the whole title, so "Turn On" does not find "Turn On Accessibility".
    static QPushButton* button(const QWidget& window, const QString& title) {
        for (QPushButton* each : window.findChildren<QPushButton*>()) {
            if (each->text() == title) return each;
        }
        return nullptr;
    }

    std::unique_ptr<QApplication> application;
};

TEST_F(WindowViewsTest, SlidersAndSwitchesWriteTheirFieldAndShowTheRecord) {
    Config start;
    start.doubleTapRadius = 400;  // hand-edited, far outside 15...80
    SettingsModel model(start);
    std::vector<Config> changes;
    // Set before the window is built, so a write made during construction would be recorded too.
    model.onChange = [&](const Config& config) { changes.push_back(config); };
    QtSettingsWindow window(model, {}, windowPalette(false));

    EXPECT_EQ(window.size(), QSize(SettingsModel::width, SettingsModel::height));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Quorvia Settings"));
    EXPECT_TRUE(showsText(window, QStringLiteral("400 pt"))) << "shown unchanged";
    EXPECT_TRUE(changes.empty()) << "showing a value outside the range writes nothing";

    QSlider* speed = named<QSlider>(window, QStringLiteral("Scroll speed"));
    ASSERT_NE(speed, nullptr);
    EXPECT_EQ(speed->width(), SettingsModel::sliderWidth);
    speed->setValue(speed->maximum());
    ASSERT_EQ(changes.size(), 1u);
    // The expected record still holds the radius of 400: moving one slider must write its own
    // field and leave the out-of-range one alone.
    Config expected = start;
    expected.scrollSpeed = 3.0;
    EXPECT_EQ(changes.back(), expected);
    EXPECT_TRUE(showsText(window, QStringLiteral("3.0\u00D7")));

    QSlider* distance = named<QSlider>(window, QStringLiteral("Double-tap distance"));
    ASSERT_NE(distance, nullptr);
    // A slider emits nothing when set to the value it already has, and one showing 400 may already
    // rest at its maximum. One step below is sure to be a move, and the tolerance of 0.1 allows
    // for that step.
    distance->setValue(distance->maximum() - 1);
    EXPECT_NEAR(model.config().doubleTapRadius, 80, 0.1) << "moving the slider takes it into the range";

    QAbstractButton* feedback = named<QAbstractButton>(window, QStringLiteral("Show circles under fingers"));
    ASSERT_NE(feedback, nullptr);
    feedback->click();
    EXPECT_TRUE(model.config().touchFeedback);

    // A change from elsewhere (the tray's display menu, a calibration) shows at once.
    Config outside = model.config();
    // Both values differ from what the widgets show by now, on and 3.0, so a view that missed the
    // change fails below.
    outside.touchFeedback = false;
    outside.scrollSpeed = 0.5;
    model.setConfig(outside);
    EXPECT_FALSE(feedback->isChecked());
    EXPECT_TRUE(showsText(window, QStringLiteral("0.5\u00D7")));

    QPushButton* reset = button(window, QStringLiteral("Reset to Defaults"));
    ASSERT_NE(reset, nullptr);
    reset->click();
    EXPECT_EQ(model.config(), Config{});
    EXPECT_TRUE(showsText(window, QStringLiteral("Quorvia ") + QString::fromStdString(Brand::version()) +
                                      QStringLiteral(" \u00B7 touch screen driver for Linux")));
}

TEST_F(WindowViewsTest, SetupStepsShowTheirButtonsUntilDoneAndTheTouchStatus) {
    SetupModel model;
    QtSetupWindow window(model, windowPalette(true));
    // Lets show() lay out the window and mark its children visible without putting it on a screen,
    // so isVisible can be used below; it must be set before show().
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
    QPushButton* accessibility = button(window, QStringLiteral("Turn On Accessibility"));
    QPushButton* rule = button(window, QStringLiteral("Install Access Rule"));
    QPushButton* agent = button(window, QStringLiteral("Turn On"));
    // These pointers are used again after each state change, so the view has to hide its buttons,
    // not delete them.
    ASSERT_TRUE(accessibility && rule && agent);
    EXPECT_TRUE(accessibility->isVisible() && rule->isVisible() && agent->isVisible());
    EXPECT_EQ(window.footerButton()->text(), QStringLiteral("Later"));
    EXPECT_TRUE(window.footerButton()->isDefault());
    EXPECT_TRUE(showsText(window, QStringLiteral("No touch screen connected. Plug in its USB cable.")));
    EXPECT_EQ(window.width(), SetupModel::width);
    const int openHeight = window.height();

    SetupModel::State state;
    state.accessibility = true;
    state.touchName = "Elo Panel, SiS HID Touch Controller";
    model.setState(state);
    EXPECT_FALSE(accessibility->isVisible());
    EXPECT_TRUE(rule->isVisible());
    // Read straight after setState with no event processing in between, so the resize must be
    // finished when that call returns.
    EXPECT_LT(window.height(), openHeight) << "the window fits its content";
    EXPECT_TRUE(showsText(window, QStringLiteral("Elo Panel, SiS HID Touch Controller \u2192 no display found")));

    EXPECT_FALSE(window.accessAdvice()->isVisible() || window.accessCommand()->isVisible()) << "nothing went wrong yet";
    state.accessRuleAdvice = "Run this in a terminal instead:";
    state.accessRuleCommand = "sudo /usr/libexec/quorvia-install-rules";
    model.setState(state);
    EXPECT_TRUE(window.accessAdvice()->isVisible());
    EXPECT_EQ(window.accessCommand()->text(), QStringLiteral("sudo /usr/libexec/quorvia-install-rules"));
    EXPECT_TRUE(window.accessCommand()->isVisible());
    // A picture of the advice for a person to judge, when asked for.
    if (const char* picture = std::getenv("QUORVIA_SETUP_ADVICE_PNG")) window.grab().save(QString::fromUtf8(picture));

    // Filled by position: three finished steps, the touch screen, its display, then empty advice
    // and command. Reordering fields of the same type in State would still compile but change what
    // this means.
    model.setState({true, true, true, "SiS HID Touch Controller", "PLT2336", "", ""});
    EXPECT_FALSE(rule->isVisible() || agent->isVisible());
    EXPECT_EQ(window.footerButton()->text(), QStringLiteral("Done"));
    EXPECT_TRUE(showsText(window, QStringLiteral("SiS HID Touch Controller \u2192 PLT2336")));
}

}  // namespace
}  // namespace quorvia
