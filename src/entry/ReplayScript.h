// The replay tool's script: the text the capture tool prints, or anything in the same notation.
// A line whose first word is a decimal number (the frame's time in seconds) and that contains
// "contacts=" is a frame; its contacts are every "#ID(X,Y)" in it, and without any it is the
// lift of all fingers. Every other line is ignored. Tabs separate words as spaces do.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "hid/Contact.h"

namespace quorvia {

struct ReplayFrame {
    double time = 0;  // seconds, on the script's own time base
    Frame contacts;
    bool operator==(const ReplayFrame&) const = default;
};

// The frames of a script, in file order. A contact whose identifier, x or y has too many digits
// for a signed 64-bit integer is dropped; the rest of its frame is kept (a frame left without
// contacts is a lift). A frame that names one identifier twice keeps the first contact of it.
std::vector<ReplayFrame> parseReplayScript(std::string_view text);

// A script is held in memory whole; a recording of many hours stays far below this.
inline constexpr std::size_t maxScriptBytes = 64 * 1024 * 1024;
// Frames must lie within this many seconds of the first, so that a replay always ends.
inline constexpr double maxScriptSpanSeconds = 24 * 60 * 60;

// Whether every frame lies within a day of the first (before or after it).
bool framesWithinADay(std::span<const ReplayFrame> frames);

}  // namespace quorvia
