/*
 * Turns pointer, scroll, key and application requests into calls on the output, keeping two things
 * between calls: the left-click sequence and at most one owed release. Each action settles that
 * release through finishClick() before emitting anything of its own; click() and rightClick() do
 * so by starting with move(). Those two press at once and leave the release to releaseLater(),
 * which the timer or the next action completes. Pointer and scroll events are recorded just before
 * they are output, while magnify, rotate, keys and text leave no record.
 */
#include "events/EventPoster.h"

#include <cmath>
#include <limits>

#include "settings/Log.h"

namespace quorvia {

namespace {
// A fourth quick press stays at 3 instead of wrapping round to 1.
constexpr int maxClickCount = 3;
}  // namespace

// Starting at minus infinity makes the time since the last click infinite, so no finite interval
// exceeds it and the first press opens a new sequence.
EventPoster::EventPoster(Scheduler& scheduler, EventOutput& output, OwnEvents& records,
                         const DesktopShortcuts& shortcuts, Launcher* launcher,
                         const DoubleClickInterval& doubleClickInterval)
    : scheduler_(scheduler),
      output_(output),
      records_(records),
      shortcuts_(shortcuts),
      launcher_(launcher),
      doubleClickInterval_(doubleClickInterval),
      lastClickTime_(-std::numeric_limits<double>::infinity()) {}

EventPoster::~EventPoster() { finishClick(); }

void EventPoster::release(MouseButton button, Point p) {
    records_.posted(p, scheduler_.now());
    // clickCount_ belongs to the left button's sequence, so a right release carries 1.
    output_.release(button, p, button == MouseButton::left ? clickCount_ : 1);
}

void EventPoster::releaseLater(MouseButton button, Point p) {
    // There is room for one owed release only. Both callers have gone through finishClick() by
    // now, so nothing unsent is overwritten.
    owed_ = Release{button, p};
    releaseTimer_ = scheduler_.after(clickPauseSeconds, [this] { finishClick(); });
}

void EventPoster::finishClick() {
    if (!owed_) return;
    const Release owed = *owed_;
    // Cleared before the release goes out, so whichever of the timer and the next action comes
    // second finds nothing to send.
    owed_.reset();
    releaseTimer_.cancel();
    release(owed.button, owed.at);
}

// ---- pointer ----------------------------------------------------------------------------------

void EventPoster::move(Point p) {
    finishClick();
    records_.posted(p, scheduler_.now());
    output_.move(p);
}

// With an interval of 0.5 s and a radius of 25, a press at 100,100 followed 0.3 s later by one at
// 110,100 gives count 2, pressed at 100,100.
Point EventPoster::leftDown(Point p, double doubleTapRadius) {
    finishClick();
    const double t = scheduler_.now();
    const double interval = doubleClickInterval_.seconds();
    const double distance = std::hypot(p.x - lastClickPoint_.x, p.y - lastClickPoint_.y);
    // Both strict: a press exactly one interval later, or exactly one radius away, starts anew.
    const bool continues = interval > t - lastClickTime_ && doubleTapRadius > distance;
    Point target = p;
    if (continues) {
        clickCount_ = clickCount_ < maxClickCount ? clickCount_ + 1 : maxClickCount;
        // lastClickPoint_ stays at the first press, so a run of taps cannot drift: each distance
        // is measured from there, while the time is measured from the latest press.
        target = lastClickPoint_;
    } else {
        clickCount_ = 1;
        lastClickPoint_ = p;
    }
    lastClickTime_ = t;
    // A second tap a few points off the first is snapped onto it, so the application sees a
    // double click at one spot.
    if (target.x != p.x || target.y != p.y) move(target);
    records_.posted(target, t);
    output_.press(MouseButton::left, target, clickCount_);
    return target;
}

void EventPoster::drag(Point p) {
    finishClick();
    records_.posted(p, scheduler_.now());
    output_.drag(p, clickCount_);
}

void EventPoster::leftUp(Point p) {
    finishClick();
    release(MouseButton::left, p);
}

void EventPoster::click(Point p, double doubleTapRadius) {
    move(p);
    // The release uses the point leftDown() returns, not p: a second click at 110,100 snapped to
    // 100,100 goes out as two moves, then press and release at 100,100.
    releaseLater(MouseButton::left, leftDown(p, doubleTapRadius));
}

void EventPoster::rightClick(Point p) {
    move(p);
    records_.posted(p, scheduler_.now());
    output_.press(MouseButton::right, p, 1);
    releaseLater(MouseButton::right, p);
    // The next left press starts a new sequence however soon it comes.
    lastClickTime_ = -std::numeric_limits<double>::infinity();
}

// ---- scrolling and gestures -------------------------------------------------------------------

void EventPoster::scroll(std::int32_t dx, std::int32_t dy, ScrollPhase phase, MomentumPhase momentum, Point at,
                         WheelStep wheel) {
    finishClick();
    records_.posted(at, scheduler_.now());
    output_.scroll(ScrollStep{dx, dy, phase, momentum, at, wheel});
}

void EventPoster::magnify(double value, GesturePhase phase, Point at) {
    finishClick();
    output_.magnify(value, phase, at);
}

void EventPoster::rotate(double value, GesturePhase phase, Point at) {
    finishClick();
    output_.rotate(value, phase, at);
}

// ---- shortcuts and applications ---------------------------------------------------------------

void EventPoster::tapKey(std::uint32_t keysym) {
    finishClick();
    output_.key(keysym, true);
    output_.key(keysym, false);
}

void EventPoster::type(std::string_view text) {
    finishClick();
    // Empty text posts nothing, yet an owed release has already been sent.
    if (!text.empty()) output_.text(text);
}

void EventPoster::press(Shortcut::Action action) {
    finishClick();
    const Shortcut& shortcut = shortcuts_[action];
    if (shortcut.keys.empty()) {
        const auto index = static_cast<std::size_t>(action);
        // The action's value is the bit index; test() throws if it is not below
        // Shortcut::actionCount.
        if (!unboundSaid_.test(index)) {
            unboundSaid_.set(index);
            log(std::string(shortcut.name) + " has no default key on this desktop; nothing is posted");
        }
        return;
    }
    output_.shortcut(shortcut, true);
    output_.shortcut(shortcut, false);
}

void EventPoster::openApp(const std::string& path) {
    finishClick();  // the desktop's launcher may be a key chord
    if (launcher_ == nullptr) {
        log("could not open " + path + ": no application launcher");
        return;
    }
    if (path == launcherPath) {
        if (!launcher_->openDesktopLauncher()) log("could not open " + path + ": this desktop has no application launcher");
        return;
    }
    // The callback holds its own copy of path and no reference to the poster, because it may run
    // after this call has returned.
    launcher_->openApplication(path, [path](std::optional<std::string> error) {
        if (error) log("could not open " + path + ": " + *error);
    });
}

}  // namespace quorvia
