#include "events/WheelDetents.h"

#include <algorithm>
#include <cmath>

namespace quorvia {

namespace {

constexpr double maxDetents = WheelDetents::maxDetentsPerStep;
constexpr double maxUnits = maxDetents * WheelDetents::unitsPerDetent;

// Whole detents in `amount`, toward zero. The nudge keeps three steps of 0.1 from counting as two.
std::int32_t wholeDetents(double amount, double unit) {
    const double detents = amount / unit;
    return static_cast<std::int32_t>(
        std::clamp(std::trunc(detents + std::copysign(1e-9, detents)), -maxDetents, maxDetents));
}

// Whole detents in `amount`, to the nearest; a half rounds away from zero.
std::int32_t nearestDetents(double amount, double unit) {
    return static_cast<std::int32_t>(std::clamp(std::round(amount / unit), -maxDetents, maxDetents));
}

// Points one detent scrolls: what the probes learnt of the view, or the default when they learnt
// nothing (0) or something no view scrolls by.
double pointsPerDetent(double learnt) {
    return std::isfinite(learnt) && learnt >= WheelDetents::smallestPointsPerDetent
               ? learnt
               : WheelDetents::defaultPointsPerDetent;
}

}  // namespace

void WheelDetents::turn(Axis& axis, double points, double perDetent, bool ends, std::int32_t& detents,
                        std::int32_t& units) {
    axis.points += points;
    detents = ends ? nearestDetents(axis.points, perDetent) : wholeDetents(axis.points, perDetent);
    axis.points -= detents * perDetent;
    const double total = axis.units + points * (unitsPerDetent / perDetent);
    const double whole = std::clamp(std::trunc(total), -maxUnits, maxUnits);
    axis.units = total - whole;
    units = static_cast<std::int32_t>(whole);
}

WheelTurn WheelDetents::scroll(const ScrollStep& step) {
    if (step.phase == ScrollPhase::began) vertical_ = horizontal_ = Axis{};
    const bool ends = step.phase == ScrollPhase::ended || step.momentum == MomentumPhase::end;
    WheelTurn wheel;
    // Content follows the fingers: fingers moving down turn the wheel up, fingers moving right
    // turn it left.
    turn(vertical_, step.dy, pointsPerDetent(step.wheel.vertical), ends, wheel.vertical, wheel.vertical120);
    turn(horizontal_, -static_cast<double>(step.dx), pointsPerDetent(step.wheel.horizontal), ends, wheel.horizontal,
         wheel.horizontal120);
    if (ends || step.phase == ScrollPhase::cancelled) vertical_ = horizontal_ = Axis{};
    return wheel;
}

std::int32_t WheelDetents::magnify(double value, GesturePhase phase) {
    if (phase == GesturePhase::began) magnification_ = 0;
    if (std::isfinite(value)) magnification_ += value;
    const std::int32_t detents = wholeDetents(magnification_, magnificationPerDetent);
    magnification_ -= detents * magnificationPerDetent;
    if (phase == GesturePhase::ended || phase == GesturePhase::cancelled) magnification_ = 0;
    return detents;
}

}  // namespace quorvia
