/*
 * Gives each finger a numbered circle and moves it with every frame; once a frame lacks that
 * finger, its circle fades and a timer of its own removes it. A circle sits in dots_ while its
 * finger is down and in removals_ while it fades, never in both. Nothing is drawn until attach has
 * opened a window.
 */
#include "aids/TouchOverlay.h"

#include <algorithm>

namespace quorvia {

TouchOverlay::TouchOverlay(Scheduler& scheduler, OverlaySurface& surface, std::unordered_set<std::uint64_t>& seeThrough)
    : scheduler_(scheduler), surface_(surface), seeThrough_(seeThrough) {}

void TouchOverlay::attach(std::optional<Rect> display) {
    if (window_) {
        seeThrough_.erase(*window_);
        surface_.close();
        window_.reset();
    }
    dots_.clear();
    removals_.clear();  // their circles went with the window
    bounds_ = display.value_or(Rect{});
    if (!display) return;
    window_ = surface_.open(*display);
    if (window_) seeThrough_.insert(*window_);
}

void TouchOverlay::update(std::span<const GestureEngine::Touch> fingers) {
    if (!enabled_ || !window_) return;
    for (const GestureEngine::Touch& finger : fingers) {
        auto dot = dots_.find(finger.id);
        if (dot == dots_.end()) dot = dots_.emplace(finger.id, nextCircle_++).first;
        // Display points become window points by taking off the display's corner: with bounds
        // starting at x = 1920, a finger at 2000 is placed at 80.
        surface_.place(dot->second, {finger.point.x - bounds_.minX(), finger.point.y - bounds_.minY()});
    }
    fadeAllBut(fingers);
}

void TouchOverlay::fadeAllBut(std::span<const GestureEngine::Touch> fingers) {
    for (auto dot = dots_.begin(); dot != dots_.end();) {
        const bool down = std::any_of(fingers.begin(), fingers.end(),
                                      [&](const GestureEngine::Touch& finger) { return finger.id == dot->first; });
        if (down) {
            ++dot;
            continue;
        }
        const std::uint64_t circle = dot->second;
        // The circle's number is copied out first because erase destroys the entry; its return
        // value keeps the loop's iterator valid.
        dot = dots_.erase(dot);
        surface_.fadeOut(circle, fadeSeconds);
        removals_[circle] = scheduler_.after(
            removeAfterSeconds,
            [this, circle] {
                surface_.remove(circle);
                removals_.erase(circle);  // destroys this timer's handle last: nothing runs after
            },
            alive_);
    }
}

void TouchOverlay::setEnabled(bool on) {
    // An empty list matches no finger, so every circle starts fading, and the timers finish the
    // removal even while drawing is off.
    if (!on && window_) fadeAllBut({});
    enabled_ = on;
}

}  // namespace quorvia
