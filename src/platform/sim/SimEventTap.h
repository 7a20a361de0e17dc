// In-memory event tap: tests deliver events to it as the session would.
#pragma once

#include <cstdint>

#include "events/EventTap.h"

namespace quorvia {

class SimEventTap final : public EventTap {
public:
    // Switches for the failure path and the process id reported.
    bool refuse = false;
    std::int64_t pid = 4242;

    bool create(std::uint64_t mask, Callback callback) override;
    void enable() override;
    std::int64_t processId() const override { return pid; }

    // Hands an event to the tap: it reaches the callback only while the tap is created, enabled
    // and its type is in the mask, as with the real tap. Returns whether it was delivered.
    bool deliver(const ObservedEvent& event);
    // The platform switches the tap off and tells the callback with the given notification type.
    void disable(std::uint32_t notification = disabledByTimeout);

    bool created() const { return created_; }
    bool enabled() const { return enabled_; }
    std::uint64_t mask() const { return mask_; }
    int enableCalls() const { return enableCalls_; }

private:
    Callback callback_;
    std::uint64_t mask_ = 0;
    bool created_ = false;
    bool enabled_ = false;
    int enableCalls_ = 0;
};

}  // namespace quorvia
