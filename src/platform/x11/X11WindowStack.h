// The stack of top-level windows on X11, front to back, for the probes' "which application lies
// under this point".
//
// The root window's children in stacking order (XQueryTree lists the bottom first) include the
// override-redirect windows (menus, the touch overlay) that a window manager's client list leaves
// out. Under a reparenting window manager a top-level window is the manager's frame; its owner
// and opacity are read from the client window inside it. The questions about all windows are sent
// together (XCB on the same connection), so a desktop of many windows costs two or three round
// trips rather than a few per window.
#pragma once

#include <cstdint>

#include "probes/WindowStack.h"

namespace quorvia {

class X11Connection;

class X11WindowStack final : public WindowStack {
public:
    // The connection must outlive the stack.
    explicit X11WindowStack(X11Connection& connection) : connection_(connection) {}

    std::vector<StackedWindow> frontToBack() override;

private:
    X11Connection& connection_;
    std::uint32_t pidAtom_ = 0;
    std::uint32_t opacityAtom_ = 0;
};

}  // namespace quorvia
