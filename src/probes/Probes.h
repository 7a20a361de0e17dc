// The desktop-probe port: what the gesture engine and the on-screen keyboard ask about the desktop
// under a point or in focus.
//
// The base class answers as if nothing were known: no point scrolls, no window lies anywhere and
// no text field has focus. That is what the engine runs with until an accessibility probe exists
// for the desktop, and what tests and tools use when they need a fixed answer. DesktopProbes
// answers from the accessibility tree and the window stack.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <unordered_set>

#include "events/WheelStep.h"
#include "mapping/Geometry.h"

namespace quorvia {

class Probes {
public:
    virtual ~Probes() = default;

    // The frame that stands for "a text input has focus but its frame cannot be read": larger
    // than any desktop, so it contains every point.
    static constexpr Rect infiniteRect{-1e300, -1e300, std::numeric_limits<double>::infinity(),
                                       std::numeric_limits<double>::infinity()};
    static bool isInfinite(const Rect& r) { return r.width == std::numeric_limits<double>::infinity(); }

    // Whether a one-finger swipe starting at p (global display points) should scroll rather than
    // drag. Must answer quickly: it runs on the main thread while contact frames arrive.
    virtual bool isScrollable(Point p);

    // What one wheel click scrolls in the view under p (global display points), asked when a
    // scroll begins; 0 on an axis the probe knows nothing of. Bounded in time like isScrollable.
    virtual WheelStep wheelStepAt(Point p);

    // The process id of the owner of the front-most visible window under p, looking through the
    // windows in seeThroughWindowNumbers.
    virtual std::optional<std::int32_t> appUnder(Point p);

    // Whether p lies on something that scrolls in one of this program's own windows.
    virtual bool ownWindowScrolls(Point p);

    // Whether the element with keyboard focus takes text.
    virtual bool focusedElementIsEditable();

    // The frame of the focused text input in global display points; none when no text input has
    // focus; infiniteRect when one has focus but its frame cannot be read.
    virtual std::optional<Rect> focusedEditableFrame();

    // Asks the application with this process id to expose its web content to the probes.
    virtual void enableWebAccessibility(std::int32_t pid);

    // Window ids (X11 window numbers) the probes look through: the touch overlay registers its
    // window here so a finger on a circle probes the window below it.
    std::unordered_set<std::uint64_t> seeThroughWindowNumbers;

    // A probe that knows nothing, shared by everyone who was given no other.
    static Probes& none();
};

}  // namespace quorvia
