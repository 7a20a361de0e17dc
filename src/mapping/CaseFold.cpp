#include "mapping/CaseFold.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace quorvia::CaseFold {

namespace {

// A run of code points that fold by the same offset. With `everyOther`, only the first, third,
// fifth... of the run fold (upper and lower case alternate there); the others are already folded.
struct Rule {
    char32_t first;
    char32_t last;
    std::int32_t offset;
    bool everyOther = false;
};

// From Unicode's CaseFolding.txt, statuses C and S, for the blocks up to Cyrillic Supplement that
// names use, in order of code point. U+0130 (capital I with dot) has no simple folding.
constexpr std::array rules{
    // Basic Latin and the Latin-1 Supplement.
    Rule{0x0041, 0x005A, 32},
    Rule{0x00B5, 0x00B5, 0x03BC - 0x00B5},  // micro sign: Greek mu
    Rule{0x00C0, 0x00D6, 32},
    Rule{0x00D8, 0x00DE, 32},
    // Latin Extended-A.
    Rule{0x0100, 0x012E, 1, true},
    Rule{0x0132, 0x0136, 1, true},
    Rule{0x0139, 0x0147, 1, true},
    Rule{0x014A, 0x0176, 1, true},
    Rule{0x0178, 0x0178, 0x00FF - 0x0178},  // Y with diaeresis: its lower case is in Latin-1
    Rule{0x0179, 0x017D, 1, true},
    Rule{0x017F, 0x017F, 0x0073 - 0x017F},  // long s
    // Greek.
    Rule{0x0345, 0x0345, 0x03B9 - 0x0345},  // combining iota subscript
    Rule{0x0370, 0x0372, 1, true},
    Rule{0x0376, 0x0376, 1},
    Rule{0x037F, 0x037F, 0x03F3 - 0x037F},
    Rule{0x0386, 0x0386, 0x03AC - 0x0386},
    Rule{0x0388, 0x038A, 0x03AD - 0x0388},
    Rule{0x038C, 0x038C, 0x03CC - 0x038C},
    Rule{0x038E, 0x038F, 0x03CD - 0x038E},
    Rule{0x0391, 0x03A1, 32},
    Rule{0x03A3, 0x03AB, 32},
    Rule{0x03C2, 0x03C2, 1},  // final sigma
    Rule{0x03CF, 0x03CF, 0x03D7 - 0x03CF},
    Rule{0x03D0, 0x03D0, 0x03B2 - 0x03D0},  // symbol forms of beta, theta, phi, pi
    Rule{0x03D1, 0x03D1, 0x03B8 - 0x03D1},
    Rule{0x03D5, 0x03D5, 0x03C6 - 0x03D5},
    Rule{0x03D6, 0x03D6, 0x03C0 - 0x03D6},
    Rule{0x03D8, 0x03EE, 1, true},
    Rule{0x03F0, 0x03F0, 0x03BA - 0x03F0},  // symbol forms of kappa, rho, theta, epsilon
    Rule{0x03F1, 0x03F1, 0x03C1 - 0x03F1},
    Rule{0x03F4, 0x03F4, 0x03B8 - 0x03F4},
    Rule{0x03F5, 0x03F5, 0x03B5 - 0x03F5},
    Rule{0x03F7, 0x03F7, 1},
    Rule{0x03F9, 0x03F9, 0x03F2 - 0x03F9},
    Rule{0x03FA, 0x03FA, 1},
    Rule{0x03FD, 0x03FF, 0x037B - 0x03FD},
    // Cyrillic and Cyrillic Supplement.
    Rule{0x0400, 0x040F, 0x0450 - 0x0400},
    Rule{0x0410, 0x042F, 32},
    Rule{0x0460, 0x0480, 1, true},
    Rule{0x048A, 0x04BE, 1, true},
    Rule{0x04C0, 0x04C0, 0x04CF - 0x04C0},
    Rule{0x04C1, 0x04CD, 1, true},
    Rule{0x04D0, 0x04FE, 1, true},
    Rule{0x0500, 0x052E, 1, true},
};

static_assert(std::is_sorted(rules.begin(), rules.end(), [](const Rule& a, const Rule& b) { return a.last < b.first; }));

// The code point that starts `bytes` and its length in bytes; length 0 when the bytes there are
// not well-formed UTF-8 (a stray continuation byte, a cut-off sequence, an overlong form, a
// surrogate or a value beyond U+10FFFF).
struct Decoded {
    char32_t c = 0;
    std::size_t length = 0;
};

Decoded decode(std::string_view bytes) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return {lead, 1};
    std::size_t length = 0;
    char32_t c = 0;
    char32_t least = 0;  // the smallest value this length may carry
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        c = lead & 0x1F;
        least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        c = lead & 0x0F;
        least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        c = lead & 0x07;
        least = 0x10000;
    } else {
        return {};
    }
    if (bytes.size() < length) return {};
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return {};
        c = c << 6 | (byte(i) & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {};
    return {c, length};
}

void encode(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

char32_t codePoint(char32_t c) {
    const auto rule = std::lower_bound(rules.begin(), rules.end(), c, [](const Rule& r, char32_t v) { return r.last < v; });
    if (rule == rules.end() || c < rule->first) return c;
    if (rule->everyOther && (c - rule->first) % 2 != 0) return c;
    return static_cast<char32_t>(static_cast<std::int32_t>(c) + rule->offset);
}

std::string text(std::string_view utf8) {
    std::string folded;
    folded.reserve(utf8.size());
    while (!utf8.empty()) {
        const Decoded d = decode(utf8);
        if (d.length == 0) {
            folded += utf8.front();
            utf8.remove_prefix(1);
            continue;
        }
        encode(codePoint(d.c), folded);
        utf8.remove_prefix(d.length);
    }
    return folded;
}

bool contains(std::string_view haystack, std::string_view needle) {
    return text(haystack).find(text(needle)) != std::string::npos;
}

}  // namespace quorvia::CaseFold
