// The overlay window on a private Xvfb: not shown without a compositor (said once); with one, an
// override-redirect window whose circles are drawn translucent and let clicks through to the
// window below, with or without a window manager.
#include "platform/qt/QtOverlayWindow.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/Subprocess.h"
#include "platform/qt/EventLoop.h"
#include "platform/x11/QtOnXServerTest.h"
#include "events/LogCapture.h"
#include "support/Needs.h"

// Last: X11's macros clash with names above.
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>

#include "platform/x11/WindowManagerCheck.h"

namespace quorvia {
namespace {

using testing::Subprocess;

constexpr const char* compositor = "/usr/bin/xcompmgr";

class QtOverlayWindowTest : public testing::QtOnXServerTest {
protected:
    void SetUp() override {
        QUORVIA_NEEDS(::access(compositor, X_OK) == 0, "xcompmgr");
        QtOnXServerTest::SetUp();
    }

    // A click at p, where a circle is shown, reaches the test window below.
    void clickReachesTheWindowBelow(Subprocess& below, int x, int y) {
        ::Display* display = XOpenDisplay(server.name().c_str());
        ASSERT_NE(display, nullptr);
        XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XSync(display, False);
        XCloseDisplay(display);
        const std::string press = "press left " + std::to_string(x) + "," + std::to_string(y) + "\n";
        EXPECT_TRUE(below.waitForOut(press, 5)) << below.out();
    }

    // Whether a window manager has announced itself on the root window.
    bool windowManagerRunning() const {
        ::Display* display = XOpenDisplay(server.name().c_str());
        if (display == nullptr) return false;
        const bool found = testing::windowManagerRunning(display);
        XCloseDisplay(display);
        return found;
    }

    std::unique_ptr<Subprocess> onServer(const std::vector<std::string>& command) const {
        std::vector<std::string> argv{"/usr/bin/env", "DISPLAY=" + server.name(), "QT_QPA_PLATFORM=xcb"};
        argv.insert(argv.end(), command.begin(), command.end());
        return std::make_unique<Subprocess>(argv);
    }

    test::LogCapture logs;
};

TEST_F(QtOverlayWindowTest, ShowsOnlyWithACompositorThenDrawsCirclesThatClicksPassThrough) {
    QtOverlayWindow overlay;
    EXPECT_EQ(overlay.open({0, 0, 640, 480}), std::nullopt);
    EXPECT_EQ(overlay.open({0, 0, 640, 480}), std::nullopt);
    EXPECT_THAT(logs.lines,
                ::testing::ElementsAre("touch circles need a compositing window manager; none runs, so they are not shown"));

    const std::unique_ptr<Subprocess> manager = onServer({compositor});
    ASSERT_TRUE(EventLoop::runUntil([] { return QtOverlayWindow::compositorRunning(); }, 10)) << "no compositor";
    const std::unique_ptr<Subprocess> below = onServer({QUORVIA_TEST_WINDOW});
    ASSERT_TRUE(below->waitForOut("ready\n", 20)) << below->err();

    const std::optional<std::uint64_t> id = overlay.open({0, 0, 640, 480});
    ASSERT_TRUE(id.has_value());
    overlay.place(1, {100, 100});
    EventLoop::runUntil([] { return false; }, 0.3);

    ::Display* x = XOpenDisplay(server.name().c_str());
    ASSERT_NE(x, nullptr);
    XWindowAttributes attributes{};
    ASSERT_NE(XGetWindowAttributes(x, static_cast<Window>(*id), &attributes), 0);
    EXPECT_TRUE(attributes.override_redirect) << "a managed window would take the clicks";
    EXPECT_EQ(attributes.map_state, IsViewable);

    // Inside the disc: white at about a quarter; on its rim: white, nearly opaque.
    const QImage image = overlay.widget()->grab().toImage();
    if (const char* keep = std::getenv("QUORVIA_KEEP_PICTURE")) image.copy(40, 40, 120, 120).scaled(360, 360).save(keep);
    EXPECT_NEAR(image.pixelColor(100, 100).alphaF(), 0.28, 0.03);
    EXPECT_GT(image.pixelColor(100 + 21, 100).alphaF(), 0.7);
    EXPECT_EQ(image.pixelColor(300, 300).alpha(), 0);

    XCloseDisplay(x);
    clickReachesTheWindowBelow(*below, 100, 100);

    overlay.close();
    EXPECT_FALSE(overlay.widget()->isVisible());
}

TEST_F(QtOverlayWindowTest, UnderAWindowManagerClicksStillPassThrough) {
    QUORVIA_NEEDS(::access("/usr/bin/openbox", X_OK) == 0, "openbox");
    // The window below is up first; the manager then takes it over, as it takes every window
    // already on screen when it starts.
    const std::unique_ptr<Subprocess> below = onServer({QUORVIA_TEST_WINDOW});
    ASSERT_TRUE(below->waitForOut("ready\n", 20)) << below->err();
    const std::unique_ptr<Subprocess> manager = onServer({"/usr/bin/openbox", "--sm-disable"});
    ASSERT_TRUE(EventLoop::runUntil([&] { return windowManagerRunning(); }, 20)) << "openbox did not start";
    const std::unique_ptr<Subprocess> composite = onServer({compositor});
    ASSERT_TRUE(EventLoop::runUntil([] { return QtOverlayWindow::compositorRunning(); }, 10)) << "no compositor";

    QtOverlayWindow overlay;
    ASSERT_TRUE(overlay.open({0, 0, 640, 480}).has_value());
    overlay.place(1, {320, 240});
    EventLoop::runUntil([] { return false; }, 0.3);
    ASSERT_TRUE(overlay.widget()->isVisible());
    clickReachesTheWindowBelow(*below, 320, 240);
}

}  // namespace
}  // namespace quorvia
