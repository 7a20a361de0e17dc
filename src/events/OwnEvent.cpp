#include "events/OwnEvent.h"

#include <cmath>

namespace quorvia {

bool OwnEvents::isOurs(const ObservedEvent& event, double now, std::int64_t ownProcessId) const {
    if (event.userData == touchEventMarker) return true;
    // While a touch is in progress every event is taken as ours, whatever its origin: the
    // pointer is moving under the fingers' control anyway.
    if (now - lastTouchActivity_ < touchQuietSeconds) return true;
    if (event.fromPhysicalDevice) return false;
    if (event.sourceProcessId == ownProcessId) return true;
    // An echo of our own last pointer or scroll event that lost both marker and process id.
    const double distance = std::hypot(event.location.x - lastPostedPoint_.x, event.location.y - lastPostedPoint_.y);
    return now - lastPostedTime_ < postedEchoSeconds && distance < postedEchoDistance;
}

}  // namespace quorvia
