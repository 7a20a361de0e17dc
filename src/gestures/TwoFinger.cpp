// Two fingers: telling a scroll from a pinch, a twist and a tap, then following the pinch
// (magnify) or the twist (rotate).
#include <cmath>
#include <numbers>

#include "gestures/GestureEngine.h"
#include "gestures/PointMath.h"
#include "settings/Log.h"

namespace quorvia {

using namespace pointmath;

GestureEngine::StateData GestureEngine::beginTwo(bool stoppedGlide) {
    const Touch first = touches_[0];
    const Touch second = touches_[1];
    TwoFingers s;
    s.scroll = beginScroll(std::span<const Touch>(touches_).first(2));
    s.ids[0] = first.id;
    s.ids[1] = second.id;
    s.startDist = distance(first.point, second.point);
    s.startAngle = std::atan2(second.point.y - first.point.y, second.point.x - first.point.x);
    s.startCenter = midpoint(first.point, second.point);
    s.stoppedGlide = stoppedGlide;
    return s;
}

GestureEngine::Next GestureEngine::onTwoFingers(Event event, TwoFingers& s) {
    switch (event) {
        case Event::frame: break;
        case Event::lift:
        case Event::silence: endTwoFingerTap(s); return Idle{};
        case Event::palm:
        case Event::reset: return cancelled(event);
        case Event::tick:
        case Event::realMouse:
        case Event::glideStep: return std::nullopt;
    }
    const std::size_t n = touches_.size();
    // A third finger makes a multi-finger gesture; one finger alone waits for the other.
    if (n >= 3) return beginMulti();
    if (n <= 1) return std::nullopt;
    return classifyTwoFingers(s);
}

GestureEngine::Next GestureEngine::classifyTwoFingers(TwoFingers& s) {
    const Touch* first = find(s.ids[0]);
    const Touch* second = find(s.ids[1]);
    if (first == nullptr || second == nullptr) return std::nullopt;
    const Point a = first->point;
    const Point b = second->point;

    const double d = distance(a, b);
    const double angle = std::atan2(b.y - a.y, b.x - a.x);
    const Point m = midpoint(a, b);
    // How far the pair has travelled, how much the gap changed, and how far each finger has
    // gone round the midpoint.
    const double move = distance(s.startCenter, m);
    const double spread = std::abs(d - s.startDist);
    const double arc = s.startDist * std::abs(wrapAngle(angle - s.startAngle)) * 0.5;
    const double limit = twoFingerTravelFactor * move;

    if (config_.pinchZoom && spread > pinchSpreadPoints && spread > limit && spread >= arc) {
        out_.magnify(0, EventPoster::GesturePhase::began, s.scroll.at);
        log("pinch started");
        return Pinching{{s.ids[0], s.ids[1]}, s.scroll.at, d};
    }
    if (config_.rotate && arc > rotateArcPoints && arc > limit && arc > spread) {
        out_.rotate(0, EventPoster::GesturePhase::began, s.scroll.at);
        log("rotate started");
        return Rotating{{s.ids[0], s.ids[1]}, s.scroll.at, angle};
    }
    if (!(move > config_.dragStartDistance)) return std::nullopt;
    // A scroll; the movement so far is not scrolled.
    Scrolling scroll;
    scroll.scroll = s.scroll;
    restartScroll(scroll.scroll, m, 2);
    return scroll;
}

// Nothing was scrolled. Two fingers that were never told apart, lifted quickly, and did not stop
// a glide are a right click where they touched down.
void GestureEngine::endTwoFingerTap(const TwoFingers& s) {
    if (s.stoppedGlide) return;
    if (!(now_ - s.scroll.startTime < config_.twoFingerTapSeconds)) return;
    rightClick(s.scroll.at);
    log("two-finger tap: right click");
}

GestureEngine::Next GestureEngine::onPinching(Event event, Pinching& s) {
    switch (event) {
        case Event::frame: break;
        case Event::lift:
        case Event::silence:
            out_.magnify(0, EventPoster::GesturePhase::ended, s.at);
            log("pinch ended");
            return Idle{};
        case Event::palm:
        case Event::reset: out_.magnify(0, EventPoster::GesturePhase::cancelled, s.at); return cancelled(event);
        case Event::tick:
        case Event::realMouse:
        case Event::glideStep: return std::nullopt;
    }
    const Touch* first = find(s.ids[0]);
    const Touch* second = find(s.ids[1]);
    if (first == nullptr || second == nullptr || !(s.lastDist > 1)) return std::nullopt;
    const double d = distance(first->point, second->point);
    // Relative change since the last frame: spreading zooms in, pinching zooms out. A change too
    // small to post is dropped, not accumulated.
    const double amount = (d / s.lastDist - 1) * config_.pinchSensitivity;
    s.lastDist = d;
    if (std::abs(amount) > smallestMagnify) out_.magnify(amount, EventPoster::GesturePhase::changed, s.at);
    return std::nullopt;
}

GestureEngine::Next GestureEngine::onRotating(Event event, Rotating& s) {
    switch (event) {
        case Event::frame: break;
        case Event::lift:
        case Event::silence:
            out_.rotate(0, EventPoster::GesturePhase::ended, s.at);
            log("rotate ended");
            return Idle{};
        case Event::palm:
        case Event::reset: out_.rotate(0, EventPoster::GesturePhase::cancelled, s.at); return cancelled(event);
        case Event::tick:
        case Event::realMouse:
        case Event::glideStep: return std::nullopt;
    }
    const Touch* first = find(s.ids[0]);
    const Touch* second = find(s.ids[1]);
    if (first == nullptr || second == nullptr) return std::nullopt;
    const Point a = first->point;
    const Point b = second->point;
    const double angle = std::atan2(b.y - a.y, b.x - a.x);
    const double delta = wrapAngle(angle - s.lastAngle);
    s.lastAngle = angle;
    // y grows downwards, so a clockwise turn on screen is a positive angle; the gesture wants it
    // negative.
    const double degrees = delta * -180 / std::numbers::pi;
    if (std::abs(degrees) > smallestRotateDegrees) out_.rotate(degrees, EventPoster::GesturePhase::changed, s.at);
    return std::nullopt;
}

}  // namespace quorvia
