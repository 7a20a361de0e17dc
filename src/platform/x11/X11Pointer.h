// The pointer port on X11: where the pointer is on the root window, and warping it back.
// The program speaks points; the root window counts pixels, pixelsPerPoint of them to a point in
// both directions (X11Scale).
#pragma once

#include "gestures/Pointer.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Scale.h"

namespace quorvia {

class X11Pointer final : public Pointer {
public:
    // The connection must outlive the pointer. The scale is the desktop's at construction unless
    // given.
    explicit X11Pointer(X11Connection& connection, double pixelsPerPoint = X11Scale::pixelsPerPoint());

    std::optional<Point> location() override;
    // XWarpPointer makes no input event, so the real-mouse watcher never sees a warp.
    void warp(Point p) override;

private:
    X11Connection& connection_;
    double pixelsPerPoint_;
};

}  // namespace quorvia
