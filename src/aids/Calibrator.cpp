#include "aids/Calibrator.h"

#include <cmath>
#include <cstdio>
#include <numeric>

#include "settings/Log.h"

namespace quorvia {

Calibrator::Calibrator(Scheduler& scheduler, CalibrationSurface& surface) : scheduler_(scheduler), surface_(surface) {
    samples_.reserve(64);
}

void Calibrator::start(const Display& screen, const Config& config) {
    cancel();
    config_ = config;
    index_ = 0;
    samples_.clear();
    active_ = true;
    std::weak_ptr<int> alive = alive_;
    surface_.show(screen.bounds, [this, alive] {
        if (alive.expired() || !active_) return;
        log("calibration cancelled");
        finish(std::nullopt);
    });
    refresh();
    restartTimeout();
    log("calibration started");
}

std::string Calibrator::message(int index) {
    return "Tap the centre of the orange target (" + std::to_string(index + 1) + " of 4)\nPress Esc to cancel";
}

void Calibrator::refresh() {
    surface_.update(index_, message(index_));
}

void Calibrator::restartTimeout() {
    timeout_ = scheduler_.after(
        timeoutSeconds,
        [this] {
            log("calibration timed out");
            finish(std::nullopt);
        },
        alive_);
}

void Calibrator::handle(FrameView contacts) {
    if (!active_) return;
    if (contacts.size() == 1) {
        samples_.push_back({static_cast<double>(contacts[0].x), static_cast<double>(contacts[0].y)});
        return;
    }
    if (!contacts.empty()) return;  // two fingers or more: not a tap on a target

    if (samples_.size() < fewestSamples) {
        samples_.clear();  // too short to trust; the same target stays
        return;
    }
    // The end of a tap is where the finger settled; its first frames may still be sliding in.
    const std::size_t count = std::min(samples_.size(), samplesAveraged);
    RawPoint mean;
    for (std::size_t i = samples_.size() - count; i < samples_.size(); ++i) {
        mean.x += samples_[i].x;
        mean.y += samples_[i].y;
    }
    mean.x /= static_cast<double>(count);
    mean.y /= static_cast<double>(count);
    results_[static_cast<std::size_t>(index_)] = mean;
    samples_.clear();
    ++index_;
    restartTimeout();
    if (index_ < static_cast<int>(targets.size())) {
        refresh();
        return;
    }
    const std::optional<Config> calibrated = result(config_, results_);
    if (!calibrated) {
        log("calibration failed: the taps were too close together; try again");
    } else {
        char line[160];
        std::snprintf(line, sizeof line, "calibration done: swap=%s x %.0f\u2026%.0f y %.0f\u2026%.0f",
                      calibrated->swapXY ? "yes" : "no", calibrated->rawMinX, calibrated->rawMaxX,
                      calibrated->rawMinY, calibrated->rawMaxY);
        log(line);
    }
    finish(calibrated);
}

std::optional<Config> Calibrator::result(const Config& from, const std::array<RawPoint, 4>& taps) {
    const auto& [t0, t1, t2, t3] = taps;
    const double rightX = (t1.x + t2.x) / 2, leftX = (t0.x + t3.x) / 2;
    const double rightY = (t1.y + t2.y) / 2, leftY = (t0.y + t3.y) / 2;
    const double bottomX = (t2.x + t3.x) / 2, topX = (t0.x + t1.x) / 2;
    const double bottomY = (t2.y + t3.y) / 2, topY = (t0.y + t1.y) / 2;
    // Swapped when moving across the screen changed the raw y more than the raw x.
    const bool swap = std::abs(rightX - leftX) < std::abs(rightY - leftY);
    const double hRight = swap ? rightY : rightX, hLeft = swap ? leftY : leftX;
    const double vBottom = swap ? bottomX : bottomY, vTop = swap ? topX : topY;
    // The targets lie 0.8 of the screen apart; a span is negative along a reversed axis.
    const double spanH = (hRight - hLeft) / 0.8;
    const double spanV = (vBottom - vTop) / 0.8;
    if (std::abs(spanH) <= smallestSpan || std::abs(spanV) <= smallestSpan) return std::nullopt;
    const double left = hLeft - 0.1 * spanH, right = left + spanH;
    const double top = vTop - 0.1 * spanV, bottom = top + spanV;

    Config next = from;
    next.swapXY = swap;
    next.invertX = false;  // a reversed axis is a minimum above its maximum
    next.invertY = false;
    // rawMin/MaxX always bound the device's own x, which runs down the screen when swapped.
    next.rawMinX = swap ? top : left;
    next.rawMaxX = swap ? bottom : right;
    next.rawMinY = swap ? left : top;
    next.rawMaxY = swap ? right : bottom;
    return next;
}

void Calibrator::cancel() {
    timeout_.cancel();
    if (active_) surface_.close();
    active_ = false;
}

void Calibrator::finish(std::optional<Config> config) {
    cancel();
    if (onDone) onDone(std::move(config));
}

}  // namespace quorvia
