// Recognising the system's own events among everything the desktop's event stream carries.
//
// Each posted event carries touchEventMarker where the platform has a field for it; where the
// marker is lost, timing and position rules take over, fed by the records below. Whoever posts
// (the poster, the on-screen keyboard) writes them; the real-mouse watcher reads them. One object
// serves the whole application, used from the main thread only.
#pragma once

#include <cstdint>

#include "events/EventTap.h"
#include "mapping/Geometry.h"

namespace quorvia {

// The four-character code 'QUOR'.
inline constexpr std::int64_t touchEventMarker = 0x51554F52;

// Seconds after the last touch frame during which every event counts as ours.
inline constexpr double touchQuietSeconds = 0.4;
// An event this soon (seconds) and this close (points) to the last posted one is its echo.
inline constexpr double postedEchoSeconds = 0.25;
inline constexpr double postedEchoDistance = 2.0;

class OwnEvents {
public:
    // A pointer or scroll event was emitted at p (dry run included).
    void posted(Point p, double now) {
        lastPostedPoint_ = p;
        lastPostedTime_ = now;
    }
    // An enabled gesture engine handled a contact frame.
    void touched(double now) { lastTouchActivity_ = now; }

    // True when the event is taken to be the system's own: it carries the marker; or a touch
    // frame came less than 0.4 s ago; or, unless the platform says a physical device sent it,
    // this process posted it or it lies less than 2 points from the last posted event less than
    // 0.25 s after it. `now` is the current time on the now() clock.
    bool isOurs(const ObservedEvent& event, double now, std::int64_t ownProcessId) const;

    Point lastPostedPoint() const { return lastPostedPoint_; }
    double lastPostedTime() const { return lastPostedTime_; }
    double lastTouchActivity() const { return lastTouchActivity_; }

private:
    Point lastPostedPoint_{-99999, -99999};
    double lastPostedTime_ = 0;
    double lastTouchActivity_ = 0;
};

}  // namespace quorvia
