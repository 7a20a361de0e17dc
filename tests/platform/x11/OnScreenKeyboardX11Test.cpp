// The on-screen keyboard on a private Xvfb: its Qt panel is tapped through XTest as the driver
// taps, and a line edit in another application receives what it types, keeping its focus.
#include <gtest/gtest.h>

// Qt before Xlib: Xlib's macros break Qt's headers.
#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "aids/OnScreenKeyboard.h"
#include "events/DesktopShortcuts.h"
#include "events/OwnEvent.h"
#include "platform/linux/Subprocess.h"
#include "platform/qt/EventLoop.h"
#include "platform/qt/QtKeyboardPanel.h"
#include "platform/sim/VirtualScheduler.h"
#include "platform/x11/X11EventOutput.h"
#include "platform/x11/QtOnXServerTest.h"
#include "support/Needs.h"

// Xlib's macros last.
#include "platform/x11/WindowManagerCheck.h"

namespace quorvia {
namespace {

class OnScreenKeyboardX11Test : public testing::QtAndOutputOnXServerTest {
protected:
    OnScreenKeyboardX11Test() : QtAndOutputOnXServerTest("1280x800") {}

    void SetUp() override {
        QtAndOutputOnXServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        poster = std::make_unique<EventPoster>(clock, *output, records, DesktopShortcuts::forDesktop("other"));
        keyboard = std::make_unique<OnScreenKeyboard>(clock, panel, *poster, Probes::none());
    }
    void TearDown() override {
        keyboard.reset();
        poster.reset();
        output.reset();
    }

    // Taps a key as the driver does: a click at the key's centre, in global points.
    void tap(const std::string& label) {
        for (const KeyView& key : keyboard->keys()) {
            if (key.spec.label != label) continue;
            const Rect frame = *keyboard->frame();
            const Point at{frame.x + key.frame.x + key.frame.width / 2, frame.y + key.frame.y + key.frame.height / 2};
            output->press(MouseButton::left, at, 1);
            output->release(MouseButton::left, at, 1);
            return;
        }
        ADD_FAILURE() << "no key " << label;
    }
    // The line edit's last reported size (--maximized), or none.
    std::optional<QSize> editSize() const {
        const std::string& out = edit->out();
        const std::size_t at = out.rfind("size ");
        if (at == std::string::npos) return std::nullopt;
        std::istringstream line(out.substr(at + 5));
        int width = 0;
        int height = 0;
        if (!(line >> width >> height)) return std::nullopt;
        return QSize(width, height);
    }
    // Runs this program's loop, reading the line edit, until `done` holds. A ticking timer wakes
    // the loop: what the other programs do reaches it through no event of its own.
    bool runUntil(const std::function<bool()>& done, double seconds) {
        QTimer tick;
        tick.start(10);
        return EventLoop::runUntil(
            [&] {
                if (edit) edit->readUntil([] { return false; }, 0.005);
                return done();
            },
            seconds);
    }
    // Runs this program's loop (the panel takes the clicks) until the line edit says `line`.
    bool lineEditSays(const std::string& line) {
        return EventLoop::runUntil(
            [&] {
                edit->readUntil([] { return false; }, 0.005);  // reads what came
                return edit->out().find(line + "\n") != std::string::npos;
            },
            5);
    }

    VirtualScheduler clock{0};
    OwnEvents records;
    std::unique_ptr<EventPoster> poster;
    QtKeyboardPanel panel;
    std::unique_ptr<OnScreenKeyboard> keyboard;
    std::unique_ptr<testing::Subprocess> edit;
};

TEST_F(OnScreenKeyboardX11Test, TypesIntoAnotherApplicationThatKeepsItsFocus) {
    edit = std::make_unique<testing::Subprocess>(
        std::vector<std::string>{QUORVIA_LINE_EDIT, "-platform", "xcb", "-display", server.name()});
    ASSERT_TRUE(edit->waitForOut("ready\n", 10)) << edit->err();

    keyboard->attach(Rect{0, 0, 1280, 800});
    keyboard->show();
    QWidget* view = panel.widget();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(EventLoop::runUntil([&] { return view->windowHandle() != nullptr && view->windowHandle()->isExposed(); }, 5));
    EXPECT_EQ(view->geometry(), QRect(20, 500, 1240, 300));

    tap("a");
    ASSERT_TRUE(lineEditSays("text a|1")) << edit->out();
    // Characters no key of the layout carries take the spare-keycode path.
    poster->type("\u00C4\u20AC");
    ASSERT_TRUE(lineEditSays("text a\u00C4\u20AC|3")) << edit->out();
    tap("");  // the space bar
    tap("123");
    ASSERT_TRUE(EventLoop::runUntil([&] { return keyboard->symbols(); }, 5));
    tap("1");
    ASSERT_TRUE(lineEditSays("text a\u00C4\u20AC 1|5")) << edit->out();
    tap("\u232B");
    ASSERT_TRUE(lineEditSays("text a\u00C4\u20AC |4")) << edit->out();
    tap("\u25C0\uFE0E");
    ASSERT_TRUE(lineEditSays("text a\u00C4\u20AC |3")) << edit->out();
    EXPECT_EQ(edit->out().find("focus lost"), std::string::npos) << edit->out();
    EXPECT_TRUE(keyboard->isVisible());

    // A picture of the panel for a person to judge, when asked for.
    if (const char* picture = std::getenv("QUORVIA_KEYBOARD_PNG")) view->grab().save(QString::fromUtf8(picture));
}

// Under a window manager the panel is a dock that reserves its height while shown: a maximised
// window ends above it, so what is typed stays in view, and gets its height back when it hides.
TEST_F(OnScreenKeyboardX11Test, UnderAWindowManagerMaximisedWindowsEndAboveTheShownPanel) {
    QUORVIA_NEEDS(::access("/usr/bin/openbox", X_OK) == 0, "openbox");
    testing::Subprocess manager({"/usr/bin/env", "DISPLAY=" + server.name(), "/usr/bin/openbox", "--sm-disable"});
    ASSERT_TRUE(runUntil([&] { return testing::windowManagerRunning(connection->display()); }, 20))
        << "openbox did not start";
    // Focused and maximised: as wide as the screen, less the manager's borders. The manager
    // announces itself a moment before it manages windows; one mapped in between stays unmanaged,
    // so the line edit starts again.
    const auto maximised = [&] {
        return edit->out().find("ready\n") != std::string::npos && editSize() && editSize()->width() > 1200;
    };
    for (int attempt = 0; attempt < 3 && !(edit && maximised()); ++attempt) {
        edit = std::make_unique<testing::Subprocess>(
            std::vector<std::string>{QUORVIA_LINE_EDIT, "-platform", "xcb", "-display", server.name(), "--maximized"});
        runUntil(maximised, 10);
    }
    ASSERT_TRUE(maximised()) << edit->out() << edit->err();
    const int fullHeight = editSize()->height();

    keyboard->attach(Rect{0, 0, 1280, 800});
    keyboard->show();
    EXPECT_TRUE(runUntil([&] { return editSize()->height() == fullHeight - 300; }, 10))
        << "the maximised window did not give the panel room: " << edit->out();
    QWidget* view = panel.widget();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->geometry(), QRect(20, 500, 1240, 300)) << "the manager left the dock where it asked to be";

    // The panel still takes taps without taking the focus from the window typed into.
    tap("a");
    ASSERT_TRUE(lineEditSays("text a|1")) << edit->out();
    EXPECT_EQ(edit->out().find("focus lost"), std::string::npos) << edit->out();
    // A picture of the desktop for a person to judge, when asked for.
    if (const char* picture = std::getenv("QUORVIA_KEYBOARD_STRUT_PNG")) {
        QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromUtf8(picture));
    }

    keyboard->hide();
    EXPECT_TRUE(runUntil([&] { return editSize()->height() == fullHeight; }, 10))
        << "the room was not given back: " << edit->out();
}

}  // namespace
}  // namespace quorvia
