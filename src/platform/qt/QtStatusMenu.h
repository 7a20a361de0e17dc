// The status menu as a tray icon with a menu (StatusNotifierItem where the desktop has a watcher,
// an XEmbed tray otherwise). Needs a QApplication.
#pragma once

#include <memory>

#include "app/StatusMenu.h"

class QAction;
class QActionGroup;
class QMenu;
class QSystemTrayIcon;

namespace quorvia {

class QtStatusMenu final : public StatusMenu {
public:
    QtStatusMenu();
    ~QtStatusMenu() override;

    bool show(Actions actions) override;
    void setStatusLine(const std::string& text) override;
    void setEnabledChecked(bool on) override;
    void setDisplayItems(bool automatic, const std::vector<DisplayItem>& displays) override;

    // The menu as built, for tests that read its items.
    QMenu* menu() const { return menu_.get(); }

private:
    Actions actions_;
    std::unique_ptr<QMenu> menu_;
    QMenu* displayMenu_ = nullptr;
    QActionGroup* displayGroup_ = nullptr;  // the display items, owned by displayMenu_
    QAction* statusLine_ = nullptr;
    QAction* enabled_ = nullptr;
    std::unique_ptr<QSystemTrayIcon> tray_;
};

}  // namespace quorvia
