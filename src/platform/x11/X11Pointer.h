// The pointer port on X11: where the pointer is on the root window, and warping it back.
// Root-window coordinates are the global top-left display points the rest of the program uses.
#pragma once

#include "gestures/Pointer.h"
#include "platform/x11/X11Connection.h"

namespace quorvia {

class X11Pointer final : public Pointer {
public:
    // The connection must outlive the pointer.
    explicit X11Pointer(X11Connection& connection);

    std::optional<Point> location() override;
    // XWarpPointer makes no input event, so the real-mouse watcher never sees a warp.
    void warp(Point p) override;

private:
    X11Connection& connection_;
};

}  // namespace quorvia
