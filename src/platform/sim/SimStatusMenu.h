// An in-memory status menu: keeps what the application shows in it and the actions it wired, so a
// test can read the menu and "click" its items.
#pragma once

#include <string>
#include <vector>

#include "app/StatusMenu.h"

namespace quorvia {

class SimStatusMenu final : public StatusMenu {
public:
    bool show(Actions a) override {
        actions = std::move(a);
        return trayAvailable;
    }
    void setStatusLine(const std::string& text) override { statusLine = text; }
    void setEnabledChecked(bool on) override { enabledChecked = on; }
    void setDisplayItems(bool automaticChecked, const std::vector<DisplayItem>& items) override {
        automatic = automaticChecked;
        displays = items;
    }

    bool trayAvailable = true;  // what show() answers
    Actions actions;
    std::string statusLine;
    bool enabledChecked = false;
    bool automatic = false;  // "Automatic" checked
    std::vector<DisplayItem> displays;
};

}  // namespace quorvia
