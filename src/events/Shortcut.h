// The desktop shortcuts that multi-finger gestures and edge swipes type (EventPoster::press).
//
// A shortcut is an action with the key chord this desktop binds it to. The chords come from the
// per-desktop table (DesktopShortcuts); the name, with the keys in it, is what the replay tool
// prints.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace quorvia {

// Keys by their X keysym: the one key naming every Linux keyboard layer understands. Outputs
// turn them into keycodes (X11) or evdev codes (uinput).
struct KeyChord {
    // Modifiers first, the key last; all are pressed in order and released in reverse.
    std::array<std::uint32_t, 4> keysyms{};
    std::uint8_t count = 0;

    bool empty() const { return count == 0; }
};

struct Shortcut {
    enum class Action { spaceRight, spaceLeft, missionControl, appExpose, back, forward, showDesktop, launcher };
    static constexpr int actionCount = 8;

    Action action = Action::spaceRight;
    std::string_view name;  // UTF-8, e.g. "next workspace (Ctrl+Alt+Right)"
    KeyChord keys;
};

// Keysyms the shortcut table and the outputs use by name.
namespace keysym {
inline constexpr std::uint32_t backSpace = 0xff08;
inline constexpr std::uint32_t tab = 0xff09;
inline constexpr std::uint32_t returnKey = 0xff0d;  // Return
inline constexpr std::uint32_t shiftL = 0xffe1;
inline constexpr std::uint32_t controlL = 0xffe3;
inline constexpr std::uint32_t altL = 0xffe9;
inline constexpr std::uint32_t superL = 0xffeb;
inline constexpr std::uint32_t left = 0xff51;
inline constexpr std::uint32_t up = 0xff52;
inline constexpr std::uint32_t right = 0xff53;
inline constexpr std::uint32_t down = 0xff54;
inline constexpr std::uint32_t pageUp = 0xff55;
inline constexpr std::uint32_t pageDown = 0xff56;
inline constexpr std::uint32_t f1 = 0xffbe;  // F2 to F12 follow
}  // namespace keysym

}  // namespace quorvia
