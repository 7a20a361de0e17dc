// A gesture engine driven frame after frame the way a touch screen drives it, posting into an
// event-output port that builds nothing: the set-up of the allocation test and the benchmark.
#pragma once

#include <cmath>
#include <cstddef>
#include <numbers>
#include <optional>
#include <vector>

#include "events/CursorHider.h"
#include "events/DesktopShortcuts.h"
#include "events/EventOutput.h"
#include "events/EventPoster.h"
#include "gestures/GestureEngine.h"
#include "mapping/DisplayMapper.h"
#include "platform/sim/VirtualScheduler.h"
#include "settings/Config.h"
#include "settings/Log.h"

namespace quorvia::testing {

// Accepts every event and keeps none of them.
class SilentOutput final : public EventOutput {
public:
    void move(Point) override { ++posted; }
    void press(MouseButton, Point, int) override { ++posted; }
    void release(MouseButton, Point, int) override { ++posted; }
    void drag(Point, int) override { ++posted; }
    void scroll(const ScrollStep&) override { ++posted; }
    void magnify(double, GesturePhase, Point) override { ++posted; }
    void rotate(double, GesturePhase, Point) override { ++posted; }
    void shortcut(const Shortcut&, bool) override { ++posted; }
    void key(std::uint32_t, bool) override { ++posted; }
    void text(std::string_view) override { ++posted; }

    std::size_t posted = 0;
};

// What the fingers keep doing, forever: the steady state of one gesture family.
enum class Workload {
    oneFingerDrag,    // one finger sweeping back and forth with the button held
    twoFingerScroll,  // two fingers sweeping up and down together
    fourFingers,      // four fingers circling without travelling far enough to swipe
};

class EngineRig {
public:
    // Frames per second of the simulated touch screen.
    static constexpr double frameRate = 120;
    // Frames per back-and-forth sweep; the frame list repeats seamlessly.
    static constexpr int period = 240;

    explicit EngineRig(Workload workload)
        : mapper_((logToFile = false, Config{})),
          poster_(clock_, output_, records_, DesktopShortcuts::forDesktop("")),
          cursor_(nullptr),
          engine_(Config{}, mapper_, poster_, cursor_, clock_) {
        mapper_.useFakeBounds({0, 0, 4096, 4096});
        engine_.onTouches = [](std::span<const GestureEngine::Touch>) {};
        for (int k = 0; k < period; ++k) frames_.push_back(frameAt(workload, k));
    }

    // The next frame, 1/120 s after the last one (timers that fall due run first).
    void step() {
        clock_.advance(1.0 / frameRate);
        engine_.handle(frames_[next_]);
        next_ = next_ + 1 == frames_.size() ? 0 : next_ + 1;
    }

    // A frame of the caller's, 1/120 s after the last one.
    void step(FrameView frame) {
        clock_.advance(1.0 / frameRate);
        engine_.handle(frame);
    }

    GestureEngine& engine() { return engine_; }
    const SilentOutput& output() const { return output_; }

private:
    static Frame frameAt(Workload workload, int k) {
        const double phase = 2 * std::numbers::pi * k / period;
        switch (workload) {
            case Workload::oneFingerDrag:
                return {{0, std::lround(2000 + 600 * std::sin(phase)), 1500}};
            case Workload::twoFingerScroll: {
                const long y = std::lround(2000 + 600 * std::sin(phase));
                return {{0, 1800, y}, {1, 2200, y}};
            }
            case Workload::fourFingers: {
                // Raw units are display points here; the centroid circles 30 points from its start.
                const long cx = std::lround(2000 + 30 * std::cos(phase)) - 30;
                const long cy = std::lround(2000 + 30 * std::sin(phase));
                return {{0, cx - 150, cy}, {1, cx + 150, cy}, {2, cx, cy - 150}, {3, cx, cy + 150}};
            }
        }
        return {};
    }

    VirtualScheduler clock_{0};
    DisplayMapper mapper_;
    SilentOutput output_;
    OwnEvents records_;
    EventPoster poster_;
    CursorHider cursor_;
    GestureEngine engine_;
    std::vector<Frame> frames_;
    std::size_t next_ = 0;
};

}  // namespace quorvia::testing
