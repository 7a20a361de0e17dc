// An in-memory window stack: the windows a test lists, front-most first.
#pragma once

#include <vector>

#include "probes/WindowStack.h"

namespace quorvia {

class SimWindowStack final : public WindowStack {
public:
    std::vector<StackedWindow> windows;
    std::vector<StackedWindow> frontToBack() override { return windows; }
};

}  // namespace quorvia
