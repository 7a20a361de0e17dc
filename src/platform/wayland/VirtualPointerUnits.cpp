/*
 * Turns points of the layout and wheel turns into the numbers a virtual pointer request carries.
 * Extents are computed first, since each coordinate is clamped against the extent of its own side.
 */
#include "platform/wayland/VirtualPointerUnits.h"

#include <algorithm>
#include <cmath>

namespace quorvia {

namespace {

// The extent of one side in units, at least one point's worth and within the protocol's 32 bits.
std::uint32_t extentOf(double points) {
    const double whole = std::isfinite(points) ? std::max(1.0, std::ceil(points)) : 1.0;
    // Capped before the conversion: 1.0e8 points times 16 is 1.6e9, which still fits in 32 bits.
    return static_cast<std::uint32_t>(std::min(whole, 1.0e8) * unitsPerPoint);
}

std::uint32_t along(double point, double origin, std::uint32_t extent) {
    const double units = std::round((point - origin) * unitsPerPoint);
    if (!(units > 0)) return 0;  // also NaN
    return units >= extent ? extent : static_cast<std::uint32_t>(units);
}

}  // namespace

AbsolutePosition absolutePosition(Point p, Rect layout) {
    AbsolutePosition position;
    position.xExtent = extentOf(layout.width);
    position.yExtent = extentOf(layout.height);
    position.x = along(p.x, layout.x, position.xExtent);
    position.y = along(p.y, layout.y, position.yExtent);
    return position;
}

WheelAxes wheelAxes(const WheelTurn& turn) {
    WheelAxes axes;
    // Two clicks up give a value of -15 with -2 clicks.
    axes.vertical = {-turn.vertical * axisValuePerClick, -turn.vertical};
    axes.horizontal = {turn.horizontal * axisValuePerClick, turn.horizontal};
    return axes;
}

}  // namespace quorvia
