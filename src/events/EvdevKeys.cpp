#include "events/EvdevKeys.h"

#include <algorithm>
#include <array>

namespace quorvia {

namespace {

// Evdev codes are the kernel's input ABI (linux/input-event-codes.h), written out here so that
// every platform folder may map keys without the kernel's headers.
struct KeyRow {
    std::uint32_t keysym;
    std::uint16_t code;
};

// Keys that carry one character, or two with Shift, on a US layout. Latin-1 keysyms are the
// characters themselves.
struct PrintableKey {
    char plain;
    char shifted;
    std::uint16_t code;
};

// KEY_A to KEY_Z, which follow the keyboard's rows, not the alphabet.
constexpr std::array<std::uint16_t, 26> letterKeys{30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                                   49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

constexpr std::array<PrintableKey, 22> printableKeys{{
    {'1', '!', 2},  {'2', '@', 3},  {'3', '#', 4},  {'4', '$', 5},   {'5', '%', 6},  {'6', '^', 7},
    {'7', '&', 8},  {'8', '*', 9},  {'9', '(', 10}, {'0', ')', 11},  {'`', '~', 41}, {'-', '_', 12},
    {'=', '+', 13}, {'[', '{', 26}, {']', '}', 27}, {'\\', '|', 43}, {';', ':', 39}, {'\'', '"', 40},
    {',', '<', 51}, {'.', '>', 52}, {'/', '?', 53}, {' ', ' ', 57},
}};

// Keysyms of the 0xff00 page: editing, motion, function keys and modifiers. Super is the key the
// desktops call Meta or the logo key.
constexpr std::array<KeyRow, 33> namedKeys{{
    {0xff08, 14 /* BACKSPACE */}, {0xff09, 15 /* TAB */},       {0xff0d, 28 /* ENTER */},
    {0xff1b, 1 /* ESC */},        {0xffff, 111 /* DELETE */},   {0xff50, 102 /* HOME */},
    {0xff51, 105 /* LEFT */},     {0xff52, 103 /* UP */},       {0xff53, 106 /* RIGHT */},
    {0xff54, 108 /* DOWN */},     {0xff55, 104 /* PAGEUP */},   {0xff56, 109 /* PAGEDOWN */},
    {0xff57, 107 /* END */},      {0xffbe, 59 /* F1 */},        {0xffbf, 60 /* F2 */},
    {0xffc0, 61 /* F3 */},        {0xffc1, 62 /* F4 */},        {0xffc2, 63 /* F5 */},
    {0xffc3, 64 /* F6 */},        {0xffc4, 65 /* F7 */},        {0xffc5, 66 /* F8 */},
    {0xffc6, 67 /* F9 */},        {0xffc7, 68 /* F10 */},       {0xffc8, 87 /* F11 */},
    {0xffc9, 88 /* F12 */},       {0xffe1, 42 /* LEFTSHIFT */}, {0xffe2, 54 /* RIGHTSHIFT */},
    {0xffe3, 29 /* LEFTCTRL */},  {0xffe4, 97 /* RIGHTCTRL */}, {0xffe9, 56 /* LEFTALT */},
    {0xffea, 100 /* RIGHTALT */}, {0xffeb, 125 /* LEFTMETA */}, {0xffec, 126 /* RIGHTMETA */},
}};

}  // namespace

std::optional<std::uint16_t> evdevKey(std::uint32_t keysym) {
    if (keysym >= 'a' && keysym <= 'z') return letterKeys[keysym - 'a'];
    if (keysym >= 'A' && keysym <= 'Z') return letterKeys[keysym - 'A'];
    for (const PrintableKey& key : printableKeys) {
        if (keysym == static_cast<unsigned char>(key.plain) || keysym == static_cast<unsigned char>(key.shifted)) {
            return key.code;
        }
    }
    for (const KeyRow& row : namedKeys) {
        if (row.keysym == keysym) return row.code;
    }
    return std::nullopt;
}

bool evdevNeedsShift(std::uint32_t keysym) {
    if (keysym >= 'A' && keysym <= 'Z') return true;
    return std::any_of(printableKeys.begin(), printableKeys.end(), [&](const PrintableKey& key) {
        return key.shifted != key.plain && keysym == static_cast<unsigned char>(key.shifted);
    });
}

std::vector<std::uint16_t> evdevKeysInUse() {
    std::vector<std::uint16_t> codes(letterKeys.begin(), letterKeys.end());
    for (const PrintableKey& key : printableKeys) codes.push_back(key.code);
    for (const KeyRow& row : namedKeys) codes.push_back(row.code);
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    return codes;
}

}  // namespace quorvia
