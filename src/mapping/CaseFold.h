// Case folding for matching display names without regard to case, in any script a monitor's name
// or a user's setting is likely to be written in: Latin (with the Latin-1 Supplement and Latin
// Extended-A), Greek and Cyrillic.
//
// Unicode's simple case folding (one code point to one code point), so "ÉCRAN" matches "écran"
// and "ΟΘΌΝΗ" matches "οθόνη"; foldings that change the length ("ß" to "ss") are left out. Self-made
// rather than the C library's towlower, whose answer depends on the process's locale.
#pragma once

#include <string>
#include <string_view>

namespace quorvia::CaseFold {

// The code point's folded form; the code point itself when it has none here.
char32_t codePoint(char32_t c);

// The text with every code point folded. Bytes that are not well-formed UTF-8 pass through as
// they are, so a name that is not UTF-8 still matches itself.
std::string text(std::string_view utf8);

// Whether `needle` occurs in `haystack` once both are folded; an empty needle always does.
bool contains(std::string_view haystack, std::string_view needle);

}  // namespace quorvia::CaseFold
