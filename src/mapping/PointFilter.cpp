/*
 * Runs the two coordinates of a point through separate filters that share settings and time stamps
 * but no history, so fast movement along one axis leaves the other axis's smoothing alone.
 */
#include "mapping/PointFilter.h"

namespace quorvia {

PointFilter::PointFilter() : PointFilter(Config{}) {}

PointFilter::PointFilter(const Config& config)
    : fx(config.smoothingMinCutoff, config.smoothingBeta),
      fy(config.smoothingMinCutoff, config.smoothingBeta),
      enabled(config.smoothing) {}

Point PointFilter::filter(Point point, double time) {
    if (!enabled) return point;
    return {fx.filter(point.x, time), fy.filter(point.y, time)};
}

void PointFilter::reset() {
    fx.reset();
    fy.reset();
}

}  // namespace quorvia
