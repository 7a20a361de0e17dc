// Four-target calibration: measures where a touch screen's raw coordinates fall on the display it
// covers (axes swapped or reversed, an active area larger or smaller than the picture) and turns
// four taps into the seven calibration fields of the settings.
//
// While a calibration runs, the application hands it the main touch screen's raw frames instead of
// its engine. Each tap is averaged over its last 15 one-finger frames; each target has 45 seconds.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "aids/CalibrationSurface.h"
#include "hid/Contact.h"
#include "mapping/DisplayPort.h"
#include "settings/Config.h"
#include "settings/Scheduler.h"

namespace quorvia {

class Calibrator {
public:
    struct RawPoint {
        double x = 0;
        double y = 0;
    };
    // The targets as fractions of the display from its top-left corner, in the order they are shown.
    static constexpr std::array<RawPoint, 4> targets{{{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.9}, {0.1, 0.9}}};
    static constexpr double timeoutSeconds = 45;
    static constexpr std::size_t samplesAveraged = 15;
    static constexpr std::size_t fewestSamples = 3;
    // A span of the whole screen this small (raw units) means the taps were too close together.
    static constexpr double smallestSpan = 500;

    Calibrator(Scheduler& scheduler, CalibrationSurface& surface);
    Calibrator(const Calibrator&) = delete;
    Calibrator& operator=(const Calibrator&) = delete;

    // Called once when a calibration ends: the new settings on success, nothing on failure,
    // time-out or cancellation.
    std::function<void(std::optional<Config>)> onDone;

    // Begins a calibration on `screen` (the display the touch screen covers), from `config`. A
    // calibration in progress ends silently first.
    void start(const Display& screen, const Config& config);
    // Each raw frame of the touch screen while active; ignored otherwise.
    void handle(FrameView contacts);
    // Closes the window; does not call onDone.
    void cancel();
    bool active() const { return active_; }

    // The settings four averaged taps give (top left, top right, bottom right, bottom left), or
    // nothing when they lie too close together.
    static std::optional<Config> result(const Config& from, const std::array<RawPoint, 4>& taps);
    // "Tap the centre of the orange target (N of 4)", and how to cancel.
    static std::string message(int index);

private:
    void refresh();
    void restartTimeout();
    void finish(std::optional<Config> config);

    Scheduler& scheduler_;
    CalibrationSurface& surface_;
    bool active_ = false;
    Config config_;
    int index_ = 0;
    std::vector<RawPoint> samples_;
    std::array<RawPoint, 4> results_{};
    Timer timeout_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace quorvia
