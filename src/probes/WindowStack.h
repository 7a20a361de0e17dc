// The port to the desktop's stack of top-level windows, front to back.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "mapping/Geometry.h"

namespace quorvia {

struct StackedWindow {
    std::uint64_t id = 0;
    std::optional<std::int32_t> pid;  // none when the owner does not say
    Rect bounds;                      // global display points
    std::optional<double> alpha;      // 0...1; none when the window does not say
};

class WindowStack {
public:
    virtual ~WindowStack() = default;
    // The visible top-level windows, the front-most first.
    virtual std::vector<StackedWindow> frontToBack() = 0;
};

}  // namespace quorvia
