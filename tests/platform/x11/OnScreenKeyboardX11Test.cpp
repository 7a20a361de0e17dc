// The on-screen keyboard on a private Xvfb: its Qt panel is tapped through XTest as the driver
// taps, and a line edit in another application receives what it types, keeping its focus.
#include <gtest/gtest.h>

// Qt before Xlib: Xlib's macros break Qt's headers.
#include <QApplication>
#include <QImage>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <memory>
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

}  // namespace
}  // namespace quorvia
