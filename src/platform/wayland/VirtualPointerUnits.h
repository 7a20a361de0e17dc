// What a wlroots virtual pointer is told, in its own units: absolute positions as a fraction of the
// output layout's extent, and wheel turns as axis values with their wheel clicks.
#pragma once

#include <cstdint>

#include "events/WheelDetents.h"
#include "mapping/Geometry.h"

namespace quorvia {

// A position over the layout: x of xExtent, y of yExtent. The compositor spreads the extent over
// the whole layout, so a unit is a sixteenth of a point and no position is lost to rounding.
struct AbsolutePosition {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t xExtent = 1;
    std::uint32_t yExtent = 1;
    bool operator==(const AbsolutePosition&) const = default;
};

inline constexpr std::uint32_t unitsPerPoint = 16;

// `p` within `layout` (global points), pinned to its edges; a layout without area counts as one point.
AbsolutePosition absolutePosition(Point p, Rect layout);

// One wheel's part of a turn: its whole clicks and the axis value Wayland scrolls by with them
// (positive down or right).
struct WheelAxis {
    double value = 0;
    std::int32_t clicks = 0;
    bool any() const { return value != 0 || clicks != 0; }
    bool operator==(const WheelAxis&) const = default;
};

struct WheelAxes {
    WheelAxis vertical;
    WheelAxis horizontal;
    bool operator==(const WheelAxes&) const = default;
};

// The axis value sent with each click: half a mouse wheel's 15. Qt scrolls by the clicks alone
// (three lines each); GTK 3 by the value alone, a tenth of pow(page height, 2/3) pixels per unit,
// so 15 scrolled a screen-high text view about 2.3 times the default detent's 60 points. At 7.5 a
// click is about 70 pixels in a 900-pixel view and 40 in a 400-pixel one.
inline constexpr double axisValuePerClick = 7.5;

// The turn as Wayland axes: whole clicks only. Qt counts a frame without a click by its value as
// well as the clicks of the others, so the smooth parts between clicks would scroll it twice.
// The wheel turns up for positive vertical detents, which Wayland counts as negative (content
// scrolls towards the top); horizontal detents keep their sign.
WheelAxes wheelAxes(const WheelTurn& turn);

}  // namespace quorvia
