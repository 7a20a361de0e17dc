// An in-memory display list for tests and tools: displays are whatever the test puts in.
#pragma once

#include <vector>

#include "mapping/DisplayPort.h"

namespace quorvia {

class SimDisplays final : public DisplayPort {
public:
    SimDisplays() = default;
    explicit SimDisplays(std::vector<Display> list) : list(std::move(list)) {}

    std::vector<Display> displays() const override { return list; }

    // In the system's order, the main display first.
    std::vector<Display> list;
};

}  // namespace quorvia
