/*
 * Checks how a session is classified from environment variables. DesktopSession::from takes a
 * lookup function, so each test feeds it made-up variables and the result does not depend on the
 * machine that runs the tests. One table settles the kind of session, the other the desktop name
 * and the questions built on it.
 */
#include "app/DesktopSession.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace quorvia {
namespace {

using Kind = DesktopSession::Kind;

TEST(DesktopSession, TheSessionTypeAndWhatCanBeReachedDecideTheKind) {
    struct Row {
        const char* name;
        std::map<std::string, std::string> environment;
        Kind kind;
    };
    // XDG_SESSION_TYPE outranks the sockets: with DISPLAY and WAYLAND_DISPLAY both set the kind is
    // wayland, but adding the type "x11" turns the same pair into x11.
    const Row rows[] = {
        {"nothing set", {}, Kind::none},
        {"an X11 session", {{"XDG_SESSION_TYPE", "x11"}, {"DISPLAY", ":0"}}, Kind::x11},
        {"a bare X server", {{"DISPLAY", ":1"}}, Kind::x11},
        {"a Wayland session", {{"XDG_SESSION_TYPE", "wayland"}, {"WAYLAND_DISPLAY", "wayland-0"}}, Kind::wayland},
        {"Wayland with Xwayland's display",
         {{"XDG_SESSION_TYPE", "wayland"}, {"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}},
         Kind::wayland},
        {"a compositor started by hand", {{"WAYLAND_DISPLAY", "wayland-1"}, {"DISPLAY", ":0"}}, Kind::wayland},
        {"the login manager's word without a socket name", {{"XDG_SESSION_TYPE", "wayland"}}, Kind::wayland},
        {"an X11 session with a nested compositor's socket",
         {{"XDG_SESSION_TYPE", "x11"}, {"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-1"}},
         Kind::x11},
        {"a text console", {{"XDG_SESSION_TYPE", "tty"}}, Kind::none},
        {"empty values count as unset", {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, Kind::none},
    };
    for (const Row& row : rows) {
        // An absent name gives nullptr, as getenv does, while a variable set to "" gives an empty
        // string, so the first and last rows take different paths to Kind::none.
        const DesktopSession session = DesktopSession::from([&](const char* name) -> const char* {
            const auto it = row.environment.find(name);
            return it == row.environment.end() ? nullptr : it->second.c_str();
        });
        EXPECT_EQ(session.kind, row.kind) << row.name;
    }
}

// "ubuntu:GNOME" must count as GNOME although its first name is "ubuntu", and an unlisted desktop
// such as XFCE answers no to all three questions.
TEST(DesktopSession, TheDesktopIsTheFirstNameOfTheCurrentDesktops) {
    struct Row {
        const char* current;
        bool gnome, kde, wlroots;
    };
    const Row rows[] = {
        {"GNOME", true, false, false},   {"ubuntu:GNOME", true, false, false}, {"KDE", false, true, false},
        {"sway", false, false, true},    {"Hyprland", false, false, true},     {"XFCE", false, false, false},
        {"", false, false, false},
    };
    for (const Row& row : rows) {
        const DesktopSession session = DesktopSession::from([&](const char* name) -> const char* {
            return std::string(name) == "XDG_CURRENT_DESKTOP" ? row.current : nullptr;
        });
        EXPECT_EQ(session.isGnome(), row.gnome) << row.current;
        EXPECT_EQ(session.isKde(), row.kde) << row.current;
        EXPECT_EQ(session.isWlroots(), row.wlroots) << row.current;
    }
    EXPECT_EQ(DesktopSession::from([](const char*) -> const char* { return "ubuntu:GNOME"; }).desktop, "ubuntu");
}

}  // namespace
}  // namespace quorvia
