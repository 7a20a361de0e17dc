// What the tray menu shows, in its words: which touch screen drives which display, whether touch
// is on, and the choice under "Touch Display". The application says what changed; this presenter
// turns it into the menu's items and texts.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/StatusMenu.h"
#include "mapping/DisplayPort.h"

namespace quorvia {

class StatusMenuPresenter {
public:
    // One connected touch screen on the status line.
    struct ScreenLine {
        std::string touchName;
        std::optional<std::string> displayName;  // none: its display was not found
    };

    // Both must outlive the presenter.
    StatusMenuPresenter(StatusMenu& menu, const DisplayPort& displays) : menu_(menu), displays_(displays) {}

    // Builds the tray with these actions; one log line when the desktop has no tray.
    void show(StatusMenu::Actions actions);
    // The "Touch Enabled" check.
    void showEnabled(bool on);
    // The status line (one line per screen, in order) and the display items, with `chosenDisplay`
    // checked ("Automatic" when empty).
    void showScreens(const std::vector<ScreenLine>& screens, const std::string& chosenDisplay);

private:
    StatusMenu& menu_;
    const DisplayPort& displays_;
};

}  // namespace quorvia
