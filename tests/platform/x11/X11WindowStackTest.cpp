// The window stack against a real X server: owners and opacity of plain top-level windows, and of
// windows a reparenting window manager has put inside frames of its own.
#include "platform/x11/X11WindowStack.h"

#include <gtest/gtest.h>
#include <unistd.h>
// After the test library: Xlib's macros (None, Bool) clash with its names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/Subprocess.h"
#include "platform/qt/EventLoop.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/XvfbServer.h"
#include "support/Needs.h"

namespace quorvia {
namespace {

using testing::Subprocess;

class X11WindowStackTest : public ::testing::Test {
protected:
    void SetUp() override {
        QUORVIA_NEEDS(testing::XvfbServer::installed(), "Xvfb");
        EventLoop::ensureApplication();
        ASSERT_FALSE(server.name().empty()) << "Xvfb did not start";
        connection = X11Connection::open(server.name());
        ASSERT_NE(connection, nullptr);
    }

    std::unique_ptr<Subprocess> onServer(const std::vector<std::string>& command) const {
        std::vector<std::string> argv{"/usr/bin/env", "DISPLAY=" + server.name(), "QT_QPA_PLATFORM=xcb"};
        argv.insert(argv.end(), command.begin(), command.end());
        return std::make_unique<Subprocess>(argv);
    }

    // The front-most window under the point, as the stack lists it.
    std::optional<StackedWindow> frontAt(Point p) {
        for (const StackedWindow& window : X11WindowStack(*connection).frontToBack()) {
            if (window.bounds.contains(p)) return window;
        }
        return std::nullopt;
    }

    // Polls: nothing here wakes an event loop when the other programs change the server.
    static bool waitFor(const std::function<bool()>& done, double seconds) {
        for (int i = 0; i < seconds * 20; ++i) {
            if (done()) return true;
            ::usleep(50'000);
        }
        return done();
    }

    bool windowManagerRunning() {
        ::Display* display = connection->display();
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        const bool found = XGetWindowProperty(display, DefaultRootWindow(display),
                                              XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False), 0, 1, False,
                                              XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
                           count == 1;
        if (data != nullptr) XFree(data);
        return found;
    }

    testing::XvfbServer server{"640x480"};
    std::unique_ptr<X11Connection> connection;
};

TEST_F(X11WindowStackTest, OwnerAndOpacityAreReadAlsoThroughAWindowManagersFrame) {
    QUORVIA_NEEDS(::access("/usr/bin/openbox", X_OK) == 0, "openbox");
    const std::unique_ptr<Subprocess> program = onServer({QUORVIA_TEST_WINDOW});
    ASSERT_TRUE(program->waitForOut("ready\n", 20)) << program->err();
    const Point centre{320, 240};

    // No window manager: the application's own window, opaque until it says otherwise.
    std::optional<StackedWindow> front = frontAt(centre);
    ASSERT_TRUE(front);
    ASSERT_TRUE(front->pid);
    const std::int32_t owner = *front->pid;
    EXPECT_NE(owner, 0);
    EXPECT_EQ(front->alpha, std::nullopt);
    const unsigned long half = 0x7fffffff;
    XChangeProperty(connection->display(), static_cast<::Window>(front->id),
                    XInternAtom(connection->display(), "_NET_WM_WINDOW_OPACITY", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&half), 1);
    connection->sync();
    front = frontAt(centre);
    ASSERT_TRUE(front && front->alpha);
    EXPECT_NEAR(*front->alpha, 0.5, 0.001);
    const std::uint64_t client = front->id;

    // Under openbox the top-level window is the manager's frame; the owner is still found.
    const std::unique_ptr<Subprocess> manager = onServer({"/usr/bin/openbox", "--sm-disable"});
    ASSERT_TRUE(waitFor([&] { return windowManagerRunning(); }, 20)) << "openbox did not start";
    ASSERT_TRUE(waitFor([&] { return frontAt(centre) && frontAt(centre)->id != client; }, 10))
        << "the window was not framed";
    front = frontAt(centre);
    EXPECT_EQ(front->pid, owner);
    ASSERT_TRUE(front->alpha);
    EXPECT_NEAR(*front->alpha, 0.5, 0.001);
}

}  // namespace
}  // namespace quorvia
