#include "events/CursorHider.h"

#include <string>

#include "settings/Log.h"

namespace quorvia {

CursorHider::CursorHider(Cursor* cursor, bool dryRun) : cursor_(cursor) {
    // A dry-run hider (the replay tool) never touches the real pointer.
    if (dryRun || cursor_ == nullptr) return;
    const Cursor::Setup setup = cursor_->enableBackgroundHiding();
    switch (setup.result) {
        case Cursor::Setup::Result::available:
            available_ = true;
            break;
        case Cursor::Setup::Result::symbolsNotFound:
            log("cursor hiding unavailable: XFixes not found");
            break;
        case Cursor::Setup::Result::refused:
            log("cursor hiding unavailable: XFixes error " + std::to_string(setup.error));
            break;
    }
}

void CursorHider::hide() {
    if (!available_) return;
    hidden_ = true;
    if (hideCalls_ >= maxHideCalls) return;
    cursor_->hideCursor();
    ++hideCalls_;
}

void CursorHider::reassert() {
    if (!available_ || !hidden_ || hideCalls_ >= maxHideCalls) return;
    cursor_->hideCursor();
    ++hideCalls_;
}

void CursorHider::show(std::string_view) {
    if (!hidden_) return;
    // At least once, so a pointer hidden elsewhere under our count still comes back.
    const int calls = hideCalls_ > 0 ? hideCalls_ : 1;
    for (int i = 0; i < calls; ++i) cursor_->showCursor();
    hideCalls_ = 0;
    hidden_ = false;
}

}  // namespace quorvia
