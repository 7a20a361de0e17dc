// The application's two windows on the desktop, created on first use and kept (closing hides
// them). They take the desktop's light or dark appearance when first created.
#pragma once

#include <memory>

#include "platform/qt/QtSettingsWindow.h"
#include "platform/qt/QtSetupWindow.h"
#include "windows/AppWindows.h"
#include "windows/SettingsModel.h"
#include "windows/SetupModel.h"

namespace quorvia {

class QtAppWindows final : public AppWindows {
public:
    // The models must outlive this object. Needs a QApplication.
    QtAppWindows(SettingsModel& settings, SetupModel& setup, QtSettingsWindow::Actions actions);
    ~QtAppWindows() override;

    void showSettings() override;
    // Also starts the setup model's polling; closing the window stops it.
    void showSetup() override;
    bool settingsVisible() const override;
    bool setupVisible() const override;

    // The windows once shown; none before.
    QtSettingsWindow* settingsWindow() const { return settingsWindow_.get(); }
    QtSetupWindow* setupWindow() const { return setupWindow_.get(); }

private:
    SettingsModel& settings_;
    SetupModel& setup_;
    QtSettingsWindow::Actions actions_;
    std::unique_ptr<QtSettingsWindow> settingsWindow_;
    std::unique_ptr<QtSetupWindow> setupWindow_;
};

}  // namespace quorvia
