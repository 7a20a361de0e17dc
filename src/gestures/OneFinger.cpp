// One finger: tap, press, drag and long-press right click; and the hand-over to a one-finger
// scroll or an edge swipe.
#include <string>

#include "events/PointText.h"
#include "gestures/GestureEngine.h"
#include "gestures/PointMath.h"
#include "settings/Log.h"

namespace quorvia {

using namespace pointmath;

GestureEngine::StateData GestureEngine::beginOne(const Touch& touch, bool stoppedGlide) {
    Pending s;
    s.id = touch.id;
    s.start = touch.point;
    s.startTime = now_;
    s.stoppedGlide = stoppedGlide;
    filter_.reset();
    s.last = filter_.filter(touch.point, now_);
    move(touch.point);
    // The probe can be slow; it is asked only when its answer matters.
    s.scrollable = config_.oneFingerScroll && scrollableAt && scrollableAt(touch.point);
    if (config_.edgeSwipes) {
        const Rect& bounds = mapper_.bounds;
        if (touch.point.x - bounds.minX() < edgeZonePoints) {
            s.edgeSide = -1;
        } else if (bounds.maxX() - touch.point.x < edgeZonePoints) {
            s.edgeSide = 1;
        }
    }
    return s;
}

GestureEngine::Next GestureEngine::onPending(Event event, Pending& s) {
    switch (event) {
        case Event::frame: return pendingStep(s);
        case Event::tick: return longPressCheck(s);
        case Event::lift:
        case Event::silence: endPending(s); return Idle{};
        case Event::palm:
        case Event::reset: return cancelled(event);
        case Event::realMouse:
        case Event::glideStep: break;
    }
    return std::nullopt;
}

GestureEngine::Next GestureEngine::pendingStep(Pending& s) {
    const std::size_t n = touches_.size();
    if (n == 2) return beginTwo(s.stoppedGlide);
    if (n >= 3) return beginMulti();

    const Touch& touch = touches_.front();
    // The first finger lifted and another touched down between two frames: start over with it.
    if (touch.id != s.id) return beginOne(touch, s.stoppedGlide);

    const Point p = touch.point;
    s.last = filter_.filter(p, now_);
    const double d = distance(s.start, p);

    if (s.edgeSide != 0) {
        // Undecided until it has travelled a little.
        if (d < edgeDecidePoints) return std::nullopt;
        if (Next swipe = edgeSwipeTest(s, p)) return swipe;
    }

    if (d > config_.dragStartDistance) {
        if (s.scrollable) {
            const Touch single[] = {touch};
            Scrolling scroll;
            scroll.scroll = beginScroll(single);
            scroll.oneFinger = true;
            log("one-finger scroll started at " + pointText(scroll.scroll.at));
            return scroll;
        }
        move(s.start);
        leftDown(s.start);
        drag(s.last);
        log("drag started at " + pointText(s.start));
        return Dragging{s.id, s.last};
    }

    // With long-press right click a resting finger never presses (a tap clicks on lift), and a
    // touch that stopped a glide never presses.
    if (config_.longPressRightClick || s.stoppedGlide) return std::nullopt;

    const double held = now_ - s.startTime;
    const double pressAfter = s.scrollable ? config_.holdToDragSeconds : config_.pressDelaySeconds;
    if (held < pressAfter) return std::nullopt;
    const Point press = leftDown(s.start);
    if (s.scrollable) log("hold: next movement drags/selects");
    return Pressed{s.id, s.start, s.startTime, press, s.last};
}

GestureEngine::Next GestureEngine::onPressed(Event event, Pressed& s) {
    switch (event) {
        case Event::frame: break;
        case Event::lift:
        case Event::silence: {
            leftUp(s.press);
            const auto ms = static_cast<long long>((now_ - s.startTime) * 1000);
            log("tap at " + pointText(s.press) + " (pressed " + std::to_string(ms) + " ms)");
            if (onTap) onTap(s.press);
            return Idle{};
        }
        case Event::palm:
        case Event::reset: leftUp(s.press); return cancelled(event);
        case Event::tick:
        case Event::realMouse:
        case Event::glideStep: return std::nullopt;
    }

    const Touch* touch = find(s.id);
    if (touch == nullptr) {
        // The steering finger lifted while others stay: release, and ignore the rest.
        leftUp(s.press);
        return Consumed{};
    }
    s.last = filter_.filter(touch->point, now_);
    if (!(distance(s.start, touch->point) > config_.dragStartDistance)) return std::nullopt;
    drag(s.last);
    log("drag started at " + pointText(s.start));
    return Dragging{s.id, s.last};
}

GestureEngine::Next GestureEngine::onDragging(Event event, Dragging& s) {
    switch (event) {
        case Event::frame: break;
        case Event::lift:
        case Event::silence:
            leftUp(s.last);
            log("drag ended at " + pointText(s.last));
            return Idle{};
        case Event::palm:
        case Event::reset: leftUp(s.last); return cancelled(event);
        case Event::tick:
        case Event::realMouse:
        case Event::glideStep: return std::nullopt;
    }

    const Touch* touch = find(s.id);
    if (touch == nullptr) {
        leftUp(s.last);
        return Consumed{};
    }
    const Point f = filter_.filter(touch->point, now_);
    // A finger that holds still posts nothing.
    if (f.x != s.last.x || f.y != s.last.y) drag(f);
    s.last = f;
    return std::nullopt;
}

GestureEngine::Next GestureEngine::longPressCheck(const Pending& s) {
    if (!config_.longPressRightClick || s.stoppedGlide || s.edgeSide != 0) return std::nullopt;
    if (now_ - s.startTime < config_.longPressSeconds) return std::nullopt;
    rightClick(s.start);
    log("long press: right click at " + pointText(s.start));
    return Consumed{};
}

// The finger lifted before it pressed: a tap, unless it only stopped a glide or outlasted a long
// press.
void GestureEngine::endPending(const Pending& s) {
    if (s.stoppedGlide) {
        log("touch stopped the scroll");
    } else if (config_.longPressRightClick && now_ - s.startTime >= config_.longPressSeconds) {
        // Held as long as a long press that did not fire (at an edge): nothing.
    } else {
        click(s.start);
        log("tap at " + pointText(s.start));
        if (onTap) onTap(s.start);
    }
}

}  // namespace quorvia
