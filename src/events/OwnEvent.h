// Recognising the system's own events among everything the desktop's event stream carries.
//
// Each posted event carries touchEventMarker in its user-data field; where the marker is lost,
// timing and position rules take over, fed by process-wide records that the poster and the
// gesture engine keep. The records are plain variables used from the main thread only.
#pragma once

#include <cstdint>

#include "events/EventTap.h"
#include "mapping/Geometry.h"

namespace quorvia {

// The four-character code 'QUOR'.
inline constexpr std::int64_t touchEventMarker = 0x51554F52;

// Location of the last pointer or scroll event any poster emitted (dry run included).
extern Point lastPostedPoint;
// now() when it was emitted.
extern double lastPostedTime;
// now() of the last contact frame an enabled gesture engine handled.
extern double lastTouchActivity;

// Back to the values at process start: (-99999, -99999), 0 and 0. For tests.
void resetEventRecords();

// Seconds after the last touch frame during which every event counts as ours.
inline constexpr double touchQuietSeconds = 0.4;
// An event this soon (seconds) and this close (points) to the last posted one is its echo.
inline constexpr double postedEchoSeconds = 0.25;
inline constexpr double postedEchoDistance = 2.0;

// True when the event is taken to be the system's own: it carries the marker; or a touch frame
// came less than 0.4 s ago; or, unless the platform says a physical device sent it, this process
// posted it or it lies less than 2 points from the last posted event less than 0.25 s after it. `now` is the current time on the now() clock.
bool isOurEvent(const ObservedEvent& event, double now, std::int64_t ownProcessId);

}  // namespace quorvia
