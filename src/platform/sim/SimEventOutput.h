// In-memory event output: keeps every call the poster made, in order, for tests to read.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "events/EventOutput.h"

namespace quorvia {

class SimEventOutput final : public EventOutput {
public:
    enum class Kind { move, press, release, drag, scroll, magnify, rotate, shortcut, launcher };

    // One call as the output received it; only the fields of its kind are set.
    struct Record {
        Kind kind = Kind::move;
        Point at;                                // pointer events, scrolls, gestures
        MouseButton button = MouseButton::left;  // press and release
        int clicks = 0;                          // press, release, drag
        ScrollStep step;                         // scroll
        double value = 0;                        // magnify, rotate
        GesturePhase phase = GesturePhase::began;
        Shortcut shortcut;  // shortcut
        bool down = false;  // shortcut
    };

    // Everything received, in order.
    std::vector<Record> posted;
    // Every pause asked for, in seconds.
    std::vector<double> pauses;
    // Runs at each pause, e.g. to advance a virtual clock by the pause.
    std::function<void(double seconds)> onPause;

    std::optional<Point> pointer = Point{0, 0};  // pointerLocation()
    bool hasLauncher = true;                     // openLauncher()

    void move(Point p) override { posted.push_back({.kind = Kind::move, .at = p}); }
    void press(MouseButton button, Point p, int clicks) override {
        posted.push_back({.kind = Kind::press, .at = p, .button = button, .clicks = clicks});
    }
    void release(MouseButton button, Point p, int clicks) override {
        posted.push_back({.kind = Kind::release, .at = p, .button = button, .clicks = clicks});
    }
    void drag(Point p, int clicks) override { posted.push_back({.kind = Kind::drag, .at = p, .clicks = clicks}); }
    void scroll(const ScrollStep& step) override {
        posted.push_back({.kind = Kind::scroll, .at = step.at, .step = step});
    }
    void magnify(double value, GesturePhase phase, Point at) override {
        posted.push_back({.kind = Kind::magnify, .at = at, .value = value, .phase = phase});
    }
    void rotate(double value, GesturePhase phase, Point at) override {
        posted.push_back({.kind = Kind::rotate, .at = at, .value = value, .phase = phase});
    }
    void shortcut(const Shortcut& shortcut, bool down) override {
        posted.push_back({.kind = Kind::shortcut, .shortcut = shortcut, .down = down});
    }
    bool openLauncher() override {
        if (hasLauncher) posted.push_back({.kind = Kind::launcher});
        return hasLauncher;
    }
    std::optional<Point> pointerLocation() override { return pointer; }
    void pause(double seconds) override {
        pauses.push_back(seconds);
        if (onPause) onPause(seconds);
    }
};

}  // namespace quorvia
