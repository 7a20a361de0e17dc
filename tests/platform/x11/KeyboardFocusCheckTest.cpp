// The keyboard's check after a tap on a real desktop: taps (XTest clicks) on a Qt application's
// widgets, answered by the probes over the accessibility bus.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "aids/OnScreenKeyboard.h"
#include "events/DesktopShortcuts.h"
#include "events/LogCapture.h"
#include "events/OwnEvent.h"
#include "platform/atspi/ProbeDesktop.h"
#include "platform/sim/SimKeyboardPanel.h"
#include "platform/sim/VirtualScheduler.h"
#include "platform/x11/X11EventOutput.h"

namespace quorvia {
namespace {

class KeyboardFocusCheckTest : public testing::ProbeDesktop {
protected:
    void SetUp() override {
        ProbeDesktop::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        output = X11EventOutput::create(*connection);
        ASSERT_NE(output, nullptr);
        poster = std::make_unique<EventPoster>(clock, *output, records, DesktopShortcuts::forDesktop("other"));
        keyboard = std::make_unique<OnScreenKeyboard>(clock, panel, *poster, *probes);
        keyboard->attach(Rect{0, 0, 1280, 1024});
    }

    // Taps at the widget's centre, then lets the keyboard check until it decides `shown`: the
    // application takes a moment to move its focus and tell the accessibility bus.
    bool tapDecides(const std::string& widget, bool shown) {
        const Point at = centre(widget);
        poster->click(at);
        return settles([&] {
            keyboard->checkAfterTap(at);
            clock.advance(OnScreenKeyboard::checkDelaySeconds);
            return keyboard->isVisible() == shown;
        });
    }

    VirtualScheduler clock{0};
    OwnEvents records;
    std::unique_ptr<X11EventOutput> output;
    std::unique_ptr<EventPoster> poster;
    SimKeyboardPanel panel;
    std::unique_ptr<OnScreenKeyboard> keyboard;
};

TEST_F(KeyboardFocusCheckTest, ShowsAfterATapInALineEditAndHidesAfterATapElsewhere) {
    const auto program = startProgram({QUORVIA_PROBE_WINDOW, "--focus", "button"});
    test::LogCapture log;
    EXPECT_TRUE(tapDecides("edit", true)) << "a tap that focuses the line edit shows the keyboard";
    EXPECT_TRUE(tapDecides("plain", false)) << "a tap beside it, the line edit still focused, hides it";
    EXPECT_TRUE(tapDecides("edit", true));
    EXPECT_TRUE(tapDecides("button", false)) << "a tap that focuses a button hides it";
    ASSERT_FALSE(log.lines.empty());
    EXPECT_EQ(log.lines.back(), "touch keyboard hidden");
}

}  // namespace
}  // namespace quorvia
