// Global points into the streams of a GNOME session: the monitor that shows the point, its stream's
// pixels, and the nearest monitor for a point on none.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "platform/linux/MonitorStreams.h"

namespace quorvia {
namespace {

// A 1920x1080 monitor, and right of it a 1280x1024 one shown at twice its points (a scaled stream),
// their tops aligned: below the second lies a strip that no monitor shows.
std::vector<MonitorStream> twoMonitors() {
    return {{"DP-1", {0, 0, 1920, 1080}, "/stream/1", 1}, {"DP-2", {1920, 0, 1280, 1024}, "/stream/2", 2}};
}

TEST(MonitorStreamsTest, APointGoesToTheStreamOfItsMonitorOrTheNearestOne) {
    struct Row {
        const char* name;
        Point p;
        std::optional<StreamPoint> expected;
    };
    const Row rows[] = {
        {"inside the first", {100.5, 200}, StreamPoint{0, 100.5, 200}},
        {"top-left corner", {0, 0}, StreamPoint{0, 0, 0}},
        {"just left of the shared edge", {1919.5, 10}, StreamPoint{0, 1919.5, 10}},
        {"on the shared edge: the right monitor's", {1920, 10}, StreamPoint{1, 0, 20}},
        {"scaled stream", {2000.25, 100}, StreamPoint{1, 160.5, 200}},
        {"last point of the second", {3199.75, 1023.75}, StreamPoint{1, 2559.5, 2047.5}},
        {"right edge of the desktop: its last pixel", {3200, 500}, StreamPoint{1, 2559, 1000}},
        {"below the first: its bottom row", {100, 1100}, StreamPoint{0, 100, 1079}},
        {"in the strip under the second: nearer to it", {2000, 1040}, StreamPoint{1, 160, 2047}},
        {"in the strip, nearer to the first", {1925, 1079}, StreamPoint{0, 1919, 1079}},
        {"left of the desktop", {-50, 500}, StreamPoint{0, 0, 500}},
        {"not a number", {std::nan(""), 10}, std::nullopt},
    };
    const std::vector<MonitorStream> monitors = twoMonitors();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(streamPoint(monitors, row.p), row.expected);
    }
}

TEST(MonitorStreamsTest, AMonitorWithoutAStreamIsPassedOver) {
    std::vector<MonitorStream> monitors = twoMonitors();
    monitors[0].stream.clear();
    EXPECT_EQ(streamPoint(monitors, {100, 200}), (StreamPoint{1, 0, 400}));
    monitors[1].stream.clear();
    EXPECT_EQ(streamPoint(monitors, {100, 200}), std::nullopt);
    EXPECT_EQ(streamPoint({}, {100, 200}), std::nullopt);
}

}  // namespace
}  // namespace quorvia
