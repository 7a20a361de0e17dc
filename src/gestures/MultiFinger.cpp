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

void GestureEngine::beginMulti() {
    const std::span<const Touch> touches(touches_);
    const Point c = centroid(touches);
    multiStart_ = c;
    multiLast_ = c;
    multiSpread0_ = spread(touches, c);
    multiCount_ = multiMax_ = touches.size();
    multiFired_ = false;
    setState(State::multi);
}

void GestureEngine::stepMulti(double) {
    const std::span<const Touch> touches(touches_);
    const std::size_t n = touches.size();
    const Point c = centroid(touches);
    if (n != multiCount_) {
        // A finger joined or lifted: the centroid jumps, which is not movement.
        multiStart_ = multiStart_ + (c - multiLast_);
        multiSpread0_ = spread(touches, c);
        multiCount_ = n;
    }
    multiLast_ = c;
    multiMax_ = std::max(multiMax_, n);

    if (multiFired_ || !config_.systemGestures || n < 3) return;

    if (n >= 4) {
        const double s = spread(touches, c);
        const double r = multiSpread0_ > 1 ? s / multiSpread0_ : s;
        if (r < launcherPinchRatio) {
            multiFired_ = true;
            out_.openApp(std::string(EventPoster::launcherPath));
            log("4-finger pinch: Apps");
            return;
        }
        if (r > showDesktopSpreadRatio) {
            multiFired_ = true;
            out_.press(Shortcut::Action::showDesktop);
            log("4-finger spread: show desktop");
            return;
        }
    }

    const Point v = c - multiStart_;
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
    multiFired_ = true;
    out_.press(shortcut);
    log(std::to_string(n) + "-finger swipe " + direction);
}

// The edge test of the pending step; true when the frame ends here (undecided, or the swipe is
// recognised). When it fails for good the touch is an ordinary one from now on.
bool GestureEngine::edgeSwipeTest(Point p, double d) {
    if (d < edgeDecidePoints) return true;
    const double dx = p.x - startPoint_.x;
    const double dy = p.y - startPoint_.y;
    const bool inwards = -edgeSide_ * dx > 0;
    if (inwards && std::abs(dx) > 1.5 * std::abs(dy)) {
        setState(State::edgeSwipe);
        log(std::string("edge swipe from the ") + (edgeSide_ == -1 ? "left" : "right") + " edge");
        return true;
    }
    edgeSide_ = 0;
    return false;
}

void GestureEngine::stepEdgeSwipe(double) {
    const Touch* touch = find(primaryID_);
    if (touch == nullptr) return;
    lastPoint_ = touch->point;
    if (!edgeFired_ && std::abs(touch->point.x - startPoint_.x) > edgeFirePoints) fireEdgeSwipe();
}

void GestureEngine::fireEdgeSwipe() {
    edgeFired_ = true;
    out_.press(edgeSide_ < 0 ? Shortcut::Action::back : Shortcut::Action::forward);
    log(edgeSide_ < 0 ? "edge swipe: back" : "edge swipe: forward");
}

void GestureEngine::endEdgeSwipe() {
    if (!edgeFired_ && std::abs(lastPoint_.x - startPoint_.x) > edgeFireAtLiftPoints) fireEdgeSwipe();
}

}  // namespace quorvia
