// An in-memory calibration window: remembers what it shows, and presses Escape on request.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "aids/CalibrationSurface.h"

namespace quorvia {

// Keeps the cancel handler given to show() so that a test can run it through pressEscape().
class SimCalibrationSurface final : public CalibrationSurface {
public:
    void show(const Rect& screen, std::function<void()> onCancel) override {
        shownOn = screen;
        onCancel_ = std::move(onCancel);
        open = true;
    }
    void update(int current, const std::string& text) override {
        index = current;
        message = text;
    }
    // Only the flag changes: the last screen, index and message stay readable after closing, while
    // pressEscape() does nothing although the handler is kept.
    void close() override { open = false; }

    void pressEscape() {
        if (open && onCancel_) onCancel_();
    }

    std::optional<Rect> shownOn;
    bool open = false;
    int index = -1;
    std::string message;

private:
    std::function<void()> onCancel_;
};

}  // namespace quorvia
