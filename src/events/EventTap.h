// The event-tap port: a listen-only view of the mouse events that reach the user's session.
#pragma once

#include <cstdint>
#include <functional>

#include "mapping/Geometry.h"

namespace quorvia {

// What the watcher needs of one observed event.
struct ObservedEvent {
    std::uint32_t type = 0;            // window-server event type (5 mouse moved, 22 scroll wheel, ...)
    Point location;                    // global display points
    std::int64_t userData = 0;         // the source's user-data field (our marker when we posted it)
    std::int64_t sourceProcessId = 0;  // the process that posted it, 0 when unknown
    // The platform knows the event came from a physical device, not from a program posting input
    // (on X11: any device but the XTest slaves). Such an event is never ours.
    bool fromPhysicalDevice = false;
};

class EventTap {
public:
    // Sent instead of an event when the platform has switched the tap off.
    static constexpr std::uint32_t disabledByTimeout = 0xFFFFFFFE;
    static constexpr std::uint32_t disabledByUserInput = 0xFFFFFFFF;

    // Receives every event whose type is in the mask, and the two disabled notifications.
    using Callback = std::function<void(const ObservedEvent& event)>;

    virtual ~EventTap() = default;

    // Creates a listen-only tap where events enter the user's session, after existing taps, for
    // the event types whose bits are set in mask (bit n for type n). False when refused. The
    // callback runs on the main thread and must stay short.
    virtual bool create(std::uint64_t mask, Callback callback) = 0;
    // Switches the created tap on (again).
    virtual void enable() = 0;
    // This process's id, to recognise events it posted itself.
    virtual std::int64_t processId() const = 0;
};

}  // namespace quorvia
