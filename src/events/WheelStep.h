// How far the content under a scroll moves for one wheel click, in points, per axis. An output
// that can only send wheel clicks (X11) divides a scroll's points by it; each toolkit scrolls its
// own distance per click, so the probes learn it from the application under the fingers when a
// scroll begins. 0 on an axis means unknown: the output's own default applies.
#pragma once

namespace quorvia {

struct WheelStep {
    double horizontal = 0;
    double vertical = 0;
    bool operator==(const WheelStep&) const = default;
};

}  // namespace quorvia
