#include "platform/linux/EvdevKeys.h"

#include <linux/input-event-codes.h>

#include <algorithm>
#include <array>

namespace quorvia {

namespace {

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

constexpr std::array<std::uint16_t, 26> letterKeys{KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I,
                                                   KEY_J, KEY_K, KEY_L, KEY_M, KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R,
                                                   KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z};

constexpr std::array<PrintableKey, 22> printableKeys{{
    {'1', '!', KEY_1},         {'2', '@', KEY_2},           {'3', '#', KEY_3},          {'4', '$', KEY_4},
    {'5', '%', KEY_5},         {'6', '^', KEY_6},           {'7', '&', KEY_7},          {'8', '*', KEY_8},
    {'9', '(', KEY_9},         {'0', ')', KEY_0},           {'`', '~', KEY_GRAVE},      {'-', '_', KEY_MINUS},
    {'=', '+', KEY_EQUAL},     {'[', '{', KEY_LEFTBRACE},   {']', '}', KEY_RIGHTBRACE}, {'\\', '|', KEY_BACKSLASH},
    {';', ':', KEY_SEMICOLON}, {'\'', '"', KEY_APOSTROPHE}, {',', '<', KEY_COMMA},      {'.', '>', KEY_DOT},
    {'/', '?', KEY_SLASH},     {' ', ' ', KEY_SPACE},
}};

// Keysyms of the 0xff00 page: editing, motion, function keys and modifiers. Super is the key the
// desktops call Meta or the logo key.
constexpr std::array<KeyRow, 33> namedKeys{{
    {0xff08, KEY_BACKSPACE}, {0xff09, KEY_TAB},       {0xff0d, KEY_ENTER},      {0xff1b, KEY_ESC},
    {0xffff, KEY_DELETE},    {0xff50, KEY_HOME},      {0xff51, KEY_LEFT},       {0xff52, KEY_UP},
    {0xff53, KEY_RIGHT},     {0xff54, KEY_DOWN},      {0xff55, KEY_PAGEUP},     {0xff56, KEY_PAGEDOWN},
    {0xff57, KEY_END},       {0xffbe, KEY_F1},        {0xffbf, KEY_F2},         {0xffc0, KEY_F3},
    {0xffc1, KEY_F4},        {0xffc2, KEY_F5},        {0xffc3, KEY_F6},         {0xffc4, KEY_F7},
    {0xffc5, KEY_F8},        {0xffc6, KEY_F9},        {0xffc7, KEY_F10},        {0xffc8, KEY_F11},
    {0xffc9, KEY_F12},       {0xffe1, KEY_LEFTSHIFT}, {0xffe2, KEY_RIGHTSHIFT}, {0xffe3, KEY_LEFTCTRL},
    {0xffe4, KEY_RIGHTCTRL}, {0xffe9, KEY_LEFTALT},   {0xffea, KEY_RIGHTALT},   {0xffeb, KEY_LEFTMETA},
    {0xffec, KEY_RIGHTMETA},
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
