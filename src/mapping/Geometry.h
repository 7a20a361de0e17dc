// Values of global display space: points, origin at the top-left corner of the main display,
// y growing downwards (on X11 the root window's pixels divided by its one scale factor).
#pragma once

#include <algorithm>

namespace quorvia {

struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

struct Rect {
    double x = 0;  // origin: the top-left corner
    double y = 0;
    double width = 0;
    double height = 0;

    double minX() const { return x; }
    double minY() const { return y; }
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    bool contains(Point p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
    bool operator==(const Rect&) const = default;
};

// A physical size in millimetres.
struct SizeMM {
    double width = 0;
    double height = 0;
    bool operator==(const SizeMM&) const = default;
};

}  // namespace quorvia
