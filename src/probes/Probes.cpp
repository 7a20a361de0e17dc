/*
 * Each default ignores its argument and returns at once, so a subclass overrides only what it can
 * answer; none() builds its one mutable instance at the first call.
 */
#include "probes/Probes.h"

namespace quorvia {

bool Probes::isScrollable(Point) { return false; }

WheelStep Probes::wheelStepAt(Point) { return {}; }

std::optional<std::int32_t> Probes::appUnder(Point) { return std::nullopt; }

bool Probes::ownWindowScrolls(Point) { return false; }

bool Probes::focusedElementIsEditable() { return false; }

std::optional<Rect> Probes::focusedEditableFrame() { return std::nullopt; }

void Probes::enableWebAccessibility(std::int32_t) {}

Probes& Probes::none() {
    static Probes instance;
    return instance;
}

}  // namespace quorvia
