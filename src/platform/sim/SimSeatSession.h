// An in-memory seat session for tests: the test switches it to the front or the background.
#pragma once

#include <functional>
#include <utility>

#include "app/SeatSession.h"

namespace quorvia {

class SimSeatSession final : public SeatSession {
public:
    bool watch(std::function<void(bool active)> changed) override {
        changed_ = std::move(changed);
        return active_;
    }

    // Changes the state, telling the watcher when it changed.
    void setActive(bool active) {
        if (active == active_) return;
        active_ = active;
        if (changed_) changed_(active);
    }
    bool active() const { return active_; }

private:
    bool active_ = true;
    std::function<void(bool active)> changed_;
};

}  // namespace quorvia
