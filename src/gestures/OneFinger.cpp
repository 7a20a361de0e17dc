// One finger: tap, press, drag and long-press right click; and the hand-over to a one-finger
// scroll or an edge swipe.
#include <string>

#include "events/PointText.h"
#include "gestures/GestureEngine.h"
#include "gestures/PointMath.h"
#include "settings/Log.h"

namespace quorvia {

using namespace pointmath;

void GestureEngine::beginOne(const Touch& touch, double t) {
    primaryID_ = touch.id;
    startPoint_ = touch.point;
    startTime_ = t;
    filter_.reset();
    lastPoint_ = filter_.filter(touch.point, t);
    out_.move(touch.point);
    // The probe can be slow; it is asked only when its answer matters.
    onScrollable_ = config_.oneFingerScroll && scrollableAt && scrollableAt(touch.point);
    edgeSide_ = 0;
    if (config_.edgeSwipes) {
        const Rect& bounds = mapper_.bounds;
        if (touch.point.x - bounds.minX() < edgeZonePoints) {
            edgeSide_ = -1;
        } else if (bounds.maxX() - touch.point.x < edgeZonePoints) {
            edgeSide_ = 1;
        }
    }
    edgeFired_ = false;
    setState(State::pending);
}

void GestureEngine::stepPending(double t) {
    const std::size_t n = touches_.size();
    if (n == 2) return beginTwo(t);
    if (n >= 3) return beginMulti();

    const Touch& touch = touches_.front();
    // The first finger lifted and another touched down between two frames: start over with it.
    if (touch.id != primaryID_) return beginOne(touch, t);

    const Point p = touch.point;
    lastPoint_ = filter_.filter(p, t);
    const double d = distance(startPoint_, p);

    if (edgeSide_ != 0 && edgeSwipeTest(p, d)) return;

    if (d > config_.dragStartDistance) {
        if (onScrollable_) {
            const Touch single[] = {touch};
            beginScroll(single, t);
            scrollOneFinger_ = true;
            twoDecided_ = true;
            log("one-finger scroll started at " + pointText(startPoint_));
        } else {
            out_.move(startPoint_);
            pressPoint_ = out_.leftDown(startPoint_);
            out_.drag(lastPoint_);
            setState(State::dragging);
            log("drag started at " + pointText(startPoint_));
        }
        return;
    }

    // With long-press right click a resting finger never presses (a tap clicks on lift), and a
    // touch that stopped a glide never presses.
    if (config_.longPressRightClick || stoppedMomentum_) return;

    const double held = t - startTime_;
    if (onScrollable_) {
        if (held >= config_.holdToDragSeconds) {
            pressPoint_ = out_.leftDown(startPoint_);
            setState(State::pressed);
            log("hold: next movement drags/selects");
        }
    } else if (held >= config_.pressDelaySeconds) {
        pressPoint_ = out_.leftDown(startPoint_);
        setState(State::pressed);
    }
}

void GestureEngine::stepPressed(double t) {
    const Touch* touch = find(primaryID_);
    if (touch == nullptr) {
        // The steering finger lifted while others stay: release, and ignore the rest.
        out_.leftUp(pressPoint_);
        setState(State::consumed);
        return;
    }
    lastPoint_ = filter_.filter(touch->point, t);
    if (distance(startPoint_, touch->point) > config_.dragStartDistance) {
        out_.drag(lastPoint_);
        setState(State::dragging);
        log("drag started at " + pointText(startPoint_));
    }
}

void GestureEngine::stepDragging(double t) {
    const Touch* touch = find(primaryID_);
    if (touch == nullptr) {
        out_.leftUp(lastPoint_);
        setState(State::consumed);
        return;
    }
    const Point f = filter_.filter(touch->point, t);
    // A finger that holds still posts nothing.
    if (f.x != lastPoint_.x || f.y != lastPoint_.y) out_.drag(f);
    lastPoint_ = f;
}

void GestureEngine::longPressCheck(double t) {
    if (!config_.longPressRightClick || stoppedMomentum_ || edgeSide_ != 0) return;
    if (t - startTime_ < config_.longPressSeconds) return;
    out_.rightClick(startPoint_);
    setState(State::consumed);
    log("long press: right click at " + pointText(startPoint_));
}

void GestureEngine::endOneFinger(double t) {
    switch (state_) {
        case State::pending:
            if (stoppedMomentum_) {
                log("touch stopped the scroll");
            } else if (config_.longPressRightClick && t - startTime_ >= config_.longPressSeconds) {
                // Held as long as a long press that did not fire (at an edge): nothing.
            } else {
                out_.click(startPoint_);
                log("tap at " + pointText(startPoint_));
                if (onTap) onTap(startPoint_);
            }
            break;
        case State::pressed: {
            out_.leftUp(pressPoint_);
            const auto ms = static_cast<long long>((t - startTime_) * 1000);
            log("tap at " + pointText(pressPoint_) + " (pressed " + std::to_string(ms) + " ms)");
            if (onTap) onTap(pressPoint_);
            break;
        }
        case State::dragging:
            out_.leftUp(lastPoint_);
            log("drag ended at " + pointText(lastPoint_));
            break;
        case State::idle:
        case State::edgeSwipe:
        case State::scrolling:
        case State::pinching:
        case State::rotating:
        case State::multi:
        case State::consumed: break;
    }
}

}  // namespace quorvia
