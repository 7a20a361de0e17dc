// The keyboard layout a GNOME session types with, and the keysyms it has.
//
// GNOME's remote desktop finds a keysym's key in the active layout and drops one that layout
// lacks: on a Cyrillic or Greek layout the Latin letters of a shortcut ("Super+A") are not there.
// A shortcut's key is then sent by its evdev code instead, which is how the desktop matches
// shortcuts on such layouts anyway.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

namespace quorvia {

class GnomeKeyboardLayout {
public:
    // The active input source's XKB layout from the session's settings ("us", "de+nodeadkeys"):
    // the most recently used source, else the first; "us" when none is set or the settings are not
    // there.
    static std::string active();
    // Every keysym the layout types, at any level; empty when xkbcommon cannot make it.
    static std::unordered_set<std::uint32_t> keysymsOf(std::string_view layout);
    // Whether the active layout has the keysym; true when it cannot be told.
    bool has(std::uint32_t keysym);

private:
    std::string layout_;
    std::unordered_set<std::uint32_t> keysyms_;
};

}  // namespace quorvia
