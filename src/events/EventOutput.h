// The event-output port: what the poster asks the desktop to do, in the engine's own terms.
//
// Every operation is one decision of the poster (a move, a press with its click count, a scroll
// step with its phase). How it reaches the desktop is the implementation's business: the desktops
// that take a wheel share its rules (WheelOutput) and turn its steps into their own requests, the
// dry run prints one line. Implementations never throw; one that cannot deliver drops the event
// and logs once.
//
// Points are global display points, top-left origin, as the mapper gives them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "events/Shortcut.h"
#include "events/WheelStep.h"
#include "mapping/Geometry.h"

namespace quorvia {

enum class MouseButton : std::uint8_t { left, right };

// Phases of a continuous scroll. The values are the dry-run case order, nothing more.
enum class ScrollPhase : std::uint8_t { none, began, changed, ended, cancelled };
// `continue_` is printed as "continue" (the plain word is reserved in C++).
enum class MomentumPhase : std::uint8_t { none, begin, continue_, end };
enum class GesturePhase : std::uint8_t { began, changed, ended, cancelled };

// One step of a continuous scroll: pixels, positive when the fingers move right or down.
struct ScrollStep {
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    ScrollPhase phase = ScrollPhase::none;
    MomentumPhase momentum = MomentumPhase::none;
    Point at;
    // What one wheel click scrolls in the view under `at`, for outputs that send wheel clicks.
    WheelStep wheel;
};

class EventOutput {
public:
    virtual ~EventOutput() = default;

    virtual void move(Point p) = 0;
    // A button goes down or up at p; `clicks` is the click count of the sequence (1 to 3).
    virtual void press(MouseButton button, Point p, int clicks) = 0;
    virtual void release(MouseButton button, Point p, int clicks) = 0;
    // The pointer moves with the left button held.
    virtual void drag(Point p, int clicks) = 0;
    virtual void scroll(const ScrollStep& step) = 0;
    // Zoom and rotation gestures at `at`: a began step opens the gesture, an ended or cancelled
    // one closes it. `value` is the step's magnification (fraction) or rotation (degrees).
    virtual void magnify(double value, GesturePhase phase, Point at) = 0;
    virtual void rotate(double value, GesturePhase phase, Point at) = 0;
    // Types the shortcut's key chord once, or says its one half (down, then up).
    virtual void shortcut(const Shortcut& shortcut, bool down) = 0;
    // A key, by its keysym, goes down or up: the on-screen keyboard's editing and arrow keys.
    virtual void key(std::uint32_t keysym, bool down) = 0;
    // Types UTF-8 text as the characters themselves, whatever the keyboard layout: each goes down
    // and up once. A character this desktop cannot type is skipped.
    virtual void text(std::string_view utf8) = 0;

};

}  // namespace quorvia
