// The scheduler port: the monotonic clock plus one-shot and repeating timers on the main thread.
//
// Logic never reads a clock or sleeps; it is given a Scheduler. Tests use VirtualScheduler
// (platform/sim), the program uses QtScheduler (platform/qt).
#pragma once

#include <functional>
#include <memory>

namespace quorvia {

namespace detail {
struct TimerState {
    std::function<void()> action;
    std::weak_ptr<void> owner;
    bool hasOwner = false;
    bool cancelled = false;
    double interval = 0;  // seconds; 0 for a one-shot timer
    double due = 0;       // used by schedulers that keep their own queue
    bool fired = false;   // a one-shot timer that has run
    // Lets a scheduler drop its platform timer at once instead of waking up for a dead one.
    std::function<void()> onCancel;
};
}  // namespace detail

// Handle of a scheduled timer. Cancels the timer when destroyed or reassigned, so a component
// that keeps its timers as members can never be called back after it is gone.
class Timer {
public:
    Timer() = default;
    explicit Timer(std::shared_ptr<detail::TimerState> state) : state_(std::move(state)) {}
    Timer(Timer&&) noexcept = default;
    Timer& operator=(Timer&& other) noexcept {
        if (this != &other) {
            cancel();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;
    ~Timer() { cancel(); }

    void cancel() {
        if (state_ && !state_->cancelled) {
            state_->cancelled = true;
            if (state_->onCancel) state_->onCancel();
        }
        state_.reset();
    }
    // True while the timer may still fire.
    bool active() const { return state_ && !state_->cancelled && !state_->fired; }

private:
    std::shared_ptr<detail::TimerState> state_;
};

class Scheduler {
public:
    virtual ~Scheduler() = default;

    // Seconds on the monotonic clock.
    virtual double now() const = 0;

    // Runs action once, delaySeconds from now, unless cancelled or the owner is gone by then.
    // An empty owner means the timer has no owner to outlive.
    virtual Timer after(double delaySeconds, std::function<void()> action, std::weak_ptr<void> owner = {}) = 0;

    // Runs action every intervalSeconds until cancelled or the owner is gone.
    virtual Timer every(double intervalSeconds, std::function<void()> action, std::weak_ptr<void> owner = {}) = 0;

protected:
    static std::shared_ptr<detail::TimerState> makeState(std::function<void()> action, std::weak_ptr<void> owner,
                                                         double interval) {
        auto state = std::make_shared<detail::TimerState>();
        state->action = std::move(action);
        // An owner given and already gone still counts as an owner: such a timer never runs.
        const std::weak_ptr<void> none;
        state->hasOwner = owner.owner_before(none) || none.owner_before(owner);
        state->owner = std::move(owner);
        state->interval = interval;
        return state;
    }

    // Runs a due timer once; returns false when it is dead (cancelled, fired, or its owner gone).
    // The caller holds the state, so the action survives cancelling or replacing its own timer.
    static bool fire(const std::shared_ptr<detail::TimerState>& state) {
        if (state->cancelled || state->fired) return false;
        std::shared_ptr<void> keep;
        if (state->hasOwner) {
            keep = state->owner.lock();
            if (!keep) {
                state->cancelled = true;
                return false;
            }
        }
        if (state->interval <= 0) state->fired = true;
        state->action();
        return !state->cancelled && !state->fired;
    }
};

}  // namespace quorvia
