#include "platform/x11/X11Pointer.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cmath>

namespace quorvia {

X11Pointer::X11Pointer(X11Connection& connection, double pixelsPerPoint)
    : connection_(connection), pixelsPerPoint_(std::isfinite(pixelsPerPoint) && pixelsPerPoint > 0 ? pixelsPerPoint : 1) {}

std::optional<Point> X11Pointer::location() {
    Window root = 0;
    Window child = 0;
    int rootX = 0;
    int rootY = 0;
    int winX = 0;
    int winY = 0;
    unsigned int mask = 0;
    // One round trip: the answer is needed now, at touch-down, not later.
    if (XQueryPointer(connection_.display(), connection_.rootWindow(), &root, &child, &rootX, &rootY, &winX, &winY,
                      &mask) == False) {
        return std::nullopt;  // the pointer is on another screen of the display
    }
    return Point{rootX / pixelsPerPoint_, rootY / pixelsPerPoint_};
}

void X11Pointer::warp(Point p) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    // X coordinates are 16-bit; a point beyond them is pinned to the edge, never wrapped.
    const auto coordinate = [](double v) { return static_cast<int>(std::lround(std::clamp(v, -32768.0, 32767.0))); };
    XWarpPointer(connection_.display(), None, connection_.rootWindow(), 0, 0, 0, 0, coordinate(p.x * pixelsPerPoint_),
                 coordinate(p.y * pixelsPerPoint_));
    connection_.flush();
}

}  // namespace quorvia
