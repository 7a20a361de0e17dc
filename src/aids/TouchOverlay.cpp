#include "aids/TouchOverlay.h"

#include <vector>

namespace quorvia {

TouchOverlay::TouchOverlay(Scheduler& scheduler, OverlaySurface& surface, std::set<std::uint64_t>& seeThrough)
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

void TouchOverlay::update(const std::map<std::int64_t, Point>& points) {
    if (!enabled_ || !window_) return;
    for (const auto& [id, p] : points) {
        auto dot = dots_.find(id);
        if (dot == dots_.end()) dot = dots_.emplace(id, nextCircle_++).first;
        surface_.place(dot->second, {p.x - bounds_.minX(), p.y - bounds_.minY()});
    }
    fadeAllBut(points);
}

void TouchOverlay::fadeAllBut(const std::map<std::int64_t, Point>& points) {
    for (auto dot = dots_.begin(); dot != dots_.end();) {
        if (points.contains(dot->first)) {
            ++dot;
            continue;
        }
        const std::uint64_t circle = dot->second;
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
    if (!on && window_) fadeAllBut({});
    enabled_ = on;
}

}  // namespace quorvia
