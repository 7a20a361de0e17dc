// In-memory double-click interval: a plain value, 0.5 s unless a test changes it.
#pragma once

#include "events/DoubleClickInterval.h"

namespace quorvia {

class SimDoubleClickInterval final : public DoubleClickInterval {
public:
    explicit SimDoubleClickInterval(double seconds = 0.5) : value(seconds) {}
    double seconds() const override { return value; }

    double value;
};

}  // namespace quorvia
