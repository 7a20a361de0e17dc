/*
 * Classifies the desktop session from environment variables read through a caller-supplied lookup.
 * The factory settles the session kind and desktop name once; the query methods then work on those
 * stored fields alone and never return to the environment.
 */
#include "app/DesktopSession.h"

#include <array>
#include <cstdlib>

namespace quorvia {

namespace {

// Unset and empty variables look alike to callers. The view borrows the lookup's storage, so that
// must outlive its use.
std::string_view value(const std::function<const char*(const char*)>& variable, const char* name) {
    const char* v = variable(name);
    return v == nullptr ? std::string_view{} : std::string_view{v};
}

// Folds ASCII letters only, so the result doesn't depend on the locale.
bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

DesktopSession DesktopSession::from(const std::function<const char*(const char*)>& variable) {
    DesktopSession session;
    const std::string_view type = value(variable, "XDG_SESSION_TYPE");
    const bool wayland = !value(variable, "WAYLAND_DISPLAY").empty();
    const bool x11 = !value(variable, "DISPLAY").empty();
    // The order decides: type "tty" with both displays set gives wayland, while type "x11" without
    // DISPLAY falls through to the later tests.
    if (sameName(type, "x11") && x11) {
        session.kind = Kind::x11;
    } else if (wayland || sameName(type, "wayland")) {
        session.kind = Kind::wayland;
    } else if (x11) {
        session.kind = Kind::x11;
    }
    const std::string_view desktops = value(variable, "XDG_CURRENT_DESKTOP");
    // "ubuntu:GNOME" yields "ubuntu"; without a colon, find returns npos and substr keeps the
    // whole value.
    session.desktop = std::string(desktops.substr(0, desktops.find(':')));
    return session;
}

DesktopSession DesktopSession::fromEnvironment() {
    return from([](const char* name) { return std::getenv(name); });
}

bool DesktopSession::isGnome() const {
    // Ubuntu names its GNOME "ubuntu:GNOME"; the first name is then Ubuntu's own.
    return sameName(desktop, "GNOME") || sameName(desktop, "ubuntu") || sameName(desktop, "GNOME-Classic");
}

bool DesktopSession::isKde() const { return sameName(desktop, "KDE"); }

bool DesktopSession::isWlroots() const {
    constexpr std::array<std::string_view, 5> names = {"sway", "labwc", "wayfire", "Hyprland", "river"};
    for (std::string_view name : names) {
        if (sameName(desktop, name)) return true;
    }
    return false;
}

std::string_view DesktopSession::kindName() const {
    switch (kind) {
        case Kind::x11: return "X11";
        case Kind::wayland: return "Wayland";
        // Without a default case, compilers can warn about an unhandled new kind.
        case Kind::none: break;
    }
    return "no desktop";
}

}  // namespace quorvia
