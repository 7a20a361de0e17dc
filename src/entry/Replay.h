// `--replay SCRIPT [--not-scrollable]`: plays a touch script through a real gesture engine at the
// script's own pace, with a poster that prints each event ("EVENT ...") instead of posting it and
// a pointer hider that never touches the pointer.
//
// A script is the text the capture tool prints, or anything in the same notation: a line whose
// first word is a decimal number (the frame's time in seconds) and that contains "contacts=" is
// a frame; its contacts are every "#ID(X,Y)" in it, and without any it is the lift of all fingers.
// Every other line is ignored.
#pragma once

#include <ostream>
#include <string>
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
// contacts is a lift).
std::vector<ReplayFrame> parseReplayScript(std::string_view text);

// Plays the script on the main event loop, writing the header, the events and "replay done" to
// `out` (log lines go to standard error). Gives the exit status: 0 when the replay ran, 1 when
// the script cannot be read or holds no frame. `scrollable` is the answer to every
// "does this point scroll" question.
int replayMain(const std::string& path, bool scrollable, std::ostream& out);

// replayMain on standard output, then ends the process with its status.
[[noreturn]] void runReplay(const std::string& path, bool scrollable);

}  // namespace quorvia
