/*
 * Stands in for the system's event tap: create() stores the mask and callback, and deliver()
 * passes events on only after enable() and until disable().
 */
#include "platform/sim/SimEventTap.h"

#include <utility>

namespace quorvia {

bool SimEventTap::create(std::uint64_t mask, Callback callback) {
    if (refuse) return false;
    mask_ = mask;
    callback_ = std::move(callback);
    created_ = true;
    return true;
}

void SimEventTap::enable() {
    ++enableCalls_;
    if (created_) enabled_ = true;
}

bool SimEventTap::deliver(const ObservedEvent& event) {
    if (!created_ || !enabled_ || !callback_) return false;
    // The range test comes first, because shifting a 64-bit value by 64 or more is undefined. With
    // mask 6 (bits 1 and 2), types 1 and 2 pass and type 0 is dropped.
    if (event.type >= 64 || (mask_ & (1ull << event.type)) == 0) return false;
    callback_(event);
    return true;
}

void SimEventTap::disable(std::uint32_t notification) {
    if (!created_) return;
    enabled_ = false;
    ObservedEvent note;
    note.type = notification;
    // The notice goes straight to the callback, whatever the mask holds.
    if (callback_) callback_(note);
}

}  // namespace quorvia
