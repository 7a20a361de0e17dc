// One key of the on-screen keyboard as the panel shows it: where it lies, its state, and how it
// is drawn. A plain value: the keyboard owns the list and the panel draws what it is given.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "aids/KeyboardLayout.h"
#include "mapping/Geometry.h"

namespace quorvia {

struct KeyView {
    KeySpec spec;
    Rect frame;            // panel points, origin at the panel's top-left corner
    bool shifted = false;  // shift is on: text keys show upper-case labels
    bool latched = false;  // a shift key while shift is on: drawn highlighted
    bool down = false;     // being pressed: drawn highlighted
    Point start;           // where the current press began, panel points
    bool swiped = false;   // the current press became a swipe: its release does nothing
};

// How a key is drawn. Keys touch each other; the inset body makes the gaps between them.
struct KeyFace {
    enum class Fill { pressed, latched, character, function };

    static constexpr double inset = 3;         // points on every side of the frame
    static constexpr double cornerRadius = 9;  // points
    static constexpr double largeFont = 24;    // points, labels of fewer than 3 characters
    static constexpr double smallFont = 17;    // points, longer labels

    Rect body;
    Fill fill = Fill::character;
    std::string label;  // UTF-8
    double fontPoints = largeFont;
};

KeyFace faceOf(const KeyView& key);

// The label in upper case for a text key while shift is on; the keys type nothing but ASCII, so
// no locale is involved.
std::string upperCased(std::string text);

// Characters as a reader counts them: code points, less the variation selectors that only pick
// a presentation.
std::size_t characterCount(std::string_view utf8);

}  // namespace quorvia
