// Smooths a point in display points with one One Euro filter per axis, switchable by the settings.
#pragma once

#include "mapping/Geometry.h"
#include "mapping/OneEuro.h"
#include "settings/Config.h"

namespace quorvia {

struct PointFilter {
    OneEuro fx;
    OneEuro fy;
    bool enabled = true;

    // From the default settings.
    PointFilter();
    // smoothingMinCutoff, smoothingBeta and smoothing of the record.
    explicit PointFilter(const Config& config);

    // Unchanged (and the axis filters untouched) when disabled; time in seconds.
    Point filter(Point point, double time);
    void reset();
};

}  // namespace quorvia
