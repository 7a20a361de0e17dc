// The desktop-probe port: what the gesture engine and the on-screen keyboard ask about the desktop
// under a point or in focus.
//
// The base class answers as if nothing were known: no point scrolls and no text field has focus.
// That is what the engine runs with until an accessibility probe exists for the desktop, and what
// tests and tools use when they need a fixed answer.
#pragma once

#include <cstdint>
#include <optional>

#include "mapping/Geometry.h"

namespace quorvia {

class Probes {
public:
    virtual ~Probes() = default;

    // Whether a one-finger swipe starting at p (global display points) should scroll rather than
    // drag. Must answer quickly: it runs on the main thread while contact frames arrive.
    virtual bool isScrollable(Point p);

    // The frame of the focused text input in global display points; none when no text input has
    // focus; an infinitely large rectangle when one has focus but its frame cannot be read.
    virtual std::optional<Rect> focusedEditableFrame();

    // Asks the application with this process id to expose its web content to the probes.
    virtual void enableWebAccessibility(std::int32_t pid);

    // A probe that knows nothing, shared by everyone who was given no other.
    static Probes& none();
};

}  // namespace quorvia
