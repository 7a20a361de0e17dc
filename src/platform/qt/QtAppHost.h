// The application host on a Linux desktop: Qt's event loop, the accessibility bus, the touch
// screens' device nodes, the desktop's file opener, a message box and the freedesktop Trash.
#pragma once

#include <memory>
#include <string>

#include <QPointer>

#include "app/AppHost.h"

class QMessageBox;
class QProcess;

namespace quorvia {

class AccessibilityStatusWatch;

class QtAppHost final : public AppHost {
public:
    QtAppHost();
    ~QtAppHost() override;
    QtAppHost(const QtAppHost&) = delete;
    QtAppHost& operator=(const QtAppHost&) = delete;

    void quit() override;
    void exitNow(int status) override;
    // org.a11y.Status.IsEnabled on the session bus: asked once with a short time-out, then kept
    // current by the bus launcher's PropertiesChanged, so the setup window's once-a-second check
    // sends nothing. False without a session bus.
    bool accessibilityEnabled() override;
    // Every touch screen's hidraw node can be read; with none plugged in, whether the access rule
    // is installed where udev reads it.
    bool inputMonitoringGranted() override;
    // Runs xdg-open on the log file; when it cannot start or fails (no program for text files),
    // a box says where the log is.
    void openLog() override;
    bool confirmUninstall(const std::string& message, const std::string& detail, const std::string& command) override;
    void removeUserDefaults() override;
    bool installedByPackage() override;
    std::string moveProgramToTrash() override;

    // The uninstall question as confirmUninstall() asks it, for tests and pictures.
    static std::unique_ptr<QMessageBox> uninstallBox(const std::string& message, const std::string& detail,
                                                     const std::string& command);
    // The box that says where the log is; none until openLog() found no program.
    QMessageBox* logBox() const;

private:
    void sayWhereTheLogIs();

    std::unique_ptr<AccessibilityStatusWatch> accessibility_;
    QPointer<QProcess> opener_;
    QPointer<QMessageBox> logBox_;
};

}  // namespace quorvia
