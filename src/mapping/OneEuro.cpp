#include "mapping/OneEuro.h"

#include <algorithm>
#include <cmath>

namespace quorvia {

namespace {

constexpr double twoPi = 6.283185307179586;
// Samples with the same or a going-back time stamp count as this far apart, so speed stays finite.
constexpr double minStepSeconds = 0.001;

double alpha(double cutoffHz, double dt) {
    double tau = 1.0 / (twoPi * cutoffHz);
    return 1.0 / (1.0 + tau / dt);
}

}  // namespace

double OneEuro::filter(double value, double time) {
    if (!x || !t) {
        x = value;
        t = time;
        dx = 0;
        return value;
    }
    double dt = std::max(time - *t, minStepSeconds);
    dx += alpha(dCutoff, dt) * ((value - *x) / dt - dx);
    double cutoff = minCutoff + beta * std::abs(dx);
    *x += alpha(cutoff, dt) * (value - *x);
    t = time;
    return *x;
}

void OneEuro::reset() {
    x.reset();
    t.reset();
    dx = 0;
}

}  // namespace quorvia
