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

// Stale flick samples are dropped from the front of the list once this many have gathered.
constexpr std::size_t staleSampleBatch = 64;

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

GestureEngine::ScrollTrack GestureEngine::beginScroll(std::span<const Touch> touches) {
    const Point c = centroid(touches);
    move(c);
    ScrollTrack scroll;
    scroll.at = c;
    scroll.startTime = now_;
    restartScroll(scroll, c, touches.size());
    return scroll;
}

// From here on the scroll follows `fingers` fingers whose centroid is c, without scrolling what
// came before.
void GestureEngine::restartScroll(ScrollTrack& scroll, Point c, std::size_t fingers) {
    scroll.fingers = fingers;
    filter_.reset();
    scroll.last = filter_.filter(c, now_);
    samples_.clear();
    samplesFrom_ = 0;
}

GestureEngine::Next GestureEngine::onScrolling(Event event, Scrolling& s) {
    switch (event) {
        case Event::frame: break;
        case Event::lift:
        case Event::silence: return endScroll(s);
        case Event::palm:
        case Event::reset:
            if (s.began) {
                out_.scroll(0, 0, EventPoster::ScrollPhase::cancelled, EventPoster::MomentumPhase::none, s.scroll.at,
                            s.wheel);
            }
            return cancelled(event);
        case Event::tick:
        case Event::realMouse:
        case Event::glideStep: return std::nullopt;
    }

    const std::size_t n = touches_.size();
    if (!s.oneFinger) {
        // A third finger before anything scrolled makes a multi-finger gesture.
        if (!s.began && n >= 3) return beginMulti();
        if (n <= 1) {
            // Lifting one of two fingers pauses the scroll. The count is noted, so that the
            // finger's return starts over from the new centroid instead of scrolling the jump.
            s.scroll.fingers = n;
            return std::nullopt;
        }
    }
    scrollStep(s);
    return std::nullopt;
}

void GestureEngine::scrollStep(Scrolling& s) {
    const std::size_t n = touches_.size();
    const Point c = centroid(std::span<const Touch>(touches_));
    ScrollTrack& scroll = s.scroll;
    // A finger was added or lifted: the centroid jumps, so start over without scrolling.
    if (n != scroll.fingers) return restartScroll(scroll, c, n);

    const Point f = filter_.filter(c, now_);
    const Point u = scroll.remainder + (f - scroll.last) * config_.scrollSpeed;
    scroll.last = f;
    const Point w = truncated(u);
    scroll.remainder = u - w;

    samples_.push_back({now_, u});
    while (samplesFrom_ < samples_.size() && now_ - samples_[samplesFrom_].t > sampleWindowSeconds) ++samplesFrom_;
    if (samplesFrom_ >= staleSampleBatch) {
        samples_.erase(samples_.begin(), samples_.begin() + static_cast<std::ptrdiff_t>(samplesFrom_));
        samplesFrom_ = 0;
    }

    const std::int32_t dx = wheelAmount(w.x);
    const std::int32_t dy = wheelAmount(w.y);
    if (dx == 0 && dy == 0) return;
    if (!s.began) {
        log(s.oneFinger ? std::string("scroll started (1 finger)")
                        : "scroll started (" + std::to_string(n) + " fingers)");
        // Asked here rather than at touch-down: two fingers that tap, pinch or twist never wait
        // for the probe.
        if (wheelStepAt) s.wheel = wheelStepAt(scroll.at);
    }
    out_.scroll(dx, dy, s.began ? EventPoster::ScrollPhase::changed : EventPoster::ScrollPhase::began,
                EventPoster::MomentumPhase::none, scroll.at, s.wheel);
    s.began = true;
}

GestureEngine::Next GestureEngine::endScroll(Scrolling& s) {
    if (!s.began) return Idle{};
    out_.scroll(0, 0, EventPoster::ScrollPhase::ended, EventPoster::MomentumPhase::none, s.scroll.at, s.wheel);
    log("scroll ended");

    // A glide only follows fingers that were still moving when they lifted.
    const std::span<const Sample> window = std::span<const Sample>(samples_).subspan(samplesFrom_);
    if (!config_.momentum || window.empty() || now_ - window.back().t >= flickRecentSeconds) return Idle{};
    Point sum;
    for (const Sample& sample : window) sum = sum + sample.d;
    const double span = std::max(flickMinSpanSeconds, now_ - window.front().t);
    Point v = sum * (1.0 / span);
    double speed = length(v);
    if (!(speed > glideStartSpeed) || !std::isfinite(speed)) return Idle{};
    if (speed > glideMaxSpeed) {
        v = v * (glideMaxSpeed / speed);
        speed = glideMaxSpeed;
    }
    log("momentum started at " + std::to_string(static_cast<long long>(speed)) + " pt/s");
    Gliding glide;
    glide.at = s.scroll.at;
    glide.wheel = s.wheel;
    glide.velocity = v;
    glide.last = now_;
    return glide;
}

GestureEngine::Next GestureEngine::onGliding(Event event, Gliding& s) {
    switch (event) {
        case Event::glideStep: return glideStep(s);
        case Event::frame:
            // A finger landing stops the glide; the touch must not also tap or press.
            stopGlide(s);
            return beginTouch(true);
        case Event::realMouse: s.atPointer = true; return std::nullopt;
        case Event::palm:
        case Event::reset: stopGlide(s); return cancelled(event);
        case Event::lift:
        case Event::tick:
        case Event::silence: return std::nullopt;
    }
    return std::nullopt;
}

GestureEngine::Next GestureEngine::glideStep(Gliding& s) {
    const double dt = now_ - s.last;
    s.last = now_;
    const double tau = std::max(glideMinDecaySeconds, config_.momentumDecaySeconds);
    s.velocity = s.velocity * std::exp(-dt / tau);
    if (!(length(s.velocity) >= glideStopSpeed)) {
        stopGlide(s);
        scheduleRestore(returnAfterGlideSeconds);
        return Idle{};
    }
    const Point g = s.remainder + s.velocity * dt;
    const Point w = truncated(g);
    s.remainder = g - w;
    const std::int32_t dx = wheelAmount(w.x);
    const std::int32_t dy = wheelAmount(w.y);
    if (dx == 0 && dy == 0) return std::nullopt;
    out_.scroll(dx, dy, EventPoster::ScrollPhase::none,
                s.started ? EventPoster::MomentumPhase::continue_ : EventPoster::MomentumPhase::begin, glidePoint(s),
                s.wheel);
    s.started = true;
    return std::nullopt;
}

// Posts the glide's end if it posted a step; its timer stops as the state is left.
void GestureEngine::stopGlide(Gliding& s) {
    if (s.started) {
        out_.scroll(0, 0, EventPoster::ScrollPhase::none, EventPoster::MomentumPhase::end, glidePoint(s), s.wheel);
    }
    s.started = false;
}

// Where the glide's steps go: where the scroll was, or the live pointer once a real mouse moved
// it (where the user now looks), while it can be read.
Point GestureEngine::glidePoint(const Gliding& s) {
    if (s.atPointer) {
        if (const std::optional<Point> p = pointer_.location()) return *p;
    }
    return s.at;
}

}  // namespace quorvia
