// Scrolling with one or two (or more) fingers, with sub-point precision, and the momentum glide
// after a flick.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "gestures/GestureEngine.h"
#include "gestures/PointMath.h"
#include "settings/Log.h"

namespace quorvia {

using namespace pointmath;

namespace {

// Whole points of an amount, truncated toward zero; the fraction stays behind as the remainder.
Point truncated(Point u) { return {std::trunc(u.x), std::trunc(u.y)}; }

// An amount as the poster takes it. The settings are not range-checked, so a huge scroll speed
// must not overflow the conversion; a non-number scrolls nothing.
std::int32_t wheelAmount(double value) {
    if (std::isnan(value)) return 0;
    constexpr double lowest = std::numeric_limits<std::int32_t>::min();
    constexpr double highest = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(value, lowest, highest));
}

}  // namespace

void GestureEngine::beginScroll(std::span<const Touch> touches, double t) {
    const Point c = centroid(touches);
    out_.scrollPoint = c;
    out_.scrollAtPointer = false;
    out_.move(c);
    fingers_ = touches.size();
    filter_.reset();
    scrollLast_ = filter_.filter(c, t);
    startPoint_ = c;
    startTime_ = t;
    scrollBegan_ = false;
    wheelStep_ = {};
    scrollOneFinger_ = false;
    twoDecided_ = false;
    remainder_ = {};
    samples_.clear();
    setState(State::scrolling);
}

void GestureEngine::stepScrolling(double t) {
    const std::size_t n = touches_.size();
    if (!scrollOneFinger_) {
        // A third finger before anything scrolled makes a multi-finger gesture.
        if (!scrollBegan_ && n >= 3) return beginMulti();
        if (n <= 1) {
            // Lifting one of two fingers pauses the scroll. The count is noted, so that the
            // finger's return starts over from the new centroid instead of scrolling the jump.
            if (twoDecided_) fingers_ = n;
            return;
        }
    }
    if (!twoDecided_) return classifyTwoFingers(t);
    scrollStep(t);
}

void GestureEngine::scrollStep(double t) {
    const std::size_t n = touches_.size();
    const Point c = centroid(std::span<const Touch>(touches_));
    if (n != fingers_) {
        // A finger was added or lifted: the centroid jumps, so start over without scrolling.
        fingers_ = n;
        filter_.reset();
        scrollLast_ = filter_.filter(c, t);
        samples_.clear();
        return;
    }
    const Point f = filter_.filter(c, t);
    const Point u = remainder_ + (f - scrollLast_) * config_.scrollSpeed;
    scrollLast_ = f;
    const Point w = truncated(u);
    remainder_ = u - w;

    samples_.push_back({t, u});
    std::size_t stale = 0;
    while (stale < samples_.size() && t - samples_[stale].t > sampleWindowSeconds) ++stale;
    samples_.erase(samples_.begin(), samples_.begin() + static_cast<std::ptrdiff_t>(stale));

    const std::int32_t dx = wheelAmount(w.x);
    const std::int32_t dy = wheelAmount(w.y);
    if (dx == 0 && dy == 0) return;
    if (!scrollBegan_) {
        log(scrollOneFinger_ ? std::string("scroll started (1 finger)")
                             : "scroll started (" + std::to_string(n) + " fingers)");
        // Asked here rather than at touch-down: two fingers that tap, pinch or twist never wait
        // for the probe.
        if (wheelStepAt) wheelStep_ = wheelStepAt(startPoint_);
    }
    out_.scroll(dx, dy, scrollBegan_ ? EventPoster::ScrollPhase::changed : EventPoster::ScrollPhase::began,
                EventPoster::MomentumPhase::none, wheelStep_);
    scrollBegan_ = true;
}

void GestureEngine::endScroll(double t) {
    if (!scrollBegan_) return endTwoFingerTap(t);
    out_.scroll(0, 0, EventPoster::ScrollPhase::ended, EventPoster::MomentumPhase::none, wheelStep_);
    log("scroll ended");

    // A glide only follows fingers that were still moving when they lifted.
    if (!config_.momentum || samples_.empty() || t - samples_.back().t >= flickRecentSeconds) return;
    Point sum;
    for (const Sample& sample : samples_) sum = sum + sample.d;
    const double span = std::max(flickMinSpanSeconds, t - samples_.front().t);
    Point v = sum * (1.0 / span);
    double speed = length(v);
    if (!(speed > glideStartSpeed) || !std::isfinite(speed)) return;
    if (speed > glideMaxSpeed) {
        v = v * (glideMaxSpeed / speed);
        speed = glideMaxSpeed;
    }
    velocity_ = v;
    log("momentum started at " + std::to_string(static_cast<long long>(speed)) + " pt/s");
    remainder_ = {};
    momentumLast_ = t;
    momentumStarted_ = false;
    momentumTimer_ = scheduler_.every(glideStepSeconds, [this] { glideStep(); });
}

void GestureEngine::glideStep() {
    const double t = scheduler_.now();
    const double dt = t - momentumLast_;
    momentumLast_ = t;
    const double tau = std::max(glideMinDecaySeconds, config_.momentumDecaySeconds);
    velocity_ = velocity_ * std::exp(-dt / tau);
    if (!(length(velocity_) >= glideStopSpeed)) {
        stopMomentum();
        scheduleRestore(returnAfterGlideSeconds);
        return;
    }
    const Point g = remainder_ + velocity_ * dt;
    const Point w = truncated(g);
    remainder_ = g - w;
    const std::int32_t dx = wheelAmount(w.x);
    const std::int32_t dy = wheelAmount(w.y);
    if (dx == 0 && dy == 0) return;
    out_.scroll(dx, dy, EventPoster::ScrollPhase::none,
                momentumStarted_ ? EventPoster::MomentumPhase::continue_ : EventPoster::MomentumPhase::begin,
                wheelStep_);
    momentumStarted_ = true;
}

void GestureEngine::stopMomentum() {
    if (gliding()) momentumTimer_.cancel();
    if (momentumStarted_) {
        out_.scroll(0, 0, EventPoster::ScrollPhase::none, EventPoster::MomentumPhase::end, wheelStep_);
    }
    momentumStarted_ = false;
}

}  // namespace quorvia
