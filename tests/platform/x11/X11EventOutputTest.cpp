// The XTest event output against a real X server (a private Xvfb): what a window of another
// client receives, read through the test's own connection, and what Qt widgets make of it.
#include "platform/x11/X11EventOutput.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

// Qt before Xlib: Xlib's macros break Qt's headers.
#include "platform/x11/RecordingWindow.h"
#include "platform/x11/X11Pointer.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QWindow>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "events/LogCapture.h"
#include "platform/linux/Subprocess.h"
#include "platform/qt/EventLoop.h"
#include "platform/x11/QtOnXServerTest.h"
#include "platform/x11/XvfbServer.h"
#include "support/Needs.h"
#include "support/ScrollSteps.h"

namespace quorvia {
namespace {

constexpr double P = X11EventOutput::pixelsPerWheelClick;

// Waits up to two seconds for `done`: the server takes posted input through its own queue, so it
// may come a moment after the request.
bool waitFor(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A window over the whole screen, on a connection of the test's own, with the keyboard focus.
// It writes down the input the server gives it, one line each: "press 1 at 150,160",
// "release 4 at 200,150 ctrl", "motion 10,20 +1" (button 1 held), "key down Control_L".
class InputRecorder {
public:
    explicit InputRecorder(const std::string& displayName) : display_(XOpenDisplay(displayName.c_str())) {
        if (display_ == nullptr) return;
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.event_mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask | KeyReleaseMask;
        const Window root = DefaultRootWindow(display_);
        window_ = XCreateWindow(display_, root, 0, 0, 640, 480, 0, CopyFromParent, InputOutput, nullptr,
                                CWOverrideRedirect | CWEventMask, &attributes);
        XMapRaised(display_, window_);
        XSync(display_, False);
        XSetInputFocus(display_, window_, RevertToPointerRoot, CurrentTime);
        XSync(display_, False);
    }
    ~InputRecorder() {
        if (display_ != nullptr) XCloseDisplay(display_);
    }
    InputRecorder(const InputRecorder&) = delete;
    InputRecorder& operator=(const InputRecorder&) = delete;

    bool ready() const { return display_ != nullptr; }

    // Everything that arrived up to and including the first line that starts with `last`, which
    // the test posted after what it looks at; empty if that line never comes.
    std::vector<std::string> until(const std::string& last) {
        std::vector<std::string> lines;
        const bool arrived = waitFor([&] {
            XSync(display_, False);
            while (XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                const std::string line = describe(event);
                if (line.empty()) continue;
                lines.push_back(line);
                if (line.rfind(last, 0) == 0) return true;
            }
            return false;
        });
        return arrived ? lines : std::vector<std::string>{};
    }

    // The buttons and modifiers the server holds down for the core pointer.
    unsigned int pointerMask() {
        Window root = 0;
        Window child = 0;
        int x = 0;
        int y = 0;
        unsigned int mask = 0;
        XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &x, &y, &x, &y, &mask);
        return mask;
    }

    // Whether any key is down on the core keyboard.
    bool anyKeyDown() {
        char keys[32] = {};
        XQueryKeymap(display_, keys);
        for (const char byte : keys) {
            if (byte != 0) return true;
        }
        return false;
    }

    Display* display() const { return display_; }

private:
    std::string describe(const XEvent& event) const {
        char text[96];
        switch (event.type) {
            case ButtonPress:
            case ButtonRelease:
                std::snprintf(text, sizeof text, "%s %u at %d,%d%s", event.type == ButtonPress ? "press" : "release",
                              event.xbutton.button, event.xbutton.x_root, event.xbutton.y_root,
                              (event.xbutton.state & ControlMask) != 0 ? " ctrl" : "");
                return text;
            case MotionNotify:
                std::snprintf(text, sizeof text, "motion %d,%d%s", event.xmotion.x_root, event.xmotion.y_root,
                              (event.xmotion.state & Button1Mask) != 0 ? " +1" : "");
                return text;
            case KeyPress:
            case KeyRelease: {
                const KeySym sym = XkbKeycodeToKeysym(display_, static_cast<KeyCode>(event.xkey.keycode), 0, 0);
                const char* name = XKeysymToString(sym);
                return std::string(event.type == KeyPress ? "key down " : "key up ") + (name != nullptr ? name : "?");
            }
            default:
                return {};
        }
    }

    Display* display_;
    Window window_ = 0;
};

std::vector<std::string> withoutMotion(const std::vector<std::string>& lines) {
    std::vector<std::string> kept;
    for (const std::string& line : lines) {
        if (line.rfind("motion", 0) != 0) kept.push_back(line);
    }
    return kept;
}

class X11EventOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        QUORVIA_NEEDS(testing::XvfbServer::installed(), "Xvfb");
        EventLoop::ensureApplication();  // the connection's socket notifier needs Qt's loop
        ASSERT_FALSE(server.name().empty()) << "Xvfb did not start";
        connection = X11Connection::open(server.name());
        ASSERT_NE(connection, nullptr);
        output = X11EventOutput::create(*connection);
        ASSERT_NE(output, nullptr);
        recorder = std::make_unique<InputRecorder>(server.name());
        ASSERT_TRUE(recorder->ready());
    }

    // Posts a move to an out-of-the-way point and reads everything up to it.
    std::vector<std::string> posted() {
        output->move(sentinel);
        return recorder->until("motion 1,1");
    }

    static constexpr Point sentinel{1, 1};
    test::LogCapture logs;
    testing::XvfbServer server;
    std::unique_ptr<X11Connection> connection;
    std::unique_ptr<X11EventOutput> output;
    std::unique_ptr<InputRecorder> recorder;
};

TEST_F(X11EventOutputTest, MovesClicksAndDragsArriveAtTheirPoints) {
    output->move(Point{100.4, 120.6});
    EXPECT_EQ(posted(), (std::vector<std::string>{"motion 100,121", "motion 1,1"}));

    output->press(MouseButton::left, Point{150, 160}, 1);
    output->release(MouseButton::left, Point{150, 160}, 1);
    output->press(MouseButton::right, Point{30, 40}, 1);
    output->release(MouseButton::right, Point{30, 40}, 1);
    EXPECT_EQ(withoutMotion(posted()), (std::vector<std::string>{"press 1 at 150,160", "release 1 at 150,160",
                                                                  "press 3 at 30,40", "release 3 at 30,40"}));

    output->press(MouseButton::left, Point{10, 10}, 1);
    output->drag(Point{50, 60}, 1);
    output->drag(Point{70, 80}, 1);
    output->release(MouseButton::left, Point{70, 80}, 1);
    const std::vector<std::string> drag = posted();
    ASSERT_FALSE(drag.empty());
    EXPECT_EQ(drag.front(), "motion 10,10");
    EXPECT_EQ(withoutMotion(drag), (std::vector<std::string>{"press 1 at 10,10", "release 1 at 70,80"}));
    EXPECT_NE(std::find(drag.begin(), drag.end(), "motion 50,60 +1"), drag.end()) << "the button is held";
    EXPECT_NE(std::find(drag.begin(), drag.end(), "motion 70,80 +1"), drag.end());

    // Beyond X's 16-bit coordinates: pinned to the edge of the screen, not wrapped around.
    output->move(Point{1e12, -1e12});
    connection->sync();
    EXPECT_EQ(X11Pointer(*connection).location(), (Point{639, 0}));
}

TEST_F(X11EventOutputTest, PointsLandOnPixelsAtTheRootWindowsScale) {
    output = X11EventOutput::create(*connection, 2);
    output->move(Point{40, 30});
    output->press(MouseButton::left, Point{100, 60.25}, 1);
    output->release(MouseButton::left, Point{100, 60.25}, 1);
    output->move(Point{0.5, 0.5});
    const std::vector<std::string> lines = recorder->until("motion 1,1");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "motion 80,60");
    EXPECT_EQ(withoutMotion(lines), (std::vector<std::string>{"press 1 at 200,121", "release 1 at 200,121"}));
    output->move(Point{100, 60.25});
    connection->sync();
    EXPECT_EQ(X11Pointer(*connection, 2).location(), (Point{100, 60.5})) << "read back in points";
}

struct ScrollRow {
    const char* name;
    std::vector<ScrollStep> steps;
    std::map<int, int> clicks;  // wheel button -> clicks
};

using testing::operator+;
using testing::slowScroll;
using testing::step;

TEST_F(X11EventOutputTest, ScrollsBecomeWheelClicksThatFollowTheFingers) {
    const int almost = static_cast<int>(P) - 1;  // pixels just short of one click
    const int half = static_cast<int>(std::ceil(P / 2));
    const int lessThanHalf = half - 1;
    const int slow = static_cast<int>(std::lround(700 / P));  // 100 steps of 7 pixels, the rest rounded
    const std::vector<ScrollRow> rows{
        {"fingers moving down slowly scroll up, losing no distance", slowScroll(0, 7, 100), {{4, slow}}},
        {"fingers moving up scroll down", slowScroll(0, -7, 100), {{5, slow}}},
        {"fingers moving right scroll left", slowScroll(7, 0, 100), {{6, slow}}},
        {"fingers moving left scroll right", slowScroll(-7, 0, 100), {{7, slow}}},
        {"a large step is several clicks at once", {step(0, static_cast<int>(3 * P) + 5, ScrollPhase::began)}, {{4, 3}}},
        {"less than half a click left when a scroll ends is dropped",
         slowScroll(0, lessThanHalf, 1) + slowScroll(0, lessThanHalf, 1), {}},
        {"half a click or more left when a scroll ends is one more click",
         slowScroll(0, half, 1) + slowScroll(0, -almost, 1), {{4, 1}, {5, 1}}},
        {"a cancelled scroll drops what is left",
         {step(0, almost, ScrollPhase::began), step(0, 0, ScrollPhase::cancelled)}, {}},
        {"a glide ends when its deltas end",
         {step(0, lessThanHalf, ScrollPhase::none, MomentumPhase::begin),
          step(0, 0, ScrollPhase::none, MomentumPhase::end),
          step(0, lessThanHalf, ScrollPhase::none, MomentumPhase::begin)},
         {}},
        {"a new scroll starts afresh", {step(0, almost, ScrollPhase::changed), step(0, 1, ScrollPhase::began)}, {}},
        // A view whose toolkit scrolls further per click gets fewer clicks for the same pixels.
        {"a learnt step of 100 points: 7 clicks in 700", slowScroll(0, 7, 100, {0, 100}), {{4, 7}}},
        {"a learnt step of 35 points: 20 clicks in 700", slowScroll(0, -7, 100, {0, 35}), {{5, 20}}},
        {"each axis has its own step", slowScroll(7, 7, 100, {70, 0}), {{6, 10}, {4, slow}}},
        {"a step too small to be a view's is not believed", slowScroll(0, 7, 100, {0, 1}), {{4, slow}}},
        {"nor is one that is not a number", slowScroll(0, 7, 100, {NAN, -INFINITY}), {{4, slow}}},
    };
    for (const ScrollRow& row : rows) {
        SCOPED_TRACE(row.name);
        output = X11EventOutput::create(*connection);
        for (const ScrollStep& s : row.steps) output->scroll(s);
        std::map<int, int> clicks;
        for (const std::string& line : withoutMotion(posted())) {
            int button = 0;
            int x = 0;
            int y = 0;
            if (std::sscanf(line.c_str(), "press %d at %d,%d", &button, &x, &y) != 3) continue;
            ++clicks[button];
            EXPECT_EQ(x, 200) << "X sends a wheel click to the window under the pointer";
            EXPECT_EQ(y, 150);
        }
        EXPECT_EQ(clicks, row.clicks);
    }
}

TEST_F(X11EventOutputTest, MagnifyIsControlWithAWheelClickPerTenthAndLeavesNoModifierDown) {
    const Point at{300, 200};
    output->magnify(0.05, GesturePhase::began, at);    // 0.05: nothing yet
    output->magnify(0.1, GesturePhase::changed, at);   // 0.15: one click in
    output->magnify(0.17, GesturePhase::changed, at);  // 0.32: two more
    output->magnify(-0.3, GesturePhase::ended, at);    // 0.02: two clicks out, the rest dropped
    output->magnify(0.09, GesturePhase::began, at);    // starts afresh: nothing
    EXPECT_EQ(withoutMotion(posted()),
              (std::vector<std::string>{"key down Control_L", "press 4 at 300,200 ctrl", "release 4 at 300,200 ctrl",
                                        "key up Control_L", "key down Control_L", "press 4 at 300,200 ctrl",
                                        "release 4 at 300,200 ctrl", "press 4 at 300,200 ctrl",
                                        "release 4 at 300,200 ctrl", "key up Control_L", "key down Control_L",
                                        "press 5 at 300,200 ctrl", "release 5 at 300,200 ctrl",
                                        "press 5 at 300,200 ctrl", "release 5 at 300,200 ctrl", "key up Control_L"}));
    EXPECT_FALSE(recorder->anyKeyDown());
}

TEST_F(X11EventOutputTest, ShortcutChordsGoDownInOrderAndUpInReverse) {
    const DesktopShortcuts& other = DesktopShortcuts::forDesktop("other");
    output->shortcut(other[Shortcut::Action::spaceRight], true);
    output->shortcut(other[Shortcut::Action::spaceRight], false);
    EXPECT_EQ(withoutMotion(posted()),
              (std::vector<std::string>{"key down Control_L", "key down Alt_L", "key down Right", "key up Right",
                                        "key up Alt_L", "key up Control_L"}));

    // A chord with a key this keyboard lacks is skipped whole: no modifier goes down alone.
    const Shortcut odd{Shortcut::Action::back, "odd (Ctrl+smiley)", KeyChord{{keysym::controlL, 0x100263a}, 2}};
    output->shortcut(odd, true);
    output->shortcut(odd, false);
    output->shortcut(odd, true);
    EXPECT_EQ(posted(), (std::vector<std::string>{"motion 1,1"}));
    EXPECT_EQ(logs.lines,
              (std::vector<std::string>{"the keyboard has no key for odd (Ctrl+smiley); the shortcut is skipped"}));

    const Shortcut& apps = DesktopShortcuts::forDesktop("GNOME")[Shortcut::Action::launcher];
    output->shortcut(apps, true);
    output->shortcut(apps, false);
    EXPECT_EQ(withoutMotion(posted()),
              (std::vector<std::string>{"key down Super_L", "key down a", "key up a", "key up Super_L"}));
}

TEST_F(X11EventOutputTest, RotationPostsNothingAndSaysSoOnce) {
    output->rotate(5, GesturePhase::began, Point{300, 200});
    output->rotate(5, GesturePhase::ended, Point{300, 200});
    EXPECT_EQ(posted(), (std::vector<std::string>{"motion 1,1"}));
    EXPECT_EQ(logs.lines, (std::vector<std::string>{"rotation has no X11 event; rotate gestures are skipped"}));
}

TEST_F(X11EventOutputTest, ReleaseAllAndTheDestructorLeaveNothingDown) {
    const DesktopShortcuts& other = DesktopShortcuts::forDesktop("other");
    output->press(MouseButton::left, Point{100, 100}, 1);
    output->press(MouseButton::right, Point{100, 100}, 1);
    output->shortcut(other[Shortcut::Action::spaceLeft], true);
    ASSERT_TRUE(waitFor([&] { return recorder->pointerMask() == (Button1Mask | Button3Mask | ControlMask | Mod1Mask); }));
    output->releaseAll();
    EXPECT_TRUE(waitFor([&] { return recorder->pointerMask() == 0 && !recorder->anyKeyDown(); }));

    output->press(MouseButton::left, Point{100, 100}, 1);
    ASSERT_TRUE(waitFor([&] { return recorder->pointerMask() == Button1Mask; }));
    output.reset();
    EXPECT_TRUE(waitFor([&] { return recorder->pointerMask() == 0; }));
}

// The server keeps an XTest button pressed after its client is gone. A program whose connection
// is killed while it holds the button must still let go of it before it ends.
TEST_F(X11EventOutputTest, ALostConnectionLeavesNoButtonPressed) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The program: holds button 1, names a window of its connection, then keeps talking to
        // the server until the connection breaks. Xlib's exit is made _exit here, so nothing of
        // the test program (its servers) is torn down by the child.
        ::close(pipeEnds[0]);
        std::unique_ptr<X11Connection> own = X11Connection::open(server.name());
        if (own == nullptr) ::_exit(10);
        XSetIOErrorExitHandler(own->display(), [](Display*, void*) { ::_exit(3); }, nullptr);
        std::unique_ptr<X11EventOutput> held = X11EventOutput::create(*own);
        if (held == nullptr) ::_exit(11);
        held->press(MouseButton::left, Point{100, 100}, 1);
        const Window window = XCreateSimpleWindow(own->display(), own->rootWindow(), 0, 0, 1, 1, 0, 0, 0);
        own->sync();
        if (::write(pipeEnds[1], &window, sizeof window) != sizeof window) ::_exit(12);
        for (int i = 0; i < 1000; ++i) {
            own->sync();
            ::usleep(10000);
        }
        ::_exit(13);
    }
    ::close(pipeEnds[1]);
    Window window = 0;
    pollfd readable{pipeEnds[0], POLLIN, 0};
    const bool named = ::poll(&readable, 1, 5000) == 1 && ::read(pipeEnds[0], &window, sizeof window) == sizeof window;
    ::close(pipeEnds[0]);
    if (named) {
        EXPECT_TRUE(waitFor([&] { return (recorder->pointerMask() & Button1Mask) != 0; })) << "the child pressed";
        XKillClient(recorder->display(), window);
        XSync(recorder->display(), False);
    }
    int status = -1;
    const bool ended = waitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; });
    if (!ended) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    ASSERT_TRUE(named) << "the child did not start";
    ASSERT_TRUE(ended);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << "ended through the lost connection: " << status;
    EXPECT_TRUE(waitFor([&] { return (recorder->pointerMask() & Button1Mask) == 0; }));
}

TEST(X11EventOutputWithoutXTest, GivesNoOutputAndSaysWhy) {
    QUORVIA_NEEDS(testing::XvfbServer::installed(), "Xvfb");
    EventLoop::ensureApplication();
    testing::Subprocess server(
        {testing::XvfbServer::program, "-displayfd", "1", "-nolisten", "tcp", "-tst", "-screen", "0", "64x64x24"});
    ASSERT_TRUE(server.waitForOut("\n", 15)) << "Xvfb did not start";
    std::unique_ptr<X11Connection> connection = X11Connection::open(":" + server.out().substr(0, server.out().find('\n')));
    ASSERT_NE(connection, nullptr);
    test::LogCapture logs;
    EXPECT_EQ(X11EventOutput::create(*connection), nullptr);
    EXPECT_EQ(logs.lines, (std::vector<std::string>{"the X server has no XTest extension; desktop output is off"}));
}

// ---- what Qt applications make of it ----------------------------------------------------------

// Counts the wheel events an object receives.
class WheelCounter final : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Wheel) ++count;
        return false;
    }
};

class X11EventOutputQtTest : public testing::QtAndOutputOnXServerTest {
protected:
    static bool shown(QWidget& widget) {
        widget.show();
        return EventLoop::runUntil([&] { return widget.windowHandle() != nullptr && widget.windowHandle()->isExposed(); },
                                   5);
    }

    // A slow scroll of the fingers by (dx, dy) pixels in 10-pixel steps over the middle of `view`,
    // as the engine posts it. Returns once `counter` has seen every wheel click.
    bool scrollFingers(QAbstractScrollArea& view, WheelCounter& counter, int dx, int dy) {
        const QPoint middle = view.mapToGlobal(view.rect().center());
        const Point at{static_cast<double>(middle.x()), static_cast<double>(middle.y())};
        output->scroll(ScrollStep{0, 0, ScrollPhase::began, MomentumPhase::none, at, {}});
        const int steps = std::max(std::abs(dx), std::abs(dy)) / 10;
        for (int i = 0; i < steps; ++i) {
            output->scroll(ScrollStep{dx / steps, dy / steps, ScrollPhase::changed, MomentumPhase::none, at, {}});
        }
        output->scroll(ScrollStep{0, 0, ScrollPhase::ended, MomentumPhase::none, at, {}});
        const int clicks = static_cast<int>(std::max(std::abs(dx), std::abs(dy)) / P);
        return EventLoop::runUntil([&] { return counter.count >= clicks; }, 5);
    }
};

TEST_F(X11EventOutputQtTest, TwoClicksAtOneSpotAreADoubleClick) {
    testing::RecordingWindow window;
    window.setGeometry(100, 100, 200, 150);
    ASSERT_TRUE(shown(window));
    const QPoint global = window.mapToGlobal(QPoint(80, 60));
    const Point p{static_cast<double>(global.x()), static_cast<double>(global.y())};
    for (int clicks = 1; clicks <= 2; ++clicks) {
        output->press(MouseButton::left, p, clicks);
        output->release(MouseButton::left, p, clicks);
    }
    ASSERT_TRUE(EventLoop::runUntil([&] { return window.events.size() >= 4; }, 5));
    EXPECT_EQ(window.events, (std::vector<std::string>{"press left 80,60", "release left 80,60",
                                                       "doubleClick left 80,60", "release left 80,60"}));
}

// What sets pixelsPerWheelClick: the content under the fingers moves about as far as the
// fingers did, within one click. (Qt scrolls three steps of 20 pixels per click in these views;
// item views scroll three rows instead, which is less.)
TEST_F(X11EventOutputQtTest, ContentUnderTheFingersFollowsThem) {
    struct Row {
        const char* name;
        std::function<std::unique_ptr<QAbstractScrollArea>()> make;
        int dx;
        int dy;
    };
    const auto scrollArea = [] {
        auto area = std::make_unique<QScrollArea>();
        auto* content = new QWidget;
        content->setFixedSize(20000, 20000);
        area->setWidget(content);
        return area;
    };
    const auto textEdit = [] {
        auto text = std::make_unique<QTextEdit>();
        QString lines;
        for (int i = 0; i < 2000; ++i) lines += QString("line %1\n").arg(i);
        text->setPlainText(lines);
        return text;
    };
    const std::vector<Row> rows{
        {"scroll area, fingers up", scrollArea, 0, -600},
        {"scroll area, fingers right", scrollArea, 600, 0},
        {"text edit, fingers down", textEdit, 0, 600},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<QAbstractScrollArea> view = row.make();
        view->setGeometry(50, 50, 340, 300);
        ASSERT_TRUE(shown(*view));
        WheelCounter counter;
        view->viewport()->installEventFilter(&counter);
        QScrollBar& bar = row.dx != 0 ? *view->horizontalScrollBar() : *view->verticalScrollBar();
        bar.setValue(bar.maximum() / 2);
        const int before = bar.value();
        ASSERT_TRUE(scrollFingers(*view, counter, row.dx, row.dy));
        // The content moves with the fingers, so the scroll position moves against them.
        EXPECT_NEAR(before - bar.value(), row.dx + row.dy, P);
    }
}

}  // namespace
}  // namespace quorvia
