// Where a global point lies in the screen-cast streams of a GNOME session: mutter places absolute
// motion by a stream and a position in that stream's own pixels, one stream per monitor.
//
// A monitor holds the points of its rectangle from its top-left corner up to, not including, its
// right and bottom edges, so a point on a shared edge belongs to the monitor right of or below it.
// A point on no monitor (between monitors of different sizes, or off the desktop) goes to the
// nearest monitor's nearest pixel: the pointer stays as close to the finger as the desktop allows.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "mapping/Geometry.h"

namespace quorvia {

struct MonitorStream {
    std::string connector;      // "Meta-0", "DP-1"
    Rect points;                // the monitor in global points
    std::string stream;         // the stream's object path; empty while none records it
    double pixelsPerPoint = 1;  // the stream's pixels across the monitor's points
};

struct StreamPoint {
    std::size_t monitor = 0;  // index into the monitors given
    double x = 0;             // stream pixels from the monitor's top-left corner
    double y = 0;
    bool operator==(const StreamPoint&) const = default;
};

// The monitor that shows p, or the nearest, with p in its stream's pixels. Monitors without a
// stream are passed over; nothing when no monitor has one, or p is not a number.
std::optional<StreamPoint> streamPoint(std::span<const MonitorStream> monitors, Point p);

}  // namespace quorvia
