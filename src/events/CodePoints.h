// UTF-8 text as code points, for the outputs that type text one character at a time. A malformed
// byte stands for itself as U+FFFD, so text from anywhere is safe to walk.
#pragma once

#include <string_view>

namespace quorvia {

template <typename Visit>
void forEachCodePoint(std::string_view utf8, Visit visit) {
    constexpr char32_t replacement = 0xFFFD;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        std::size_t length = 0;
        char32_t cp = 0;
        if (lead < 0x80) {
            length = 1;
            cp = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            cp = lead & 0x1Fu;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            cp = lead & 0x0Fu;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            cp = lead & 0x07u;
        }
        bool valid = length > 0 && i + length <= utf8.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            valid = (next & 0xC0) == 0x80;
            cp = (cp << 6) | (next & 0x3Fu);
        }
        if (!valid) {
            visit(replacement);
            ++i;
            continue;
        }
        visit(cp);
        i += length;
    }
}

}  // namespace quorvia
