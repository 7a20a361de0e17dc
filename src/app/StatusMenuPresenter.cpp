/*
 * Turns what the application knows into menu texts and checks. It keeps no copy of that state, so
 * each call rewrites its part of the menu in full.
 */
#include "app/StatusMenuPresenter.h"

#include "settings/Log.h"

namespace quorvia {

void StatusMenuPresenter::show(StatusMenu::Actions actions) {
    if (!menu_.show(std::move(actions))) log("no system tray; the status menu is not shown");
}

void StatusMenuPresenter::showEnabled(bool on) {
    menu_.setEnabledChecked(on);
}

void StatusMenuPresenter::showScreens(const std::vector<ScreenLine>& screens, const std::string& chosenDisplay) {
    std::string text;
    for (const ScreenLine& screen : screens) {
        // The newline goes in front of each line but the first, so two screens give two lines with
        // no break left at the end.
        text += (text.empty() ? "" : "\n") + screen.touchName + " \xE2\x86\x92 " +
                screen.displayName.value_or("display not found");
    }
    menu_.setStatusLine(screens.empty() ? "No touch screen connected" : text);

    std::vector<StatusMenu::DisplayItem> items;
    for (const Display& display : displays_.displays()) items.push_back({display.name, chosenDisplay == display.name});
    menu_.setDisplayItems(chosenDisplay.empty(), items);
}

}  // namespace quorvia
