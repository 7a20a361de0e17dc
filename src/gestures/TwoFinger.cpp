// Two fingers: telling a scroll from a pinch, a twist and a tap, then following the pinch
// (magnify) or the twist (rotate).
#include <cmath>
#include <numbers>

#include "gestures/GestureEngine.h"
#include "gestures/PointMath.h"
#include "settings/Log.h"

namespace quorvia {

using namespace pointmath;

void GestureEngine::beginTwo(double t) {
    const Touch first = touches_[0];
    const Touch second = touches_[1];
    beginScroll(std::span<const Touch>(touches_).first(2), t);
    twoIDs_[0] = first.id;
    twoIDs_[1] = second.id;
    twoStartDist_ = distance(first.point, second.point);
    twoStartAngle_ = std::atan2(second.point.y - first.point.y, second.point.x - first.point.x);
    twoStartCenter_ = midpoint(first.point, second.point);
}

void GestureEngine::classifyTwoFingers(double t) {
    if (touches_.size() != 2) return;
    const Touch* first = find(twoIDs_[0]);
    const Touch* second = find(twoIDs_[1]);
    if (first == nullptr || second == nullptr) return;
    const Point a = first->point;
    const Point b = second->point;

    const double d = distance(a, b);
    const double angle = std::atan2(b.y - a.y, b.x - a.x);
    const Point m = midpoint(a, b);
    // How far the pair has travelled, how much the gap changed, and how far each finger has
    // gone round the midpoint.
    const double move = distance(twoStartCenter_, m);
    const double spread = std::abs(d - twoStartDist_);
    const double arc = twoStartDist_ * std::abs(wrapAngle(angle - twoStartAngle_)) * 0.5;
    const double limit = twoFingerTravelFactor * move;

    if (config_.pinchZoom && spread > pinchSpreadPoints && spread > limit && spread >= arc) {
        setState(State::pinching);
        twoLastDist_ = d;
        out_.magnify(0, EventPoster::GesturePhase::began);
        log("pinch started");
    } else if (config_.rotate && arc > rotateArcPoints && arc > limit && arc > spread) {
        setState(State::rotating);
        twoLastAngle_ = angle;
        out_.rotate(0, EventPoster::GesturePhase::began);
        log("rotate started");
    } else if (move > config_.dragStartDistance) {
        // A scroll; the movement so far is not scrolled.
        twoDecided_ = true;
        fingers_ = 2;
        filter_.reset();
        scrollLast_ = filter_.filter(m, t);
    }
}

void GestureEngine::stepPinching(double) {
    const Touch* first = find(twoIDs_[0]);
    const Touch* second = find(twoIDs_[1]);
    if (first == nullptr || second == nullptr || !(twoLastDist_ > 1)) return;
    const double d = distance(first->point, second->point);
    // Relative change since the last frame: spreading zooms in, pinching zooms out. A change too
    // small to post is dropped, not accumulated.
    const double amount = (d / twoLastDist_ - 1) * config_.pinchSensitivity;
    twoLastDist_ = d;
    if (std::abs(amount) > smallestMagnify) out_.magnify(amount, EventPoster::GesturePhase::changed);
}

void GestureEngine::stepRotating(double) {
    const Touch* first = find(twoIDs_[0]);
    const Touch* second = find(twoIDs_[1]);
    if (first == nullptr || second == nullptr) return;
    const Point a = first->point;
    const Point b = second->point;
    const double angle = std::atan2(b.y - a.y, b.x - a.x);
    const double delta = wrapAngle(angle - twoLastAngle_);
    twoLastAngle_ = angle;
    // y grows downwards, so a clockwise turn on screen is a positive angle; the gesture wants it
    // negative.
    const double degrees = delta * -180 / std::numbers::pi;
    if (std::abs(degrees) > smallestRotateDegrees) out_.rotate(degrees, EventPoster::GesturePhase::changed);
}

void GestureEngine::endTwoFingerTap(double t) {
    // Nothing was scrolled. Two fingers that were never classified, lifted quickly, and did not
    // stop a glide are a right click where they touched down.
    if (scrollOneFinger_ || twoDecided_ || stoppedMomentum_) return;
    if (!(t - startTime_ < config_.twoFingerTapSeconds)) return;
    out_.rightClick(startPoint_);
    log("two-finger tap: right click");
}

void GestureEngine::endPinch() {
    out_.magnify(0, EventPoster::GesturePhase::ended);
    log("pinch ended");
}

void GestureEngine::endRotate() {
    out_.rotate(0, EventPoster::GesturePhase::ended);
    log("rotate ended");
}

}  // namespace quorvia
