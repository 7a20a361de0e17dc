/*
 * Turns a key's state into what is drawn: faceOf picks the fill, the label through upperCased, and
 * the font from characterCount of that label.
 */
#include "aids/KeyView.h"

namespace quorvia {

std::string upperCased(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

std::size_t characterCount(std::string_view utf8) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // A stray continuation byte (0x80 to 0xBF) counts as one character, so the loop moves on
        // for every byte; a sequence cut off at the end carries i past the size and ends it.
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        // U+FE00 ... U+FE0F are EF B8 80 ... EF B8 8F.
        const bool selector = length == 3 && i + 2 < utf8.size() && lead == 0xEF &&
                              static_cast<unsigned char>(utf8[i + 1]) == 0xB8 &&
                              (static_cast<unsigned char>(utf8[i + 2]) & 0xF0) == 0x80;
        if (!selector) ++count;
        i += length;
    }
    return count;
}

KeyFace faceOf(const KeyView& key) {
    KeyFace face;
    face.body = {key.frame.x + KeyFace::inset, key.frame.y + KeyFace::inset, key.frame.width - 2 * KeyFace::inset,
                 key.frame.height - 2 * KeyFace::inset};
    const bool character = key.spec.action == KeyAction::text || key.spec.action == KeyAction::space;
    // Pressed wins over latched, so a shift key that is on still shows a new press.
    face.fill = key.down      ? KeyFace::Fill::pressed
                : key.latched ? KeyFace::Fill::latched
                : character   ? KeyFace::Fill::character
                              : KeyFace::Fill::function;
    face.label = key.spec.action == KeyAction::text && key.shifted ? upperCased(key.spec.label) : key.spec.label;
    // The left arrow's label, two code points with its selector, counts as 1 and gets the large
    // font; "123" counts as 3 and gets the small one.
    face.fontPoints = characterCount(face.label) < 3 ? KeyFace::largeFont : KeyFace::smallFont;
    return face;
}

}  // namespace quorvia
