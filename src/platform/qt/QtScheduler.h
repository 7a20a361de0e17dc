// The scheduler on Qt's main event loop: the monotonic clock and timers that run on the main thread.
#pragma once

#include <memory>

#include "settings/Scheduler.h"

class QObject;

namespace quorvia {

class QtScheduler final : public Scheduler {
public:
    QtScheduler();
    ~QtScheduler() override;
    QtScheduler(const QtScheduler&) = delete;
    QtScheduler& operator=(const QtScheduler&) = delete;

    double now() const override;
    Timer after(double delaySeconds, std::function<void()> action, std::weak_ptr<void> owner = {}) override;
    Timer every(double intervalSeconds, std::function<void()> action, std::weak_ptr<void> owner = {}) override;

private:
    Timer start(double delay, double interval, std::function<void()> action, std::weak_ptr<void> owner);

    // Parent of every timer, so that none outlives the scheduler.
    std::unique_ptr<QObject> timers_;
};

}  // namespace quorvia
