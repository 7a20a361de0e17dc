// The cursor and pointer ports against a real X server (a private Xvfb).
#include <gtest/gtest.h>

#include "platform/qt/EventLoop.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Cursor.h"
#include "platform/x11/X11Pointer.h"
#include "platform/x11/XServerTest.h"

namespace quorvia {
namespace {

class X11CursorTest : public testing::XServerTest {
protected:
    // What the screen shows around the pointer once the server has done what we asked.
    std::vector<std::uint32_t> aroundPointer() {
        connection->sync();
        return server.pixelsAround(200, 150);
    }

};

TEST_F(X11CursorTest, PointerIsReadAndWarpedInRootCoordinates) {
    X11Pointer pointer(*connection);
    pointer.warp(Point{200, 150});
    connection->sync();
    EXPECT_EQ(pointer.location(), (Point{200, 150}));
    // Far outside the 16-bit coordinate space: pinned to the screen's edge, not wrapped around.
    pointer.warp(Point{1e12, -1e12});
    connection->sync();
    EXPECT_EQ(pointer.location(), (Point{639, 0}));
}

TEST_F(X11CursorTest, PointerSpeaksPointsAtTheRootWindowsScale) {
    X11Pointer points(*connection, 2);
    X11Pointer pixels(*connection, 1);
    points.warp(Point{100, 75});
    connection->sync();
    EXPECT_EQ(pixels.location(), (Point{200, 150}));
    EXPECT_EQ(points.location(), (Point{100, 75}));
    pixels.warp(Point{201, 151});
    connection->sync();
    EXPECT_EQ(points.location(), (Point{100.5, 75.5}));
}

TEST_F(X11CursorTest, HidingIsCountedAndAStrayShowDoesNotEndTheProcess) {
    X11Pointer pointer(*connection);
    pointer.warp(Point{200, 150});
    X11Cursor cursor(*connection);
    ASSERT_EQ(cursor.enableBackgroundHiding().result, Cursor::Setup::Result::available);
    const std::vector<std::uint32_t> shown = aroundPointer();
    ASSERT_FALSE(shown.empty());

    cursor.hideCursor();
    const std::vector<std::uint32_t> hidden = aroundPointer();
    EXPECT_NE(hidden, shown) << "hiding takes the pointer off the screen";
    cursor.hideCursor();
    cursor.showCursor();
    EXPECT_EQ(aroundPointer(), hidden) << "two hides need two shows";
    cursor.showCursor();
    EXPECT_EQ(aroundPointer(), shown);

    // One show too many: the server answers BadMatch, which must only be counted.
    const int errorsBefore = X11Connection::errorCount();
    cursor.showCursor();
    connection->sync();
    EXPECT_EQ(X11Connection::errorCount(), errorsBefore + 1);
    EXPECT_EQ(pointer.location(), (Point{200, 150}));  // the connection still works
}

TEST(X11ConnectionTest, NoServerGivesNoConnection) {
    EXPECT_EQ(X11Connection::open(":9999"), nullptr);
}

}  // namespace
}  // namespace quorvia
