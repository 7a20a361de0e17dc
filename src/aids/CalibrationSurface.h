// The full-screen window a calibration draws its targets on, as the calibrator uses it.
#pragma once

#include <functional>
#include <string>

#include "mapping/Geometry.h"

namespace quorvia {

class CalibrationSurface {
public:
    virtual ~CalibrationSurface() = default;

    // Covers `screen` (global display points), in front of everything, and takes the keyboard:
    // Escape runs `onCancel`.
    virtual void show(const Rect& screen, std::function<void()> onCancel) = 0;
    // Draws the targets with `index` current (those before it done) and the instruction.
    virtual void update(int index, const std::string& message) = 0;
    virtual void close() = 0;
};

}  // namespace quorvia
