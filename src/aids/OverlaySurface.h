// The window the touch overlay draws its circles on, as the overlay uses it: one transparent,
// click-through window over a display, with a circle per finger.
#pragma once

#include <cstdint>
#include <optional>

#include "mapping/Geometry.h"

namespace quorvia {

class OverlaySurface {
public:
    virtual ~OverlaySurface() = default;

    // Covers `display` (global display points) in front of everything, passing every click through,
    // and gives the window's id so that the probes can look through it. Nothing when no window can
    // be shown that way; the surface has logged why.
    virtual std::optional<std::uint64_t> open(const Rect& display) = 0;
    // Takes the window and every circle away at once.
    virtual void close() = 0;

    // Shows circle `circle` centred at `at` (window points), creating it on first use; it jumps
    // there without animation. Circles are numbered by the overlay, never twice.
    virtual void place(std::uint64_t circle, Point at) = 0;
    // Starts the circle's fade: it grows by half and becomes transparent over `seconds`.
    virtual void fadeOut(std::uint64_t circle, double seconds) = 0;
    // Removes the circle for good.
    virtual void remove(std::uint64_t circle) = 0;
};

}  // namespace quorvia
