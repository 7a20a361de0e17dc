/*
 * Builds the two key tables that the keyboard lays out and acts on. Strings of single characters
 * become text keys through row, special keys come from key, and join strings them together into
 * rows. The widths are only relative: rows add up to different totals, and whoever lays them out
 * divides by rowUnits to make each fill the same space.
 */
#include "aids/KeyboardLayout.h"

namespace quorvia {

namespace {

// Labels of the special keys. The arrows carry U+FE0E so that they draw as text, not emoji.
constexpr std::string_view backspaceLabel = "\u232B";
constexpr std::string_view tabLabel = "\u21E5";
constexpr std::string_view shiftLabel = "\u21E7";
constexpr std::string_view leftLabel = "\u25C0\uFE0E";
constexpr std::string_view rightLabel = "\u25B6\uFE0E";
constexpr std::string_view hideLabel = "\u2328\uFE0E\u2193";

// The typed text stays empty, so what such a key does rests on its action alone.
KeySpec key(std::string_view label, KeyAction action, double width) {
    return KeySpec{std::string(label), action, {}, width};
}

std::vector<KeySpec> join(std::vector<KeySpec> first, const std::vector<KeySpec>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// The space bar, the arrows and the hide key, after each layout's mode key.
std::vector<KeySpec> bottomRow(std::string_view modeLabel) {
    // These widths add up to 11.6 units, while the top letter row has 10 + 1.5 = 11.5.
    return {key(modeLabel, KeyAction::mode, 1.6), key("", KeyAction::space, 6.6), key(leftLabel, KeyAction::left, 1.0),
            key(rightLabel, KeyAction::right, 1.0), key(hideLabel, KeyAction::hide, 1.4)};
}

}  // namespace

std::vector<KeySpec> row(std::string_view pieces) {
    std::vector<KeySpec> keys;
    while (!pieces.empty()) {
        const std::size_t end = pieces.find(' ');
        const std::string_view piece = pieces.substr(0, end);
        // The piece is both label and typed text; two spaces in a row give an empty piece, which
        // is skipped.
        if (!piece.empty()) keys.push_back(KeySpec{std::string(piece), KeyAction::text, std::string(piece), 1.0});
        // The last piece has no space after it. Without this break, npos + 1 would wrap to 0,
        // nothing would be removed and the loop would never end.
        if (end == std::string_view::npos) break;
        pieces.remove_prefix(end + 1);
    }
    return keys;
}

const KeyRows& letterRows() {
    // A function-local static is built once, so the returned reference stays valid for later
    // callers.
    static const KeyRows rows{
        join(row("q w e r t y u i o p"), {key(backspaceLabel, KeyAction::backspace, 1.5)}),
        join(join({key(tabLabel, KeyAction::tab, 1.2)}, row("a s d f g h j k l")), {key("return", KeyAction::enter, 1.6)}),
        join(join({key(shiftLabel, KeyAction::shift, 1.6)}, row("z x c v b n m , .")),
             {key(shiftLabel, KeyAction::shift, 1.2)}),
        bottomRow("123"),
    };
    return rows;
}

const KeyRows& symbolRows() {
    static const KeyRows rows{
        join(row("1 2 3 4 5 6 7 8 9 0"), {key(backspaceLabel, KeyAction::backspace, 1.5)}),
        join(row("- / : ; ( ) $ & @ \""), {key("return", KeyAction::enter, 1.6)}),
        join(row("# % * + = _ \\ | ~ ? !"), {KeySpec{"'", KeyAction::text, "'", 1.0}}),
        bottomRow("ABC"),
    };
    return rows;
}

double rowUnits(const std::vector<KeySpec>& keys) {
    double units = 0;
    for (const KeySpec& key : keys) units += key.width;
    return units;
}

}  // namespace quorvia
