// The application host on a Linux desktop: Qt's event loop, the accessibility bus, the touch
// screens' device nodes, the desktop's file opener, a message box and the freedesktop Trash.
#pragma once

#include <string>

#include "app/AppHost.h"

namespace quorvia {

class QtAppHost final : public AppHost {
public:
    void quit() override;
    void exitNow(int status) override;
    // org.a11y.Status.IsEnabled on the session bus, asked with a short time-out.
    bool accessibilityEnabled() override;
    // Every touch screen's hidraw node can be read; with none plugged in, whether the access rule
    // is installed where udev reads it.
    bool inputMonitoringGranted() override;
    void openLog() override;
    bool confirmUninstall(const std::string& message, const std::string& detail) override;
    void removeUserDefaults() override;
    bool installedByPackage() override;
    std::string moveProgramToTrash() override;
};

}  // namespace quorvia
