// The window stack against a real X server: owners and opacity of plain top-level windows, and of
// windows a reparenting window manager has put inside frames of its own.
#include "platform/x11/X11WindowStack.h"

#include <unistd.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/Subprocess.h"
#include "platform/x11/XServerTest.h"

namespace quorvia {
namespace {

using testing::Subprocess;

class X11WindowStackTest : public testing::XServerTest {
protected:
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
    ASSERT_TRUE(waitFor([&] { return testing::windowManagerRunning(connection->display()); }, 20)) << "openbox did not start";
    ASSERT_TRUE(waitFor([&] { return frontAt(centre) && frontAt(centre)->id != client; }, 10))
        << "the window was not framed";
    front = frontAt(centre);
    EXPECT_EQ(front->pid, owner);
    ASSERT_TRUE(front->alpha);
    EXPECT_NEAR(*front->alpha, 0.5, 0.001);
}

}  // namespace
}  // namespace quorvia
