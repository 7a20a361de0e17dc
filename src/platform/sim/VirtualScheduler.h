// A scheduler on virtual time for tests: time moves only when the test advances it.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "settings/Scheduler.h"

namespace quorvia {

class VirtualScheduler final : public Scheduler {
public:
    explicit VirtualScheduler(double start = 1000.0) : now_(start) {}

    double now() const override { return now_; }
    Timer after(double delaySeconds, std::function<void()> action, std::weak_ptr<void> owner = {}) override;
    Timer every(double intervalSeconds, std::function<void()> action, std::weak_ptr<void> owner = {}) override;

    // Moves time forward, running every timer that falls due on the way, in due order
    // (equal times in the order they were scheduled), each at its own due time.
    void advance(double seconds);
    // Advances to an absolute time (no-op when it lies in the past).
    void advanceTo(double time);

    // Timers that may still fire.
    std::size_t pending() const;
    // How many timer actions have run so far.
    std::size_t firings() const { return firings_; }

private:
    struct Entry {
        std::shared_ptr<detail::TimerState> state;
        unsigned long long sequence;
    };
    Timer add(double delay, double interval, std::function<void()> action, std::weak_ptr<void> owner);

    double now_;
    unsigned long long sequence_ = 0;
    std::size_t firings_ = 0;
    std::vector<Entry> entries_;
};

}  // namespace quorvia
