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

// One wheel's part of a turn: the axis value Wayland scrolls by (positive down or right, in the
// units a mouse wheel gives: 15 per click) and its whole clicks, 0 for a turn below one click.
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

// What a mouse wheel reports for one click, in axis units, the same on every Wayland compositor
// that reads a wheel through libinput.
inline constexpr double axisValuePerClick = 15.0;

// The turn as Wayland axes. The wheel turns up for positive vertical detents, which Wayland counts
// as negative (content scrolls towards the top); horizontal detents keep their sign.
WheelAxes wheelAxes(const WheelTurn& turn);

}  // namespace quorvia
