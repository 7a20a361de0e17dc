#include "events/RealMouseWatcher.h"

#include "events/OwnEvent.h"
#include "events/PointText.h"
#include "settings/Log.h"

namespace quorvia {

RealMouseWatcher::RealMouseWatcher(EventTap& tap, const Scheduler& scheduler, const OwnEvents& records)
    : tap_(tap), scheduler_(scheduler), records_(records) {}

void RealMouseWatcher::start() {
    if (running_) return;
    if (!tap_.create(eventMask, [this](const ObservedEvent& event) { handle(event); })) {
        // The tap has said why (on X11, a server without XInput 2).
        log("mouse watcher unavailable");
        return;
    }
    running_ = true;
    log("mouse watcher running");
    tap_.enable();
}

void RealMouseWatcher::handle(const ObservedEvent& event) {
    // The platform switches a tap off when a callback was too slow or on user request, and tells
    // us with a notification instead of an event; switch it straight back on.
    if (event.type >= EventTap::disabledByTimeout) {
        tap_.enable();
        return;
    }
    if (!onRealMouse || records_.isOurs(event, scheduler_.now(), tap_.processId())) return;
    onRealMouse("(mouse/trackpad event type " + std::to_string(event.type) + " at " + pointText(event.location) + ")");
}

}  // namespace quorvia
