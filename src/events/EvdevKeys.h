// X keysyms to evdev key codes, for the keys that the desktop shortcuts and the on-screen keyboard
// type where keys are sent by evdev code: the uinput device, KDE Plasma's fake input.
//
// Evdev codes name physical keys, so a keysym maps to the key that carries it on a US layout: 'A'
// and 'a' are both KEY_A, '!' is KEY_1. Whoever types an upper symbol holds Shift itself; the
// desktop's own layout then decides the character, as for a real keyboard.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace quorvia {

// The evdev code (KEY_*) of the key that carries the keysym, or nothing for a key we do not type.
std::optional<std::uint16_t> evdevKey(std::uint32_t keysym);

// Whether the keysym is the upper character of its key on a US layout ('A', '!'): Shift types it.
bool evdevNeedsShift(std::uint32_t keysym);

// Every code evdevKey() can give, each once: the keys the virtual device declares.
std::vector<std::uint16_t> evdevKeysInUse();

}  // namespace quorvia
