// An event output for desktops that scroll and zoom with a mouse wheel: X11 (XTest), the uinput
// device, and the Wayland desktops' virtual pointers. It owns the rules (WheelDetents) and says
// once in the log that rotation is skipped; the back end only turns each wheel step into its own
// requests.
#pragma once

#include <cstdint>
#include <string_view>

#include "events/EventOutput.h"
#include "events/WheelDetents.h"

namespace quorvia {

class WheelOutput : public EventOutput {
public:
    void scroll(const ScrollStep& step) final;
    void magnify(double value, GesturePhase phase, Point at) final;
    // No wheel rotates: the gesture is dropped, and the log line is written at the first one.
    void rotate(double value, GesturePhase phase, Point at) final;

protected:
    // `noRotationLine` is the log line for the skipped rotation, a literal.
    explicit WheelOutput(std::string_view noRotationLine) : noRotationLine_(noRotationLine) {}

private:
    // Every scroll step, with the wheel's turn for it, which is often none: a receiver that takes
    // smooth scrolls in points reads the step itself, and its phases.
    virtual void wheel(const ScrollStep& step, const WheelTurn& turn) = 0;
    // Ctrl held down around the vertical wheel turned `detents` (never 0; positive is up, zooming
    // in), with the pointer at `at`.
    virtual void zoom(std::int32_t detents, Point at) = 0;
    // A pinch begins, and ends or is cancelled, around its zooms: for a back end that holds Ctrl
    // for the whole pinch, where a modifier sent just before the wheel can reach the application
    // after it.
    virtual void pinchBegan(Point /*at*/) {}
    virtual void pinchEnded() {}

    WheelDetents detents_;
    std::string_view noRotationLine_;
    bool rotationLogged_ = false;
};

}  // namespace quorvia
