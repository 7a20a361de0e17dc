// In-memory cursor: counts hide and show calls and keeps the resulting hide level.
#pragma once

#include "events/Cursor.h"

namespace quorvia {

class SimCursor final : public Cursor {
public:
    // What enableBackgroundHiding() answers.
    Setup setup;

    int setupCalls = 0;
    int hideCalls = 0;
    int showCalls = 0;
    // Hides not yet undone; the pointer shows when it is 0 (never below 0, as on the desktop).
    int level = 0;

    Setup enableBackgroundHiding() override {
        ++setupCalls;
        return setup;
    }
    void hideCursor() override {
        ++hideCalls;
        ++level;
    }
    void showCursor() override {
        ++showCalls;
        if (level > 0) --level;
    }
    bool visible() const { return level == 0; }
};

}  // namespace quorvia
