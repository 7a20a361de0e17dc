// Three and more fingers (desktop swipes, four-finger spread and pinch) and one-finger swipes in
// from a display edge (back and forward). Each fires once per touch.
#include <algorithm>
#include <cmath>
#include <string>

#include "gestures/GestureEngine.h"
#include "gestures/PointMath.h"
#include "settings/Log.h"

namespace quorvia {

using namespace pointmath;

GestureEngine::StateData GestureEngine::beginMulti() {
    const std::span<const Touch> touches(touches_);
    const Point c = centroid(touches);
    Multi s;
    s.start = c;
    s.last = c;
    s.spread0 = spread(touches, c);
    s.count = touches.size();
    return s;
}

GestureEngine::Next GestureEngine::onMulti(Event event, Multi& s) {
    switch (event) {
        case Event::frame: multiStep(s); break;
        case Event::lift:
        case Event::silence: return Idle{};
        case Event::palm:
        case Event::reset: return cancelled(event);
        case Event::tick:
        case Event::realMouse:
        case Event::glideStep: break;
    }
    return std::nullopt;
}

void GestureEngine::multiStep(Multi& s) {
    const std::span<const Touch> touches(touches_);
    const std::size_t n = touches.size();
    const Point c = centroid(touches);
    if (n != s.count) {
        // A finger joined or lifted: the centroid jumps, which is not movement.
        s.start = s.start + (c - s.last);
        s.spread0 = spread(touches, c);
        s.count = n;
    }
    s.last = c;

    if (s.fired || !config_.systemGestures || n < 3) return;

    if (n >= 4) {
        const double spreadNow = spread(touches, c);
        const double r = s.spread0 > 1 ? spreadNow / s.spread0 : spreadNow;
        if (r < launcherPinchRatio) {
            s.fired = true;
            out_.openApp(std::string(EventPoster::launcherPath));
            log("4-finger pinch: Apps");
            return;
        }
        if (r > showDesktopSpreadRatio) {
            s.fired = true;
            out_.press(Shortcut::Action::showDesktop);
            log("4-finger spread: show desktop");
            return;
        }
    }

    const Point v = c - s.start;
    if (!(length(v) > swipePoints)) return;
    const char* direction;
    Shortcut::Action shortcut;
    if (std::abs(v.x) > std::abs(v.y)) {
        // Swiping the content left brings the next desktop.
        direction = v.x < 0 ? "left" : "right";
        shortcut = v.x < 0 ? Shortcut::Action::spaceRight : Shortcut::Action::spaceLeft;
    } else {
        direction = v.y < 0 ? "up" : "down";
        shortcut = v.y < 0 ? Shortcut::Action::missionControl : Shortcut::Action::appExpose;
    }
    s.fired = true;
    out_.press(shortcut);
    log(std::to_string(n) + "-finger swipe " + direction);
}

// Judges a pending touch that started in an edge zone, once it has travelled far enough: the
// swipe, or (when it fails for good) nothing, and the touch is an ordinary one from now on.
GestureEngine::Next GestureEngine::edgeSwipeTest(Pending& s, Point p) {
    const double dx = p.x - s.start.x;
    const double dy = p.y - s.start.y;
    const bool inwards = -s.edgeSide * dx > 0;
    if (inwards && std::abs(dx) > 1.5 * std::abs(dy)) {
        log(std::string("edge swipe from the ") + (s.edgeSide == -1 ? "left" : "right") + " edge");
        return EdgeSwipe{s.id, s.start, s.last, s.edgeSide, false};
    }
    s.edgeSide = 0;
    return std::nullopt;
}

GestureEngine::Next GestureEngine::onEdgeSwipe(Event event, EdgeSwipe& s) {
    switch (event) {
        case Event::frame: break;
        case Event::lift:
        case Event::silence:
            if (!s.fired && std::abs(s.last.x - s.start.x) > edgeFireAtLiftPoints) fireEdgeSwipe(s);
            return Idle{};
        case Event::palm:
        case Event::reset: return cancelled(event);
        case Event::tick:
        case Event::realMouse:
        case Event::glideStep: return std::nullopt;
    }
    const Touch* touch = find(s.id);
    if (touch == nullptr) return std::nullopt;
    s.last = touch->point;
    if (!s.fired && std::abs(touch->point.x - s.start.x) > edgeFirePoints) fireEdgeSwipe(s);
    return std::nullopt;
}

void GestureEngine::fireEdgeSwipe(EdgeSwipe& s) {
    s.fired = true;
    out_.press(s.side < 0 ? Shortcut::Action::back : Shortcut::Action::forward);
    log(s.side < 0 ? "edge swipe: back" : "edge swipe: forward");
}

}  // namespace quorvia
