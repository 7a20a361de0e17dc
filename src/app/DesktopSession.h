// Which kind of desktop session the driver runs in, and which desktop: what decides how input is
// posted (X11 requests reach only X clients; a Wayland compositor takes input through its own
// interfaces) and which of the desktop's services exist at all.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace quorvia {

struct DesktopSession {
    enum class Kind { none, x11, wayland };

    Kind kind = Kind::none;
    // The first name of XDG_CURRENT_DESKTOP ("GNOME", "KDE", "sway"), empty when unset.
    std::string desktop;

    // From the session's environment: XDG_SESSION_TYPE says what the login manager started, and
    // WAYLAND_DISPLAY or DISPLAY what can be reached. A Wayland session that also offers X11
    // (Xwayland's DISPLAY) is a Wayland session; an X11 session with a stray WAYLAND_DISPLAY (a
    // nested compositor) stays an X11 one.
    static DesktopSession from(const std::function<const char*(const char*)>& variable);
    static DesktopSession fromEnvironment();

    bool isGnome() const;
    bool isKde() const;
    // sway and the compositors built on the same library: labwc, wayfire, Hyprland, river.
    bool isWlroots() const;

    // "X11", "Wayland" or "no desktop", for log lines.
    std::string_view kindName() const;
};

}  // namespace quorvia
