// The seat-session port: whether the desktop session this program serves is the one in front at
// the seat. When another user's session is switched in, the touch screens belong to that user:
// the seat's access rules move their nodes over, but descriptors already open stay readable, so
// the driver must let go of them itself. The real implementation asks the login manager.
#pragma once

#include <functional>

namespace quorvia {

class SeatSession {
public:
    virtual ~SeatSession() = default;

    // Starts watching, once. `changed` runs on the main thread with the new state each time the
    // session comes to the front or leaves it. Answers whether it is in front now; a session that
    // cannot be asked counts as in front.
    virtual bool watch(std::function<void(bool active)> changed) = 0;

    // A session with no login manager to ask: always in front, so it never reports a change.
    static SeatSession& none();
};

inline SeatSession& SeatSession::none() {
    class None final : public SeatSession {
        bool watch(std::function<void(bool)>) override { return true; }
    };
    static None none;
    return none;
}

}  // namespace quorvia
