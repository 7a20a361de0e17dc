// The status-menu port: the tray icon and its menu, the driver's one permanent face.
//
// The menu's items, in order: the status line (disabled), a separator, "Touch Enabled" (checked
// while touch is on), "Show/Hide Keyboard", "Touch Display" with its submenu, "Calibrate Touch
// Screen…", "Settings…", "Setup…", "Open Log", a separator, "Uninstall NAME…", "Quit NAME".
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace quorvia {

class StatusMenu {
public:
    // One entry of the "Touch Display" submenu after "Automatic" and its separator.
    struct DisplayItem {
        std::string title;
        bool checked = false;
    };

    // What the items do; each is set before show().
    struct Actions {
        std::function<void()> toggleEnabled;
        std::function<void()> toggleKeyboard;
        // The chosen display's name, or empty for "Automatic".
        std::function<void(const std::string& name)> chooseDisplay;
        std::function<void()> calibrate;
        std::function<void()> openSettings;
        std::function<void()> openSetup;
        std::function<void()> openLog;
        std::function<void()> uninstall;
        std::function<void()> quit;
    };

    virtual ~StatusMenu() = default;

    // Builds the icon and its menu. False when the desktop shows no tray; the menu is then kept
    // (its state still follows) but nobody sees it.
    virtual bool show(Actions actions) = 0;
    virtual void setStatusLine(const std::string& text) = 0;
    virtual void setEnabledChecked(bool on) = 0;
    // "Automatic" (checked when `automatic`), a separator, then the displays.
    virtual void setDisplayItems(bool automatic, const std::vector<DisplayItem>& displays) = 0;
};

}  // namespace quorvia
