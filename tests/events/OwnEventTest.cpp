// Recognising our own events: the marker, then the timing and position rules, all strict.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "events/OwnEvent.h"

namespace quorvia {
namespace {

constexpr std::int64_t ownPid = 777;
constexpr std::int64_t otherPid = 555;

ObservedEvent realMove(Point at, std::int64_t userData = 0, std::int64_t pid = otherPid) {
    return ObservedEvent{5, at, userData, pid};
}

struct Row {
    const char* name;
    double sinceTouch;   // seconds since the last touch frame; negative: no touch yet
    double sincePosted;  // seconds since the last posted event; negative: none posted yet
    double offset;       // distance in points from the last posted point
    std::int64_t userData;
    std::int64_t pid;
    bool ours;
};

TEST(OwnEvent, RulesHoldStrictlyAtTheirBoundaries) {
    const std::vector<Row> rows = {
        {"marker a minute after the last touch", 60, -1, 0, touchEventMarker, otherPid, true},
        {"real move 0.3 s after a touch frame", 0.3, -1, 0, 0, otherPid, true},
        {"real move exactly 0.4 s after a touch frame", 0.4, -1, 0, 0, otherPid, false},
        {"real move 0.5 s after a touch frame", 0.5, -1, 0, 0, otherPid, false},
        {"posted by this process", 60, -1, 0, 0, ownPid, true},
        {"another marker value", 60, -1, 0, touchEventMarker + 1, otherPid, false},
        {"1.5 points, 0.2 s after our event", 60, 0.2, 1.5, 0, otherPid, true},
        {"exactly 2 points, 0.2 s after our event", 60, 0.2, 2.0, 0, otherPid, false},
        {"1.5 points, exactly 0.25 s after our event", 60, 0.25, 1.5, 0, otherPid, false},
        {"1.5 points, 0.3 s after our event", 60, 0.3, 1.5, 0, otherPid, false},
        {"no touch and nothing posted yet", -1, -1, 0, 0, otherPid, false},
    };
    // A time base at which the boundary differences come out exact in binary (checked below).
    const double now = 1.0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        OwnEvents records;
        const Point at{300, 200};
        if (row.sinceTouch >= 0) {
            records.touched(now - row.sinceTouch);
            if (row.sinceTouch == touchQuietSeconds) {
                ASSERT_EQ(now - records.lastTouchActivity(), touchQuietSeconds);
            }
        }
        Point eventAt = at;
        if (row.sincePosted >= 0) {
            records.posted(at, now - row.sincePosted);
            if (row.sincePosted == postedEchoSeconds) {
                ASSERT_EQ(now - records.lastPostedTime(), postedEchoSeconds);
            }
            eventAt = {at.x + row.offset, at.y};
        }
        EXPECT_EQ(records.isOurs(realMove(eventAt, row.userData, row.pid), now, ownPid), row.ours);
    }
}

TEST(OwnEvent, APhysicalDeviceIsNeverAnEchoButTouchingStillCoversIt) {
    OwnEvents records;
    const double now = 100.0;
    records.posted({300, 200}, now - 0.1);
    ObservedEvent physical = realMove({300, 200}, 0, ownPid);
    physical.fromPhysicalDevice = true;
    EXPECT_FALSE(records.isOurs(physical, now, ownPid)) << "same place and time as our post, yet a real mouse";
    EXPECT_TRUE(records.isOurs(realMove({300, 200}), now, ownPid)) << "the same from a program is our echo";
    records.touched(now - 0.1);
    EXPECT_TRUE(records.isOurs(physical, now, ownPid)) << "while touching, every event is ours";
}

TEST(OwnEvent, InitialRecordsRecogniseNothingNearTheOrigin) {
    const OwnEvents records;
    EXPECT_EQ(records.lastPostedPoint(), (Point{-99999, -99999}));
    // Right after start (a clock near zero) an event at the initial point would otherwise match.
    EXPECT_FALSE(records.isOurs(realMove({0, 0}), 1000.0, ownPid));
}

}  // namespace
}  // namespace quorvia
