/*
 * Keeps timers in one list and fires them only from advanceTo(). Each round drops finished
 * entries, picks the earliest due one and moves the clock to it before firing. The list is
 * searched afresh every round, so an action may add or cancel timers.
 */
#include "platform/sim/VirtualScheduler.h"

#include <algorithm>

namespace quorvia {

Timer VirtualScheduler::after(double delaySeconds, std::function<void()> action, std::weak_ptr<void> owner) {
    return add(delaySeconds, 0, std::move(action), std::move(owner));
}

Timer VirtualScheduler::every(double intervalSeconds, std::function<void()> action, std::weak_ptr<void> owner) {
    // A zero interval would spin forever on virtual time.
    return add(intervalSeconds, std::max(intervalSeconds, 1e-6), std::move(action), std::move(owner));
}

Timer VirtualScheduler::add(double delay, double interval, std::function<void()> action, std::weak_ptr<void> owner) {
    auto state = makeState(std::move(action), std::move(owner), interval);
    state->due = now_ + std::max(delay, 0.0);
    entries_.push_back({state, sequence_++});
    return Timer(state);
}

void VirtualScheduler::advance(double seconds) { advanceTo(now_ + std::max(seconds, 0.0)); }

void VirtualScheduler::advanceTo(double time) {
    for (;;) {
        std::erase_if(entries_, [](const Entry& e) { return e.state->cancelled || e.state->fired; });
        auto next = std::min_element(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
            return a.state->due != b.state->due ? a.state->due < b.state->due : a.sequence < b.sequence;
        });
        if (next == entries_.end() || next->state->due > time) break;
        // The shared copy is needed because an action that adds timers can reallocate entries_ and
        // invalidate next.
        std::shared_ptr<detail::TimerState> state = next->state;
        now_ = std::max(now_, state->due);
        // Rescheduling comes before firing and counts from the due time, so repeats don't drift:
        // every(2) at 1000, advanced to 1005, fires at 1002 and 1004. The fresh sequence number
        // puts the repeat behind timers already due at that same time.
        if (state->interval > 0) {
            state->due += state->interval;
            next->sequence = sequence_++;
        }
        if (!state->cancelled && !state->fired) {
            bool live = !state->hasOwner || !state->owner.expired();
            if (live) ++firings_;
            fire(state);
        }
    }
    now_ = std::max(now_, time);
}

std::size_t VirtualScheduler::pending() const {
    return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) {
        return !e.state->cancelled && !e.state->fired && (!e.state->hasOwner || !e.state->owner.expired());
    }));
}

}  // namespace quorvia
