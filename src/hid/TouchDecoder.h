// Turns one touch screen's input reports into frames of contacts, assembling hybrid frames
// that span several reports.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "hid/Contact.h"
#include "hid/TouchLayout.h"

namespace quorvia {

class TouchDecoder {
public:
    explicit TouchDecoder(TouchLayout layout);

    // Takes one report as the device sent it (with its report ID byte when the layout uses IDs).
    // Gives the completed frame, or nothing when the report is foreign, rejected or leaves the
    // frame incomplete. The view stays valid until the next call; steady-state decoding
    // allocates nothing.
    std::optional<FrameView> decode(std::span<const std::uint8_t> report);

    const TouchLayout& layout() const { return layout_; }

private:
    TouchLayout layout_;
    Frame frame_;   // contacts gathered for the frame in progress
    Frame done_;    // the last completed frame, handed out as a view
    int expected_ = 0;
    int seen_ = 0;
};

}  // namespace quorvia
