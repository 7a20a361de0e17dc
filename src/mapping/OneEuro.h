// One axis of a One Euro filter: a low-pass filter whose cutoff rises with the speed of movement,
// so a resting finger is held steady while a fast swipe follows with little lag.
// Time is passed in with each sample (seconds on the monotonic clock); nothing here reads a clock.
#pragma once

#include <optional>

namespace quorvia {

struct OneEuro {
    double minCutoff = 5;  // hertz
    double beta = 0.03;    // cutoff rise per unit of speed (units per second)
    static constexpr double dCutoff = 1.0;  // hertz, for the speed estimate
    std::optional<double> x;  // last filtered value; none before the first sample
    double dx = 0;            // filtered speed, units per second
    std::optional<double> t;  // time of the last sample, seconds

    OneEuro() = default;
    OneEuro(double minCutoff, double beta) : minCutoff(minCutoff), beta(beta) {}

    // The filtered value; the first sample after creation or reset passes through unchanged.
    double filter(double value, double time);
    // Forgets the history; minCutoff and beta stay.
    void reset();
};

}  // namespace quorvia
