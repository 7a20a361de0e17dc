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

    // A pointer that cannot be read and does not move, for those given no other: the engine then
    // never takes the pointer back after touching.
    static Pointer& none();
};

namespace detail {
class NoPointer final : public Pointer {
public:
    std::optional<Point> location() override { return std::nullopt; }
    void warp(Point) override {}
};
}  // namespace detail

inline Pointer& Pointer::none() {
    static detail::NoPointer pointer;
    return pointer;
}

}  // namespace quorvia
