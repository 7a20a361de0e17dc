// RandR's monitors on a real X server (a private Xvfb), and which reported sizes are believed.
#include "platform/x11/X11Monitors.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/x11/XvfbServer.h"
#include "platform/x11/Xrandr.h"
#include "support/Needs.h"

namespace quorvia {
namespace {

// One reported size in millimetres, the picture it is judged against in pixels, and the verdict
// expected for the pair.
struct SizeRow {
    const char* name;
    SizeMM reported;
    int widthPixels;
    int heightPixels;
    bool believed;
};

TEST(X11MonitorsTest, BelievesOnlySizesAScreenCouldHave) {
    // Shapes are compared as ratios: 900 by 400 is 2.25, exactly 1.5 times the 1.5 of a 1500 by
    // 1000 picture, and passes; 910 by 400 is 2.275 and fails. The limit holds both ways, so a
    // square 400 by 400 fails against a 2:1 picture. Rows come in pairs on either side of a limit,
    // so a changed limit needs both rows of its pair changed.
    const std::vector<SizeRow> rows{
        {"a 27-inch monitor", {597, 336}, 2560, 1440, true},
        {"turned a quarter: the output reports its size unrotated", {597, 336}, 1440, 2560, true},
        {"none reported", {0, 0}, 1920, 1080, false},
        {"no height", {600, 0}, 1920, 1080, false},
        {"aspect ratio given as a size", {16, 9}, 1920, 1080, false},
        {"short side just under 10 mm", {17.7, 9.9}, 1920, 1080, false},
        {"short side 10 mm", {17.8, 10}, 1920, 1080, true},
        {"long side 10 m", {10000, 5625}, 1920, 1080, true},
        {"long side just over 10 m", {10001, 5626}, 1920, 1080, false},
        {"shape 1.5 times the picture's", {900, 400}, 1500, 1000, true},
        {"shape just over 1.5 times the picture's", {910, 400}, 1500, 1000, false},
        {"shape far narrower than the picture", {400, 400}, 1600, 800, false},
        {"no picture to compare with", {400, 100}, 0, 0, true},
        {"not a number", {std::nan(""), 300}, 1920, 1080, false},
    };
    for (const SizeRow& row : rows) {
        SCOPED_TRACE(row.name);
        const SizeMM believed = X11Monitors::believable(row.reported, row.widthPixels, row.heightPixels);
        // A believed size must come back unchanged, even for the turned screen, whose sides are
        // not swapped to match the picture. A rejected one becomes the default SizeMM.
        EXPECT_EQ(believed, row.believed ? row.reported : SizeMM{});
    }
}

// Gives the first monitor with this name, or null if there is none. The pointer aims into `list`,
// so it is valid only until that vector is changed or destroyed.
const X11Monitor* named(const std::vector<X11Monitor>& list, const std::string& name) {
    for (const X11Monitor& m : list) {
        if (m.name == name) return &m;
    }
    return nullptr;
}

TEST(X11MonitorsTest, ReadsTheServersAndTheUsersMonitors) {
    QUORVIA_NEEDS(testing::XvfbServer::installed(), "Xvfb");
    // Wide enough for two 1920-pixel monitors side by side, which LEFT and TOUCH become below.
    testing::XvfbServer server("3840x1080");
    ASSERT_FALSE(server.name().empty()) << "Xvfb did not start";
    // Declared after the server, so it is destroyed first and the connection closes while Xvfb is
    // still running.
    const std::unique_ptr<::Display, decltype(&XCloseDisplay)> display(XOpenDisplay(server.name().c_str()),
                                                                       &XCloseDisplay);
    ASSERT_NE(display, nullptr);

    // Xvfb's one output reports no size; the server makes one up for its monitor from the DPI.
    std::vector<X11Monitor> list = X11Monitors::read(display.get());
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, "screen");
    EXPECT_EQ(list[0].connector, "screen");
    EXPECT_EQ((std::vector<int>{list[0].x, list[0].y, list[0].width, list[0].height}),
              (std::vector<int>{0, 0, 3840, 1080}));
    EXPECT_EQ(list[0].sizeMM, SizeMM{}) << "the made-up size is not taken";

    // A user's monitors carry the sizes the user gave, on an output or on none.
    QUORVIA_NEEDS(testing::Xrandr::installed(), "xrandr (x11-xserver-utils)");
    ASSERT_TRUE(testing::Xrandr::setMonitor(server.name(), "LEFT", 1920, 509, 1080, 286, 0, 0, "screen"));
    // With no output named, this monitor ends up with an empty connector.
    ASSERT_TRUE(testing::Xrandr::setMonitor(server.name(), "TOUCH", 1920, 527, 1080, 296, 1920, 0));
    // The short side of 9 mm is below the 10 mm limit, so TINY stays in the list but loses its
    // size.
    ASSERT_TRUE(testing::Xrandr::setMonitor(server.name(), "TINY", 1920, 16, 1080, 9, 0, 0));
    // Read again before any pointer is taken, since assigning to the list would leave earlier
    // pointers dangling.
    list = X11Monitors::read(display.get());
    const X11Monitor* left = named(list, "LEFT");
    const X11Monitor* touch = named(list, "TOUCH");
    const X11Monitor* tiny = named(list, "TINY");
    ASSERT_TRUE(left != nullptr && touch != nullptr && tiny != nullptr);
    EXPECT_EQ(named(list, "screen"), nullptr) << "the server's monitor gives way to the user's on its output";
    EXPECT_EQ(left->connector, "screen");
    EXPECT_EQ(left->sizeMM, (SizeMM{509, 286}));
    EXPECT_EQ(touch->connector, "");
    EXPECT_EQ((std::vector<int>{touch->x, touch->y, touch->width, touch->height}),
              (std::vector<int>{1920, 0, 1920, 1080}));
    EXPECT_EQ(touch->sizeMM, (SizeMM{527, 296}));
    EXPECT_EQ(tiny->sizeMM, SizeMM{});
}

}  // namespace
}  // namespace quorvia
