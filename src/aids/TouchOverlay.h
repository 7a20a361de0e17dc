// Translucent circles under the fingers on the touch screen's display, so the user sees where each
// touch lands. The engine reports the fingers after every frame; a finger that lifts fades out
// over 0.25 s and its circle goes 0.3 s after the lift.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <unordered_set>

#include "aids/OverlaySurface.h"
#include "gestures/GestureEngine.h"
#include "mapping/Geometry.h"
#include "settings/Scheduler.h"

namespace quorvia {

class TouchOverlay {
public:
    static constexpr double fadeSeconds = 0.25;
    static constexpr double removeAfterSeconds = 0.3;

    // `seeThrough` is the set of window ids the probes look through; the overlay keeps its own
    // window in it while shown.
    TouchOverlay(Scheduler& scheduler, OverlaySurface& surface, std::unordered_set<std::uint64_t>& seeThrough);
    TouchOverlay(const TouchOverlay&) = delete;
    TouchOverlay& operator=(const TouchOverlay&) = delete;

    // Moves the overlay to a display (global points), or takes it away with none. Circles shown
    // before go without animation.
    void attach(std::optional<Rect> display);
    // Shows these fingers (global display points) and fades out every other. Runs every frame:
    // allocates only for a finger it has not seen.
    void update(std::span<const GestureEngine::Touch> fingers);
    void clear() { update({}); }

    bool enabled() const { return enabled_; }
    // Turning it off fades out every circle shown; later updates draw nothing until it is on.
    void setEnabled(bool on);

    bool attached() const { return window_.has_value(); }
    std::size_t dotCount() const { return dots_.size(); }

private:
    void fadeAllBut(std::span<const GestureEngine::Touch> fingers);

    Scheduler& scheduler_;
    OverlaySurface& surface_;
    std::unordered_set<std::uint64_t>& seeThrough_;
    bool enabled_ = true;
    std::optional<std::uint64_t> window_;
    // The circle of each finger shown. A finger's circle fades while a new finger with the same
    // id may already have its own, so circles are numbered apart from fingers.
    std::map<std::int64_t, std::uint64_t> dots_;
    std::uint64_t nextCircle_ = 1;
    Rect bounds_;
    // Circles fading out, each removed by its own timer.
    std::map<std::uint64_t, Timer> removals_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace quorvia
