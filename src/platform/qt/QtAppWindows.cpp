/*
 * Creates the settings and setup windows on demand and brings them to the front. Both show calls
 * build their window if there is none yet, then hand it to one shared helper that places, shows
 * and activates it.
 */
#include "platform/qt/QtAppWindows.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include "platform/qt/WindowPalette.h"

namespace quorvia {

namespace {

// A window already visible keeps the place the user gave it; only a hidden one is centred again.
// The size is settled first, because the centring works from the frame's size.
void bringForward(QWidget& window) {
    if (!window.isVisible()) {
        // Centred on the screen with the pointer, where the user is looking.
        const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
        if (screen == nullptr) screen = QGuiApplication::primaryScreen();
        if (screen != nullptr) {
            window.adjustSize();
            QRect frame = window.frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            window.move(frame.topLeft());
        }
    }
    window.show();
    window.raise();
    window.activateWindow();
}

}  // namespace

QtAppWindows::QtAppWindows(SettingsModel& settings, SetupModel& setup, QtSettingsWindow::Actions actions)
    : settings_(settings), setup_(setup), actions_(std::move(actions)) {}

QtAppWindows::~QtAppWindows() = default;

void QtAppWindows::showSettings() {
    if (!settingsWindow_) {
        settingsWindow_ = std::make_unique<QtSettingsWindow>(settings_, actions_, windowPalette(desktopIsDark()));
    }
    bringForward(*settingsWindow_);
}

void QtAppWindows::showSetup() {
    if (!setupWindow_) setupWindow_ = std::make_unique<QtSetupWindow>(setup_, windowPalette(desktopIsDark()));
    // Runs on every show, not just at creation, since closing the window stops the polling.
    setup_.startPolling();
    bringForward(*setupWindow_);
}

bool QtAppWindows::settingsVisible() const { return settingsWindow_ && settingsWindow_->isVisible(); }

bool QtAppWindows::setupVisible() const { return setupWindow_ && setupWindow_->isVisible(); }

}  // namespace quorvia
