// An in-memory overlay window: the circles it shows, where, and which are fading.
#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include "aids/OverlaySurface.h"

namespace quorvia {

class SimOverlaySurface final : public OverlaySurface {
public:
    struct Circle {
        Point at;
        bool fading = false;
        double fadeSeconds = 0;
    };

    std::optional<std::uint64_t> open(const Rect& display) override {
        if (!canShow) return std::nullopt;
        shownOn = display;
        circles.clear();
        return ++windows;
    }
    void close() override {
        shownOn.reset();
        circles.clear();
    }
    void place(std::uint64_t circle, Point at) override { circles[circle] = {at, false, 0}; }
    void fadeOut(std::uint64_t circle, double seconds) override {
        auto it = circles.find(circle);
        if (it != circles.end()) {
            it->second.fading = true;
            it->second.fadeSeconds = seconds;
        }
    }
    void remove(std::uint64_t circle) override { circles.erase(circle); }

    bool canShow = true;  // false: as on a desktop without a compositor
    std::optional<Rect> shownOn;
    std::map<std::uint64_t, Circle> circles;
    std::uint64_t windows = 0;  // the last window's id
};

}  // namespace quorvia
