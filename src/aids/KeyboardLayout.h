// The on-screen keyboard's keys and its two fixed layouts, letters and symbols: four rows each,
// listed from the top, keys from left to right, widths in key units (1 for an ordinary key).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorvia {

enum class KeyAction { text, backspace, enter, tab, shift, space, left, right, hide, mode };

struct KeySpec {
    std::string label;  // UTF-8, what the key shows
    KeyAction action = KeyAction::text;
    std::string text;    // what a text key types (UTF-8); empty for every other action
    double width = 1.0;  // key units
};

using KeyRows = std::vector<std::vector<KeySpec>>;

// One text key per piece of a string whose pieces are separated by single spaces; empty pieces
// give no key.
std::vector<KeySpec> row(std::string_view pieces);

// Built on first use, then shared.
const KeyRows& letterRows();
const KeyRows& symbolRows();

// The sum of a row's key widths, in key units.
double rowUnits(const std::vector<KeySpec>& keys);

}  // namespace quorvia
