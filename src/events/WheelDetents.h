// How scrolls and pinches become turns of a mouse wheel, for desktops that take wheels but no
// pixel scroll and no zoom gesture.
//
// A scroll's points are divided by what one detent (one wheel click) scrolls in the view under
// the fingers (WheelStep; 60 points where unknown). Whole detents go out as they fill; the rest
// waits for the next step, so a slow scroll loses nothing. When a scroll or its glide ends, what
// is left becomes the nearest number of detents: dropped, it would leave the content half a
// detent behind the fingers at every lift, on average. A cancelled scroll only drops it. Nothing
// of one scroll carries into the next.
//
// The same turn also comes in 120ths of a detent, the unit of the kernel's high-resolution wheel
// and of Wayland's value120: those receivers scroll smoothly, so only the fraction below one
// unit waits, and nothing is rounded up at the end.
//
// A pinch is Ctrl with the wheel, one detent per tenth of magnification, the zoom step of
// browsers and editors; what is left when the pinch ends is dropped.
#pragma once

#include <cstdint>

#include "events/EventOutput.h"

namespace quorvia {

// One step of a wheel, in the direction the kernel and X count: vertical positive turns the wheel
// up (away from the user), so the content moves down, as fingers moving down pull it; horizontal
// positive turns it right, as fingers moving left do.
struct WheelTurn {
    // Whole detents: the clicks of a receiver that reads nothing finer.
    std::int32_t vertical = 0;
    std::int32_t horizontal = 0;
    // The turn in 120ths of a detent.
    std::int32_t vertical120 = 0;
    std::int32_t horizontal120 = 0;

    bool operator==(const WheelTurn&) const = default;
};

class WheelDetents {
public:
    // How far content moves for one wheel click in a Qt scroll area: three lines of 20 pixels
    // (QApplication::wheelScrollLines), measured under Xvfb; Qt's device-independent pixels, so
    // points. Used where the probes learnt no step of the view.
    static constexpr double defaultPointsPerDetent = 60.0;
    // A learnt step below this (points) is taken as a misreading: a detent every few points would
    // flood the desktop with clicks during a glide.
    static constexpr double smallestPointsPerDetent = 4.0;
    static constexpr std::int32_t unitsPerDetent = 120;
    // Magnification (a fraction) per Ctrl + wheel detent.
    static constexpr double magnificationPerDetent = 0.1;
    // More detents than this in one step is no finger's doing: the rest waits for the next step,
    // rather than flooding the desktop.
    static constexpr std::int32_t maxDetentsPerStep = 100;

    // The wheel's turn for one scroll step of the poster.
    WheelTurn scroll(const ScrollStep& step);
    // Whole Ctrl + wheel detents for one magnify step, positive zooming in (the wheel turned up).
    std::int32_t magnify(double value, GesturePhase phase);

private:
    // One wheel's part of a scroll not yet sent, in points and in units.
    struct Axis {
        double points = 0;
        double units = 0;
    };
    static void turn(Axis& axis, double points, double pointsPerDetent, bool ends, std::int32_t& detents,
                     std::int32_t& units);

    Axis vertical_;
    Axis horizontal_;
    double magnification_ = 0;
};

}  // namespace quorvia
