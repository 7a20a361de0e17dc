// The key chords of the desktop the session runs, chosen from XDG_CURRENT_DESKTOP.
//
// The chords are data: one row of text per desktop ("Super+Page Down"), read once, so a row can
// be corrected without touching code. A desktop without a row gets the common one.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "events/Shortcut.h"

namespace quorvia {

class DesktopShortcuts {
public:
    // The table for a colon-separated XDG_CURRENT_DESKTOP value ("ubuntu:GNOME"): the first name
    // with a row wins, case-insensitively; otherwise the common row. In a Wayland session a
    // desktop's Wayland row wins over its row for every session. Tables live for the process.
    static const DesktopShortcuts& forDesktop(std::string_view currentDesktop, bool wayland = false);
    // forDesktop() of this process's XDG_CURRENT_DESKTOP.
    static const DesktopShortcuts& fromEnvironment(bool wayland);

    // The row's desktop: "GNOME", "KDE", "XFCE", "sway" or "other".
    std::string_view desktop() const { return desktop_; }
    // The shortcut for an action; its keys are empty where the desktop binds nothing by default
    // (the poster then says so once and posts nothing).
    const Shortcut& operator[](Shortcut::Action action) const { return shortcuts_[static_cast<int>(action)]; }

    // "Ctrl+Alt+Right" as keysyms, or nothing when a key name is unknown or there are too many.
    static std::optional<KeyChord> parseChord(std::string_view text);

    DesktopShortcuts(const DesktopShortcuts&) = delete;
    DesktopShortcuts& operator=(const DesktopShortcuts&) = delete;

private:
    DesktopShortcuts(std::string_view desktop, const std::array<std::string_view, Shortcut::actionCount>& chords);

    std::string_view desktop_;
    std::array<std::string, Shortcut::actionCount> names_;
    std::array<Shortcut, Shortcut::actionCount> shortcuts_;
};

}  // namespace quorvia
