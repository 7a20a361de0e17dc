/*
 * Passes scroll and pinch steps through one WheelDetents, which keeps the remainders, and on to
 * the back end's hooks.
 */
#include "events/WheelOutput.h"

#include "settings/Log.h"

namespace quorvia {

void WheelOutput::scroll(const ScrollStep& step) {
    wheel(step, detents_.scroll(step));
}

void WheelOutput::magnify(double value, GesturePhase phase, Point at) {
    if (phase == GesturePhase::began) pinchBegan(at);
    if (const std::int32_t detents = detents_.magnify(value, phase); detents != 0) zoom(detents, at);
    // Comes after the zoom, because the ending step can still fill a detent.
    if (phase == GesturePhase::ended || phase == GesturePhase::cancelled) pinchEnded();
}

void WheelOutput::rotate(double, GesturePhase, Point) {
    if (rotationLogged_) return;
    rotationLogged_ = true;
    log(noRotationLine_);
}

}  // namespace quorvia
