// One touching finger in one frame; a frame is the contacts of all touching fingers in slot order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "hid/ContactIDTable.h"

namespace quorvia {

struct Contact {
    std::int64_t id = 0;  // the device's contact identifier, or the slot index when it gives none
    std::int64_t x = 0;   // 0 (logical minimum) ... 4095 (logical maximum)
    std::int64_t y = 0;   // 0 ... 4095
    bool operator==(const Contact&) const = default;
};

// An empty frame means every finger has lifted.
using Frame = std::vector<Contact>;
using FrameView = std::span<const Contact>;

// Keeps the first contact of each identifier, in order, and gives how many remain at the front.
// A glitching screen can report one identifier twice in a frame; the engine would take the copy
// for a second finger (a two-finger tap turns into a pinch). Linear in the frame's size; `seen` is
// the caller's, kept from frame to frame so that steady frames allocate nothing.
std::size_t keepFirstOfEachID(std::span<Contact> frame, ContactIDTable& seen);

}  // namespace quorvia
