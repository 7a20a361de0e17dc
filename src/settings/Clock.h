// The monotonic clock all input, gesture and event timing is measured with.
#pragma once

namespace quorvia {

// Seconds of CLOCK_MONOTONIC: unaffected by wall-clock changes; only differences mean anything.
double now();

}  // namespace quorvia
