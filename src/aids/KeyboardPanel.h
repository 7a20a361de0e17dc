// The window the on-screen keyboard lives in, as the keyboard uses it: a panel that floats in
// front of everything and never takes the keyboard focus from the application being typed into.
//
// The panel hands the keyboard the pointer's button presses, drags and releases on it, in panel
// points (origin at its top-left corner); the driver's taps reach it as ordinary mouse clicks.
#pragma once

#include <functional>
#include <span>

#include "aids/KeyView.h"
#include "mapping/Geometry.h"

namespace quorvia {

class KeyboardPanel {
public:
    virtual ~KeyboardPanel() = default;

    // Makes the panel at `frame` (global display points), off screen. Replaces any earlier one.
    virtual void create(const Rect& frame) = 0;
    // Takes the panel away for good.
    virtual void destroy() = 0;
    // Brings it on screen in front of every window, without activating it.
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual bool visible() const = 0;
    // Draws these keys (frames in panel points) in place of those drawn before.
    virtual void draw(std::span<const KeyView> keys) = 0;

    // Set by the keyboard. The left button went down, moved while down, or went up.
    std::function<void(Point)> onMouseDown;
    std::function<void(Point)> onMouseDragged;
    std::function<void(Point)> onMouseUp;
};

}  // namespace quorvia
