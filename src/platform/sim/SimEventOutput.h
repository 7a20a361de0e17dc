// In-memory event output: keeps every call the poster made, in order, for tests to read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "events/EventOutput.h"

namespace quorvia {

class SimEventOutput final : public EventOutput {
public:
    enum class Kind { move, press, release, drag, scroll, magnify, rotate, shortcut, key, text };

    // One call as the output received it; only the fields of its kind are set.
    struct Record {
        Kind kind = Kind::move;
        Point at;                                // pointer events, scrolls, gestures
        MouseButton button = MouseButton::left;  // press and release
        int clicks = 0;                          // press, release, drag
        ScrollStep step;                         // scroll
        double value = 0;                        // magnify, rotate
        GesturePhase phase = GesturePhase::began;
        Shortcut shortcut;         // shortcut
        bool down = false;         // shortcut, key
        std::uint32_t keysym = 0;  // key
        std::string text;          // text, UTF-8
    };

    // Everything received, in order.
    std::vector<Record> posted;

    void move(Point p) override { add(Kind::move).at = p; }
    void press(MouseButton button, Point p, int clicks) override { mouse(Kind::press, button, p, clicks); }
    void release(MouseButton button, Point p, int clicks) override { mouse(Kind::release, button, p, clicks); }
    void drag(Point p, int clicks) override { mouse(Kind::drag, MouseButton::left, p, clicks); }
    void scroll(const ScrollStep& step) override {
        Record& r = add(Kind::scroll);
        r.at = step.at;
        r.step = step;
    }
    void magnify(double value, GesturePhase phase, Point at) override { gesture(Kind::magnify, value, phase, at); }
    void rotate(double value, GesturePhase phase, Point at) override { gesture(Kind::rotate, value, phase, at); }
    void shortcut(const Shortcut& shortcut, bool down) override {
        Record& r = add(Kind::shortcut);
        r.shortcut = shortcut;
        r.down = down;
    }
    void key(std::uint32_t keysym, bool down) override {
        Record& r = add(Kind::key);
        r.keysym = keysym;
        r.down = down;
    }
    void text(std::string_view utf8) override { add(Kind::text).text = utf8; }

private:
    Record& add(Kind kind) {
        Record& r = posted.emplace_back();
        r.kind = kind;
        return r;
    }
    void mouse(Kind kind, MouseButton button, Point p, int clicks) {
        Record& r = add(kind);
        r.button = button;
        r.at = p;
        r.clicks = clicks;
    }
    void gesture(Kind kind, double value, GesturePhase phase, Point at) {
        Record& r = add(kind);
        r.value = value;
        r.phase = phase;
        r.at = at;
    }
};

}  // namespace quorvia
