// The desktop shortcuts that multi-finger gestures and edge swipes type (EventPoster::press).
//
// The key codes and flags are the window server's virtual key codes and event-flag bits; the
// names appear in the replay tool's output. An X11 event-output port translates each shortcut
// by its `action` into the desktop's own key combination; the intended ones are:
//   spaceRight     Ctrl+Alt+Right   (next workspace)
//   spaceLeft      Ctrl+Alt+Left    (previous workspace)
//   missionControl Super            (overview of all windows and workspaces)
//   appExpose      the desktop's "windows of the current application" view where it has one
//                  (Ctrl+F7 under KDE), otherwise the overview
//   back           Alt+Left
//   forward        Alt+Right
//   showDesktop    Super+D
#pragma once

#include <cstdint>
#include <string_view>

namespace quorvia {

struct Shortcut {
    enum class Action { spaceRight, spaceLeft, missionControl, appExpose, back, forward, showDesktop };

    std::string_view name;  // UTF-8
    std::uint16_t key = 0;
    std::uint64_t flags = 0;
    Action action = Action::spaceRight;

    // Event-flag bits.
    static constexpr std::uint64_t controlFlag = 0x40000;
    static constexpr std::uint64_t commandFlag = 0x100000;
    static constexpr std::uint64_t numericPadFlag = 0x200000;
    static constexpr std::uint64_t functionKeyFlag = 0x800000;
    // What an arrow key carries: numeric pad and function key (the on-screen keyboard uses it too).
    static constexpr std::uint64_t arrow = 0xA00000;

    // The complete table; no other shortcut exists.
    static const Shortcut spaceRight;
    static const Shortcut spaceLeft;
    static const Shortcut missionControl;
    static const Shortcut appExpose;
    static const Shortcut back;
    static const Shortcut forward;
    static const Shortcut showDesktop;
};

}  // namespace quorvia
