// The pointer port: where the desktop's pointer is, and putting it back there after touching.
#pragma once

#include <optional>

#include "mapping/Geometry.h"

namespace quorvia {

class Pointer {
public:
    virtual ~Pointer() = default;
    // The pointer's position in global display points, or nothing when it cannot be read.
    virtual std::optional<Point> location() = 0;
    // Moves the pointer to p without posting an input event, and lets the mouse steer it again.
    virtual void warp(Point p) = 0;
};

}  // namespace quorvia
