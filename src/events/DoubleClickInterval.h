// The desktop's double-click interval: how close in time two presses must be to count together.
#pragma once

namespace quorvia {

class DoubleClickInterval {
public:
    virtual ~DoubleClickInterval() = default;
    // The user's setting in seconds; read at every left-button press, so changes apply at once.
    virtual double seconds() const = 0;
};

}  // namespace quorvia
