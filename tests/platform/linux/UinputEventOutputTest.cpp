// The uinput output's event stream, read back through a pipe: this kernel has no /dev/uinput, and
// the bytes written are the whole contract with the one that does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/input.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "events/DesktopShortcuts.h"
#include "events/EvdevKeys.h"
#include "events/LogCapture.h"
#include "platform/linux/UinputEventOutput.h"

namespace quorvia {
namespace {

// One input_event without its time, which the kernel sets itself.
struct Ev {
    std::uint16_t type = 0;
    std::uint16_t code = 0;
    std::int32_t value = 0;
    // Compares type, code and value in turn, so whole streams can be checked with EXPECT_EQ on
    // vectors, where the order of events counts too.
    bool operator==(const Ev&) const = default;
};

// GoogleTest finds this by argument lookup and uses it to print a failed comparison. The table is
// indexed by the event type itself, EV_SYN to EV_ABS being 0 to 3, so {EV_KEY, 30, 1} prints as
// "KEY 30 1"; a higher type must not reach the array.
void PrintTo(const Ev& e, std::ostream* out) {
    const char* types[] = {"SYN", "KEY", "REL", "ABS"};
    *out << (e.type < 4 ? types[e.type] : "type?") << ' ' << e.code << ' ' << e.value;
}

using Events = std::vector<Ev>;

Ev syn() {
    return {EV_SYN, SYN_REPORT, 0};
}
Ev key(std::uint16_t code, std::int32_t value) {
    return {EV_KEY, code, value};
}
Ev rel(std::uint16_t code, std::int32_t value) {
    return {EV_REL, code, value};
}
// X comes before Y because the streams are compared in order. No SYN_REPORT is added, so a test
// can append a button to the same frame before closing it.
Events at(std::int32_t x, std::int32_t y) {
    return {{EV_ABS, ABS_X, x}, {EV_ABS, ABS_Y, y}};
}
Events operator+(Events a, const Events& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Frames of a stream, each without its SYN_REPORT.
std::vector<Events> frames(const Events& stream) {
    // Starts with one open frame, and each SYN_REPORT opens the next: A, syn, B, syn becomes {A},
    // {B}, {}. The empty frame left at the end is taken off again, so an empty stream gives no
    // frames.
    std::vector<Events> result(1);
    for (const Ev& e : stream) {
        if (e == syn()) {
            result.emplace_back();
        } else {
            result.back().push_back(e);
        }
    }
    // Events after the last SYN_REPORT fail the test here, since the pop below would otherwise
    // drop them unnoticed.
    EXPECT_TRUE(result.back().empty()) << "the stream ends with a SYN_REPORT";
    result.pop_back();
    return result;
}

// Gives 0 for an event that the frame lacks, so a frame without REL_WHEEL counts as no classic
// step and can be summed like the others.
std::int32_t valueOf(const Events& frame, std::uint16_t type, std::uint16_t code) {
    const auto it =
        std::find_if(frame.begin(), frame.end(), [&](const Ev& e) { return e.type == type && e.code == code; });
    return it == frame.end() ? 0 : it->value;
}

// The wheel's high-resolution units for a scroll of `pixels`, dropping the fraction.
std::int32_t hiRes(double pixels) {
    // The cast truncates toward zero, so the result for a negative scroll is exactly the negated
    // result for the positive one. The rows below rely on that when they write -hiRes(detent).
    return static_cast<std::int32_t>(pixels * UinputEventOutput::hiResPerDetent / UinputEventOutput::pixelsPerDetent);
}

// An output writing into a pipe on a desktop of two displays, the left one at negative x.
class UinputEventOutputTest : public ::testing::Test {
protected:
    // Covers x from -1280 to 1919 and y from 0 to 1079, which the tests expect as device positions
    // 0 to 3199 and 0 to 1079.
    static constexpr Rect desktop{-1280, 0, 3200, 1080};

    void SetUp() override {
        int ends[2];
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        // The read end is made non-blocking below, because written() reads until nothing is left
        // and would otherwise wait forever on an empty pipe.
        readEnd_ = ends[0];
        ::fcntl(readEnd_, F_SETFL, O_NONBLOCK);
        // The output gets the write end; the fixture keeps no copy of that descriptor and closes
        // only the read end.
        output_ = std::make_unique<UinputEventOutput>(ends[1], desktop);
    }
    void TearDown() override {
        // The output goes first, while the pipe still has a reader, because its destructor writes
        // releases for whatever is still held.
        output_.reset();
        if (readEnd_ >= 0) ::close(readEnd_);
    }

    // Everything written since the last call.
    Events written() {
        // Drains the pipe until read() gives -1 for an empty pipe or 0 once the write end is
        // closed, so it also works after the output is destroyed. Tests call it without using the
        // result to discard events that they don't check.
        Events events;
        input_event buffer[64];
        ssize_t n = 0;
        while ((n = ::read(readEnd_, buffer, sizeof buffer)) > 0) {
            // The buffer holds a whole number of events, so a remainder would mean that part of an
            // event was written.
            EXPECT_EQ(n % static_cast<ssize_t>(sizeof(input_event)), 0);
            for (ssize_t i = 0; i < n / static_cast<ssize_t>(sizeof(input_event)); ++i) {
                events.push_back({buffer[i].type, buffer[i].code, buffer[i].value});
            }
        }
        return events;
    }

    // Constructed with the fixture, before SetUp() makes the output, and kept when a test calls
    // TearDown() and SetUp() itself; such a test must clear the lines.
    test::LogCapture log_;
    // -1 means that there is no read end to close.
    int readEnd_ = -1;
    std::unique_ptr<UinputEventOutput> output_;
};

enum class Pointer { move, drag, leftPress, leftRelease, rightPress, rightRelease };

// The last argument of drag, press and release is 2 or 1 here, yet the expected events show no
// trace of it: a left press with 2 still gives one BTN_LEFT 1.
void apply(EventOutput& output, Pointer operation, Point p) {
    switch (operation) {
        case Pointer::move:
            return output.move(p);
        case Pointer::drag:
            return output.drag(p, 2);
        case Pointer::leftPress:
            return output.press(MouseButton::left, p, 2);
        case Pointer::leftRelease:
            return output.release(MouseButton::left, p, 2);
        case Pointer::rightPress:
            return output.press(MouseButton::right, p, 1);
        case Pointer::rightRelease:
            return output.release(MouseButton::right, p, 1);
    }
}

TEST_F(UinputEventOutputTest, PointerEventsArePositionsFromTheDesktopsTopLeftThenButtonsInOneFrame) {
    struct Row {
        const char* name;
        Pointer operation;
        Point p;
        Events expected;
    };
    // The expected position is the point minus the desktop's origin, truncated and kept within 0
    // to size - 1. So x = 10 becomes 10 + 1280 = 1290, x = -5000 becomes 0, and x = 1920 would be
    // 3200 but stays at 3199. The rows run in order on one output, so each release row meets the
    // button that its press row left down.
    const Row rows[] = {
        {"move, fractions dropped", Pointer::move, {-1280 + 100.7, 200.2}, at(100, 200) + Events{syn()}},
        {"move to the desktop's corner", Pointer::move, {-1280, 0}, at(0, 0) + Events{syn()}},
        {"move off the desktop stays on its edge", Pointer::move, {-5000, 5000}, at(0, 1079) + Events{syn()}},
        {"move just past the right edge", Pointer::move, {1920, 0}, at(3199, 0) + Events{syn()}},
        {"drag", Pointer::drag, {0, 0}, at(1280, 0) + Events{syn()}},
        {"left press", Pointer::leftPress, {10, 20}, at(1290, 20) + Events{key(BTN_LEFT, 1), syn()}},
        {"left release", Pointer::leftRelease, {10, 20}, at(1290, 20) + Events{key(BTN_LEFT, 0), syn()}},
        {"right press", Pointer::rightPress, {-1, 0}, at(1279, 0) + Events{key(BTN_RIGHT, 1), syn()}},
        {"right release", Pointer::rightRelease, {-1, 0}, at(1279, 0) + Events{key(BTN_RIGHT, 0), syn()}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        apply(*output_, row.operation, row.p);
        EXPECT_EQ(written(), row.expected);
    }
    // Points off the desktop are clamped without a log line.
    EXPECT_TRUE(log_.lines.empty());
}

TEST_F(UinputEventOutputTest, PositionsFollowTheDisplaysAndANewSizeReleasesWhatIsHeld) {
    output_->press(MouseButton::left, {0, 0}, 1);
    // Discards the press, so that the next check sees only what setDesktop() writes.
    written();
    // The left display went away: the desktop starts at 0 and is narrower.
    output_->setDesktop({0, 0, 1920, 1080});
    // The width went from 3200 to 1920, so the button is let go in a frame of its own, without a
    // position.
    EXPECT_EQ(written(), (Events{key(BTN_LEFT, 0), syn()}));
    output_->move({1919, 1079});
    EXPECT_EQ(written(), at(1919, 1079) + Events{syn()});

    // Moved only: the axes still fit, nothing is released.
    output_->press(MouseButton::left, {100, 0}, 1);
    written();
    // Only the origin changes. The button stays down, and the next move is measured from the new
    // left edge: 0 - (-100) = 100.
    output_->setDesktop({-100, 0, 1920, 1080});
    EXPECT_EQ(written(), Events{});
    output_->move({0, 0});
    EXPECT_EQ(written(), at(100, 0) + Events{syn()});
}

TEST_F(UinputEventOutputTest, ScrollMovesTheContentWithTheFingers) {
    // Rounded up so that this many whole pixels reach at least one full detent. Rounded down, a
    // fractional pixelsPerDetent would leave the scroll just short of the classic step that the
    // rows expect.
    const int detent = static_cast<int>(std::ceil(UinputEventOutput::pixelsPerDetent));
    struct Row {
        const char* name;
        std::int32_t dx, dy;
        Events expected;
    };
    // Vertical wheel values have the sign of dy, horizontal ones the opposite sign of dx. Within a
    // frame the high-resolution event comes before its classic step, and the vertical wheel before
    // the horizontal one.
    const Row rows[] = {
        {"fingers down turn the wheel up", 0, detent, {rel(REL_WHEEL_HI_RES, hiRes(detent)), rel(REL_WHEEL, 1)}},
        {"fingers up turn it down", 0, -detent, {rel(REL_WHEEL_HI_RES, -hiRes(detent)), rel(REL_WHEEL, -1)}},
        {"fingers right turn the horizontal wheel left",
         detent,
         0,
         {rel(REL_HWHEEL_HI_RES, -hiRes(detent)), rel(REL_HWHEEL, -1)}},
        {"fingers left turn it right", -detent, 0, {rel(REL_HWHEEL_HI_RES, hiRes(detent)), rel(REL_HWHEEL, 1)}},
        {"two detents in one step", 0, 2 * detent, {rel(REL_WHEEL_HI_RES, hiRes(2 * detent)), rel(REL_WHEEL, 2)}},
        {"below a detent: no classic step",
         1,
         -1,
         {rel(REL_WHEEL_HI_RES, -hiRes(1)), rel(REL_HWHEEL_HI_RES, -hiRes(1))}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        output_->scroll({row.dx, row.dy, ScrollPhase::began, MomentumPhase::none, {0, 0}, {}});
        EXPECT_EQ(written(), row.expected + Events{syn()});
        // Ends each row's scroll so that the next starts without a carry. What is left over is
        // under two pixels in every row, which the end rounds to no classic step.
        output_->scroll({0, 0, ScrollPhase::ended, MomentumPhase::none, {0, 0}, {}});
        EXPECT_EQ(written(), Events{}) << "an end without movement writes nothing";
    }
}

// One-pixel steps are a fraction of a detent each: nothing of them is lost, and the classic wheel
// steps exactly where the high-resolution total crosses a whole detent.
TEST_F(UinputEventOutputTest, ScrollCarriesFractionsAndStepsTheClassicWheelAtWholeDetents) {
    // Enough one-pixel steps to pass three whole detents, with one to spare. The first is sent as
    // began, so the loop starts at 1.
    const int steps = static_cast<int>(std::ceil(3 * UinputEventOutput::pixelsPerDetent)) + 1;
    output_->scroll({0, 1, ScrollPhase::began, MomentumPhase::none, {0, 0}, {}});
    for (int i = 1; i < steps; ++i) output_->scroll({0, 1, ScrollPhase::changed, MomentumPhase::none, {0, 0}, {}});

    std::int64_t sent = 0;
    std::int64_t classic = 0;
    for (const Events& frame : frames(written())) {
        const std::int32_t units = valueOf(frame, EV_REL, REL_WHEEL_HI_RES);
        const std::int32_t detents = valueOf(frame, EV_REL, REL_WHEEL);
        // Every single pixel must turn the high-resolution wheel, not only those that complete a
        // detent.
        EXPECT_GT(units, 0);
        // Integer division counts the whole detents before and after the frame. With 118 units
        // sent and 3 more, 121 / 120 - 118 / 120 = 1, so this frame must hold a classic step; the
        // next one, from 121 to 124, must not.
        EXPECT_EQ(detents, (sent + units) / 120 - sent / 120) << "after " << sent << " units";
        EXPECT_EQ(frame.size(), detents != 0 ? 2u : 1u);
        sent += units;
        classic += detents;
    }
    // The sum may differ from the exact value by the fraction of a unit that is still carried and
    // not yet sent.
    EXPECT_NEAR(static_cast<double>(sent), steps * 120 / UinputEventOutput::pixelsPerDetent, 1.0);
    EXPECT_EQ(classic, 3);
}

// Each scroll and each glide starts its detents from zero, so a partial detent of one never
// completes in the next. Its end rounds what is left to the nearest classic step; the
// high-resolution wheel has sent all of it already.
TEST_F(UinputEventOutputTest, ScrollsAndGlidesEachCountTheirOwnDetents) {
    // In units of 120 to a detent this is 90, if truncation takes nothing. One step alone
    // completes no detent, while two within one glide make 180: one classic step and 60 left over.
    // A carry between gestures would therefore show up as an extra step.
    const int threeQuarters = static_cast<int>(0.75 * UinputEventOutput::pixelsPerDetent);
    // Each call sets either the scroll phase or the momentum phase and leaves the other at none.
    const auto step = [&](ScrollPhase phase, MomentumPhase momentum, int dy) {
        output_->scroll({0, dy, phase, momentum, {0, 0}, {}});
    };
    step(ScrollPhase::began, MomentumPhase::none, threeQuarters);
    step(ScrollPhase::ended, MomentumPhase::none, 0);
    step(ScrollPhase::began, MomentumPhase::none, threeQuarters);  // a new scroll
    step(ScrollPhase::cancelled, MomentumPhase::none, 0);
    step(ScrollPhase::none, MomentumPhase::begin, threeQuarters);  // a glide carries within itself
    step(ScrollPhase::none, MomentumPhase::continue_, threeQuarters);
    step(ScrollPhase::none, MomentumPhase::end, 0);
    step(ScrollPhase::none, MomentumPhase::begin, threeQuarters);  // the next glide

    const std::int32_t units = hiRes(threeQuarters);
    // Eight calls but seven frames, as the cancelled scroll writes nothing. The new scroll and the
    // next glide show no classic step, which proves that they began from zero.
    const std::vector<Events> expected = {
        {rel(REL_WHEEL_HI_RES, units)},                     // began
        {rel(REL_WHEEL, 1)},                                // ended: three quarters round up
        {rel(REL_WHEEL_HI_RES, units)},                     // the new scroll; cancelled: dropped
        {rel(REL_WHEEL_HI_RES, units)},                     // glide begin
        {rel(REL_WHEEL_HI_RES, units), rel(REL_WHEEL, 1)},  // continue: one and a half
        {rel(REL_WHEEL, 1)},                                // end: the half rounds up
        {rel(REL_WHEEL_HI_RES, units)},                     // the next glide
    };
    EXPECT_EQ(frames(written()), expected);
}

TEST_F(UinputEventOutputTest, ShortcutPressesModifiersFirstAndReleasesThemLast) {
    const Shortcut& next = DesktopShortcuts::forDesktop("XFCE")[Shortcut::Action::spaceRight];  // Ctrl+Alt+Right
    output_->shortcut(next, true);
    // Each key gets a frame of its own, unlike a pointer button, which shares one with its
    // position. The release below is the exact reverse of this order.
    EXPECT_EQ(written(), (Events{key(KEY_LEFTCTRL, 1), syn(), key(KEY_LEFTALT, 1), syn(), key(KEY_RIGHT, 1), syn()}));
    output_->shortcut(next, false);
    EXPECT_EQ(written(), (Events{key(KEY_RIGHT, 0), syn(), key(KEY_LEFTALT, 0), syn(), key(KEY_LEFTCTRL, 0), syn()}));
}

TEST_F(UinputEventOutputTest, ShortcutWithAKeyThatCannotBeTypedIsSkippedAndSaidOnce) {
    // The first keysym of the chord has a key and the second has none, so this checks that the
    // whole chord is resolved before anything is pressed.
    const Shortcut euro{Shortcut::Action::back, "euro (Ctrl+EuroSign)", KeyChord{{keysym::controlL, 0x20ac}, 2}};
    output_->shortcut(euro, true);
    output_->shortcut(euro, false);
    EXPECT_EQ(written(), Events{}) << "not even the modifier goes down";
    // Press and release both fail to find the key, but only one line is logged, with the keysym in
    // hexadecimal and the shortcut's name.
    EXPECT_EQ(log_.lines,
              std::vector<std::string>{"no evdev key for keysym 0x20ac; shortcut euro (Ctrl+EuroSign) skipped"});
}

TEST_F(UinputEventOutputTest, KeyboardKeysAndTextBecomeUsLayoutKeysAndTheRestIsSkippedOnce) {
    output_->key(keysym::backSpace, true);
    output_->key(keysym::backSpace, false);
    output_->key(keysym::backSpace, false);  // not held: not again
    EXPECT_EQ(written(), (Events{key(KEY_BACKSPACE, 1), syn(), key(KEY_BACKSPACE, 0), syn()}));
    output_->text("a\u00C4A 1\u20AC!");
    // Shift goes down and up again around each shifted character, so it never carries over to the
    // next one. Skipped characters leave no events, and the text after them is still typed.
    EXPECT_EQ(written(), (Events{key(KEY_A, 1), syn(), key(KEY_A, 0), syn(),                               // a
                                 key(KEY_LEFTSHIFT, 1), syn(), key(KEY_A, 1), syn(), key(KEY_A, 0), syn(),  // A
                                 key(KEY_LEFTSHIFT, 0), syn(),                                            //
                                 key(KEY_SPACE, 1), syn(), key(KEY_SPACE, 0), syn(),                      // space
                                 key(KEY_1, 1), syn(), key(KEY_1, 0), syn(),                              // 1
                                 key(KEY_LEFTSHIFT, 1), syn(), key(KEY_1, 1), syn(), key(KEY_1, 0), syn(),  // !
                                 key(KEY_LEFTSHIFT, 0), syn()}));
    // Only the first character that cannot be typed is named; the later U+20AC is skipped without
    // a line.
    EXPECT_EQ(log_.lines,
              std::vector<std::string>{"the virtual keyboard cannot type U+00C4; such characters are skipped"});
}

// Zoom in is Ctrl with the wheel turned up, one detent per tenth of magnification.
TEST_F(UinputEventOutputTest, MagnifyTurnsTheWheelWithCtrlPerTenthOfMagnification) {
    // Ctrl is held only around the wheel frame. Both wheel events share that frame, with 120
    // high-resolution units for each classic step, and negative detents zoom out.
    const auto zoom = [](std::int32_t detents) {
        return Events{key(KEY_LEFTCTRL, 1), syn(), rel(REL_WHEEL_HI_RES, detents * 120), rel(REL_WHEEL, detents), syn(),
                      key(KEY_LEFTCTRL, 0), syn()};
    };
    struct Row {
        const char* name;
        double value;
        GesturePhase phase;
        Events expected;
    };
    // The rows are successive steps on one output, so their order matters, and each value is an
    // increment. 0.04 + 0.04 + 0.05 = 0.13 gives one detent and keeps 0.03; 0.03 - 0.25 = -0.22
    // gives two out and keeps -0.02. The end drops that rest: had it stayed, the next pinch would
    // reach only 0.08 after 0.08 + 0.02, and its detent would be missing.
    const Row rows[] = {
        {"0.04: nothing yet", 0.04, GesturePhase::began, {}},
        {"0.08: nothing yet", 0.04, GesturePhase::changed, {}},
        {"0.13: one detent in, 0.03 kept", 0.05, GesturePhase::changed, zoom(1)},
        {"-0.22: two detents out", -0.25, GesturePhase::changed, zoom(-2)},
        {"the end drops the rest", 0.0, GesturePhase::ended, {}},
        {"a new pinch starts from zero", 0.08, GesturePhase::began, {}},
        {"0.08 + 0.02 is a whole detent despite rounding", 0.02, GesturePhase::changed, zoom(1)},
        {"cancelled with its last step", 0.1, GesturePhase::cancelled, zoom(1)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        output_->magnify(row.value, row.phase, {0, 0});
        EXPECT_EQ(written(), row.expected);
    }
}

TEST_F(UinputEventOutputTest, RotateSendsNothingAndSaysSoOnce) {
    // Two calls in different phases, so that the single log line below shows that the message
    // isn't repeated.
    output_->rotate(5, GesturePhase::began, {0, 0});
    output_->rotate(5, GesturePhase::ended, {0, 0});
    EXPECT_EQ(written(), Events{});
    EXPECT_EQ(log_.lines, std::vector<std::string>{"rotation has no desktop event here; rotate gestures are skipped"});
}

TEST_F(UinputEventOutputTest, DestroyingTheOutputReleasesEverythingItHolds) {
    output_->press(MouseButton::left, {0, 0}, 1);
    output_->shortcut(DesktopShortcuts::forDesktop("XFCE")[Shortcut::Action::spaceRight], true);
    output_->press(MouseButton::right, {0, 0}, 1);
    output_->release(MouseButton::right, {0, 0}, 1);  // released already: not again
    written();
    // The destructor writes the releases into the pipe, whose read end the fixture still holds
    // open, so they can be read afterwards.
    output_.reset();
    // Releases come in the order of the presses, not reversed as when a shortcut is released. The
    // right button is absent because it was already up.
    EXPECT_EQ(written(), (Events{key(BTN_LEFT, 0), syn(), key(KEY_LEFTCTRL, 0), syn(), key(KEY_LEFTALT, 0), syn(),
                                 key(KEY_RIGHT, 0), syn()}));
}

// The receiver cannot keep up, or has gone: the operation is dropped at once, the log says so
// once, and a pipe's lost reader does not end the process with SIGPIPE.
TEST_F(UinputEventOutputTest, FailedWritesDropEventsWithOneLogLineAndNeverBlock) {
    struct Row {
        const char* name;
        bool readerGone;  // else the pipe is small and nobody reads it
        const char* line;
    };
    const Row rows[] = {
        {"receiver full", false, "uinput write failed (resource temporarily unavailable); events are being dropped"},
        {"receiver gone", true, "uinput write failed (broken pipe); events are being dropped"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // GoogleTest calls SetUp() before the first row and TearDown() after the last, so the
        // hand-made calls stay paired. log_ outlives them and is cleared, or the second row would
        // still see the first row's line.
        TearDown();  // a fresh pipe and output for each row
        SetUp();
        log_.lines.clear();
        if (row.readerGone) {
            ::close(readEnd_);
            // Keeps TearDown() from closing the same descriptor number a second time, when it may
            // already belong to something else.
            readEnd_ = -1;
        } else {
            // The size belongs to the pipe, so it can be set through either end. With 24-byte
            // events a move takes 3 * 24 = 72 bytes, so 4096 bytes hold 56 moves and the 200 below
            // overfill it.
            ASSERT_GE(::fcntl(readEnd_, F_SETPIPE_SZ, 4096), 0);
        }
        // Nobody reads during the loop, so a write that waited for room would hang the test here.
        for (int i = 0; i < 200; ++i) output_->move({static_cast<double>(i), 0});
        EXPECT_EQ(log_.lines, std::vector<std::string>{row.line});
        // A SIGPIPE that was merely blocked would stay pending and end the process once unblocked.
        // Surviving the writes is therefore not enough, and the pending set must be free of it
        // too.
        sigset_t pending;
        sigpending(&pending);
        EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
    }
}

TEST(UinputEventOutputOpenTest, ANodeThatIsNoUinputDeviceGivesNothingAndOneLine) {
    // The process id keeps test processes that run at the same time from sharing the file.
    const std::string file = ::testing::TempDir() + "quorvia-not-uinput-" + std::to_string(::getpid());
    std::ofstream(file) << "";
    struct Row {
        std::string path;
        std::string line;
    };
    // The two rows fail at different steps: the first path cannot be opened, while the second is
    // an ordinary file that opens but refuses the first set-up ioctl.
    const Row rows[] = {
        {"/nonexistent-quorvia/uinput",
         "cannot open /nonexistent-quorvia/uinput (no such file or directory)"},
        {file,
         "cannot set up a virtual pointer on " + file + " (UI_SET_EVBIT: inappropriate ioctl for device)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        // A new capture for each row, so each must log exactly one line.
        test::LogCapture log;
        EXPECT_EQ(UinputEventOutput::open({0, 0, 1920, 1080}, row.path), nullptr);
        EXPECT_EQ(log.lines, std::vector<std::string>{row.line});
    }
    std::remove(file.c_str());
}

TEST(EvdevKeysTest, KeysymsMapToTheKeyThatCarriesThemOnAUsLayout) {
    struct Row {
        std::uint32_t keysym;
        std::optional<std::uint16_t> code;
    };
    // Shifted characters map to the key that carries them, without Shift: '!' gives KEY_1. The F12
    // row matters because evdev codes for function keys have a gap: KEY_F1 is 59 but KEY_F12 is
    // 88, so adding 11 to KEY_F1 would give the wrong key.
    const Row rows[] = {
        {'a', KEY_A},
        {'Z', KEY_Z},
        {'0', KEY_0},
        {'!', KEY_1},
        {'"', KEY_APOSTROPHE},
        {' ', KEY_SPACE},
        {0xff0d, KEY_ENTER},
        {0xff08, KEY_BACKSPACE},
        {keysym::f1, KEY_F1},
        {keysym::f1 + 11, KEY_F12},
        {keysym::superL, KEY_LEFTMETA},
        {keysym::pageDown, KEY_PAGEDOWN},
        {0x20ac, std::nullopt},  // the euro sign: no key of its own
        {keysym::f1 + 12, std::nullopt},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(evdevKey(row.keysym), row.code) << std::hex << row.keysym;
    }
}

// The kernel drops keys a device did not declare: every key the output can type is declared, and
// every desktop's shortcuts can be typed.
TEST(EvdevKeysTest, TheDeviceDeclaresEveryKeyOfEveryDesktopsShortcuts) {
    // Must be sorted, as the binary search below depends on it.
    const std::vector<std::uint16_t> declared = evdevKeysInUse();
    // Tries every keysym up to 0xffff, which takes in Latin-1 and the 0xffxx range of function and
    // editing keys. Those without a key are passed over.
    for (std::uint32_t sym = 0; sym <= 0xffff; ++sym) {
        if (const auto code = evdevKey(sym)) {
            EXPECT_TRUE(std::binary_search(declared.begin(), declared.end(), *code)) << std::hex << sym;
        }
    }
    for (const char* desktop : {"GNOME", "KDE", "XFCE", ""}) {
        for (int action = 0; action < Shortcut::actionCount; ++action) {
            // The cast relies on the actions being numbered from 0 to actionCount - 1 without
            // gaps.
            const Shortcut& s = DesktopShortcuts::forDesktop(desktop)[static_cast<Shortcut::Action>(action)];
            // Only the first `count` keysyms belong to the chord. It is enough that each maps to a
            // key, since the loop above has shown that the keys evdevKey() gives for keysyms in
            // its range are declared.
            for (std::uint8_t i = 0; i < s.keys.count; ++i) EXPECT_TRUE(evdevKey(s.keys.keysyms[i])) << s.name;
        }
    }
}

}  // namespace
}  // namespace quorvia
