// The desktop's double-click interval: how close in time two presses must be to count together.
#pragma once

namespace quorvia {

class DoubleClickInterval {
public:
    virtual ~DoubleClickInterval() = default;
    // The user's setting in seconds; read at every left-button press, so changes apply at once.
    virtual double seconds() const = 0;

    // The desktops' usual setting, half a second, for those given no source.
    static const DoubleClickInterval& standard();
};

namespace detail {
class StandardDoubleClickInterval final : public DoubleClickInterval {
public:
    double seconds() const override { return 0.5; }
};
}  // namespace detail

inline const DoubleClickInterval& DoubleClickInterval::standard() {
    static const detail::StandardDoubleClickInterval interval;
    return interval;
}

}  // namespace quorvia
