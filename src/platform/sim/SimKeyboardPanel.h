// An in-memory keyboard panel: where it was made, whether it is on screen, and the keys it was
// last asked to draw. Tests press keys through its mouse callbacks.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "aids/KeyboardPanel.h"

namespace quorvia {

class SimKeyboardPanel final : public KeyboardPanel {
public:
    void create(const Rect& at) override {
        frame = at;
        shown = false;
        ++created;
    }
    void destroy() override {
        frame.reset();
        shown = false;
        drawn.clear();
    }
    void show() override { shown = frame.has_value(); }
    void hide() override { shown = false; }
    bool visible() const override { return shown; }
    void draw(std::span<const KeyView> keys) override {
        drawn.assign(keys.begin(), keys.end());
        ++draws;
    }

    // A finger's press, slide and lift as the window system delivers them, in panel points.
    void down(Point p) {
        if (onMouseDown) onMouseDown(p);
    }
    void drag(Point p) {
        if (onMouseDragged) onMouseDragged(p);
    }
    void up(Point p) {
        if (onMouseUp) onMouseUp(p);
    }

    std::optional<Rect> frame;  // while the panel exists
    bool shown = false;
    std::vector<KeyView> drawn;
    int created = 0;
    int draws = 0;
};

}  // namespace quorvia
