// Hides the pointer while touching and shows it again when asked, balancing counted hides.
//
// One hider is shared by every engine. The engine hides when a touch begins and re-asserts after
// every mouse event it posts, and show() undoes all of them at once.
#pragma once

#include <string_view>

#include "events/Cursor.h"

namespace quorvia {

class CursorHider {
public:
    // Counted hides never exceed this, which bounds the work of show() after a very long touch.
    static constexpr int maxHideCalls = 100000;

    // Unless dryRun (or without a cursor port), prepares background hiding and logs why it is
    // unavailable when it is. A dry-run hider never touches the pointer. The port must outlive
    // the hider.
    explicit CursorHider(Cursor* cursor, bool dryRun = false);

    CursorHider(const CursorHider&) = delete;
    CursorHider& operator=(const CursorHider&) = delete;

    // Hides the pointer now (one more counted hide while already hidden).
    void hide();
    // One more counted hide if the pointer is meant to be hidden.
    void reassert();
    // Shows the pointer, undoing every hide since the last show. The reason is for the caller's
    // records only.
    void show(std::string_view reason = {});

    // The pointer is meant to be hidden now.
    bool hidden() const { return hidden_; }
    // Hiding is possible at all.
    bool available() const { return available_; }
    // Counted hides since the pointer was last shown.
    int hideCalls() const { return hideCalls_; }

private:
    Cursor* cursor_;
    bool hidden_ = false;
    bool available_ = false;
    int hideCalls_ = 0;
};

}  // namespace quorvia
