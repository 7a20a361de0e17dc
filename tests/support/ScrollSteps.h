// Scroll steps as the poster hands them to an output, for the tests of the wheel rules and of the
// back ends that turn them into wheel clicks.
#pragma once

#include <vector>

#include "events/EventOutput.h"

namespace quorvia::testing {

inline ScrollStep step(int dx, int dy, ScrollPhase phase, MomentumPhase momentum = MomentumPhase::none,
                       WheelStep wheel = {}) {
    return ScrollStep{dx, dy, phase, momentum, Point{200, 150}, wheel};
}

// A scroll gesture: began, `count` changed steps of (dx, dy), ended, all in a view whose wheel
// step is `wheel` (the default where 0).
inline std::vector<ScrollStep> slowScroll(int dx, int dy, int count, WheelStep wheel = {}) {
    std::vector<ScrollStep> steps{step(0, 0, ScrollPhase::began, MomentumPhase::none, wheel)};
    for (int i = 0; i < count; ++i) steps.push_back(step(dx, dy, ScrollPhase::changed, MomentumPhase::none, wheel));
    steps.push_back(step(0, 0, ScrollPhase::ended, MomentumPhase::none, wheel));
    return steps;
}

inline std::vector<ScrollStep> operator+(std::vector<ScrollStep> a, const std::vector<ScrollStep>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace quorvia::testing
