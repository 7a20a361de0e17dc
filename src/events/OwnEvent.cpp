#include "events/OwnEvent.h"

#include <cmath>

namespace quorvia {

namespace {
constexpr Point initialPostedPoint{-99999, -99999};
}

Point lastPostedPoint = initialPostedPoint;
double lastPostedTime = 0;
double lastTouchActivity = 0;

void resetEventRecords() {
    lastPostedPoint = initialPostedPoint;
    lastPostedTime = 0;
    lastTouchActivity = 0;
}

bool isOurEvent(const ObservedEvent& event, double now, std::int64_t ownProcessId) {
    if (event.userData == touchEventMarker) return true;
    // While a touch is in progress every event is taken as ours, whatever its origin: the
    // pointer is moving under the fingers' control anyway.
    if (now - lastTouchActivity < touchQuietSeconds) return true;
    if (event.fromPhysicalDevice) return false;
    if (event.sourceProcessId == ownProcessId) return true;
    // An echo of our own last pointer or scroll event that lost both marker and process id.
    const double distance = std::hypot(event.location.x - lastPostedPoint.x, event.location.y - lastPostedPoint.y);
    return now - lastPostedTime < postedEchoSeconds && distance < postedEchoDistance;
}

}  // namespace quorvia
