// Notices a real mouse or trackpad being used, so the engines can step back from touch.
//
// Listens to the session's mouse events through the event-tap port and reports each one that is
// not the system's own (OwnEvents::isOurs). It turns the tap back on whenever the platform switches it
// off. There is no stop: the watcher lives as long as the application.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "events/EventTap.h"
#include "events/OwnEvent.h"
#include "settings/Scheduler.h"

namespace quorvia {

class RealMouseWatcher {
public:
    // Mouse moved (5), left down (1), right down (3), other down (25), left dragged (6), right
    // dragged (7), other dragged (27), scroll wheel (22). Releases, keys and gestures are not
    // watched.
    static constexpr std::uint64_t eventMask = (1ull << 5) | (1ull << 1) | (1ull << 3) | (1ull << 25) | (1ull << 6) |
                                               (1ull << 7) | (1ull << 27) | (1ull << 22);

    // The tap, scheduler and records must outlive the watcher.
    RealMouseWatcher(EventTap& tap, const Scheduler& scheduler, const OwnEvents& records);

    RealMouseWatcher(const RealMouseWatcher&) = delete;
    RealMouseWatcher& operator=(const RealMouseWatcher&) = delete;

    // Called for every observed event that is not ours, with a short description such as
    // "(mouse/trackpad event type 5 at 512,384)". Set before start().
    std::function<void(const std::string& description)> onRealMouse;

    // Creates and enables the tap; logs whether it runs. Call once.
    void start();

    // True once start() created the tap.
    bool running() const { return running_; }

private:
    void handle(const ObservedEvent& event);

    EventTap& tap_;
    const Scheduler& scheduler_;
    const OwnEvents& records_;
    bool running_ = false;
};

}  // namespace quorvia
