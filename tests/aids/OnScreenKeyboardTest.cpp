// The on-screen keyboard on virtual time with an in-memory panel, event output and probes: its
// layouts and key geometry, what a press, a slide and a lift on a key do, shift and symbols,
// backspace repeat, and the show/hide decision after a tap.
#include "aids/OnScreenKeyboard.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "events/DesktopShortcuts.h"
#include "events/LogCapture.h"
#include "platform/sim/SimEventOutput.h"
#include "platform/sim/SimKeyboardPanel.h"
#include "platform/sim/VirtualScheduler.h"

namespace quorvia {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Probes with a fixed answer about the focused text input, remembering whom they were asked to
// open up.
class FixedProbes final : public Probes {
public:
    std::optional<Rect> focusedEditableFrame() override { return focused; }
    std::optional<std::int32_t> appUnder(Point) override { return app; }
    void enableWebAccessibility(std::int32_t pid) override { enabled.push_back(pid); }

    std::optional<Rect> focused;
    std::optional<std::int32_t> app;
    std::vector<std::int32_t> enabled;
};

// Names the keysyms these tests expect. Another keysym becomes <?>, so an unexpected key tap still
// shows in the string that typed() builds and fails the comparison.
std::string keyName(std::uint32_t sym) {
    switch (sym) {
        case keysym::backSpace:
            return "<BS>";
        case keysym::returnKey:
            return "<Return>";
        case keysym::tab:
            return "<Tab>";
        case keysym::left:
            return "<Left>";
        case keysym::right:
            return "<Right>";
        default:
            return "<?>";
    }
}

constexpr Rect display{0, 0, 1920, 1080};

class OnScreenKeyboardTest : public ::testing::Test {
protected:
    // What reached the output: text as it is, each key tap as <Name>. A key's down must be
    // followed by its up at once.
    std::string typed() const {
        std::string result;
        for (std::size_t i = 0; i < output.posted.size(); ++i) {
            const SimEventOutput::Record& r = output.posted[i];
            if (r.kind == SimEventOutput::Kind::text) result += r.text;
            // Records that are neither text nor key add nothing. Past this line the record is a
            // key event, and since the loop steps over the matching up below, it should be a down.
            if (r.kind != SimEventOutput::Kind::key) continue;
            EXPECT_TRUE(r.down) << "a key went up before it went down";
            // The index is checked before the next record is read, so a down that comes last fails
            // the expectation without a read past the end of the vector.
            EXPECT_TRUE(i + 1 < output.posted.size() && output.posted[i + 1].kind == SimEventOutput::Kind::key &&
                        !output.posted[i + 1].down && output.posted[i + 1].keysym == r.keysym)
                << "a key tap is a down and its up";
            result += keyName(r.keysym);
            // Steps over the up that belongs to this down. Without it the next round would meet
            // the up and report it as one that came before its down.
            ++i;
        }
        return result;
    }

    // Finds a key by the label in its spec, which stays the same under shift: "q" finds the key
    // even while its face reads "Q". nth goes down only on a matching label, because && stops at
    // the first false part, so nth = 1 skips the first match and returns the second.
    const KeyView& keyNamed(const std::string& label, int nth = 0) const {
        for (const KeyView& key : keyboard.keys()) {
            if (key.spec.label == label && nth-- == 0) return key;
        }
        ADD_FAILURE() << "no key " << label;
        // The function returns a reference, so after a failure it needs an object that outlives
        // the call.
        static const KeyView none;
        return none;
    }
    static Point centre(const KeyView& key) {
        return {key.frame.x + key.frame.width / 2, key.frame.y + key.frame.height / 2};
    }
    // The centre is copied before the press, so the lift lands on the same point even when the tap
    // changes the layout, as the mode key does.
    void tap(const std::string& label, int nth = 0) {
        const Point at = centre(keyNamed(label, nth));
        panel.down(at);
        panel.up(at);
    }

    // The order of these fields matters. C++ builds members from top to bottom and destroys them
    // in reverse, so the clock, poster, panel and probes exist before the keyboard that is given
    // them and are still there when its destructor runs.
    VirtualScheduler clock{0};
    SimEventOutput output;
    OwnEvents records;
    EventPoster poster{clock, output, records, DesktopShortcuts::forDesktop("")};
    SimKeyboardPanel panel;
    FixedProbes probes;
    OnScreenKeyboard keyboard{clock, panel, poster, probes};
};

TEST(KeyboardLayoutTest, RowsHaveTheirKeysAndWidths) {
    struct Row {
        const char* name;
        const KeyRows& rows;
        std::size_t index;
        std::size_t keys;
        double units;
        const char* first;
        const char* last;
    };
    // The units are the sum of a row's key widths. In the top letter row ten keys of width 1 and a
    // backspace of 1.5 give 11.5.
    const Row rows[] = {
        {"letters top", letterRows(), 0, 11, 11.5, "q", "\u232B"},
        {"letters home", letterRows(), 1, 11, 11.8, "\u21E5", "return"},
        {"letters shift", letterRows(), 2, 11, 11.8, "\u21E7", "\u21E7"},
        {"letters bottom", letterRows(), 3, 5, 11.6, "123", "\u2328\uFE0E\u2193"},
        {"symbols top", symbolRows(), 0, 11, 11.5, "1", "\u232B"},
        {"symbols second", symbolRows(), 1, 11, 11.6, "-", "return"},
        {"symbols third", symbolRows(), 2, 12, 12.0, "#", "'"},
        {"symbols bottom", symbolRows(), 3, 5, 11.6, "ABC", "\u2328\uFE0E\u2193"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto& keys = row.rows.at(row.index);
        EXPECT_EQ(keys.size(), row.keys);
        EXPECT_NEAR(rowUnits(keys), row.units, 1e-9);
        EXPECT_EQ(keys.front().label, row.first);
        EXPECT_EQ(keys.back().label, row.last);
    }
    // These two keys type characters that need an escape in C++ source, so a lost or doubled
    // backslash in the layout would show here.
    EXPECT_EQ(symbolRows()[1][9].text, "\"");
    EXPECT_EQ(symbolRows()[2][6].text, "\\");
    const auto& bottom = letterRows()[3];
    EXPECT_EQ(bottom[1].action, KeyAction::space);
    // The space bar has an empty label, which is why tap("") in a later test presses it.
    EXPECT_EQ(bottom[1].label, "");
    EXPECT_EQ(bottom[2].label, "\u25C0\uFE0E");
    EXPECT_EQ(bottom[3].label, "\u25B6\uFE0E");
}

TEST(KeyboardLayoutTest, RowSplitsOnSingleSpacesAndDropsEmptyPieces) {
    std::vector<std::string> labels;
    // The leading space, the second of the two spaces after a, and the trailing space would give
    // empty pieces, which are dropped. A piece of two letters stays one key.
    for (const KeySpec& key : row(" a  bc d ")) {
        EXPECT_EQ(key.action, KeyAction::text);
        EXPECT_EQ(key.text, key.label);
        EXPECT_EQ(key.width, 1.0);
        labels.push_back(key.label);
    }
    EXPECT_THAT(labels, ElementsAre("a", "bc", "d"));
    EXPECT_THAT(row(""), IsEmpty());
}

TEST(KeyboardGeometryTest, PanelDocksAtTheBottomCentreUpToItsWidth) {
    struct Case {
        const char* name;
        Rect display;
        Rect panel;
    };
    // The panel is 300 high and at most 1240 wide. On 1920x1080, x is (1920 - 1240) / 2 = 340 and
    // y is 1080 - 300 = 780. A display of 1240 or less is filled from side to side. The frame is
    // in global coordinates, so the second display's origin of 1920 is added to (2560 - 1240) / 2
    // = 660.
    const Case cases[] = {
        {"wide display", {0, 0, 1920, 1080}, {340, 780, 1240, 300}},
        {"narrow display", {0, 0, 1024, 768}, {0, 468, 1024, 300}},
        {"exactly the width", {0, 0, 1240, 800}, {0, 500, 1240, 300}},
        {"second display to the right", {1920, 0, 2560, 1440}, {1920 + 660, 1140, 1240, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OnScreenKeyboard::panelFrame(c.display), c.panel);
    }
}

TEST(KeyboardGeometryTest, KeysFillEachRowBetweenTheMargins) {
    // With a margin of 8 on each side, 1240 leaves 1224 points for a row, shared out by its units:
    // one unit in the top row is 1224 / 11.5, about 106.4. The four rows share 300 - 16 = 284
    // points, 71 each, so the bottom row starts at 8 + 3 * 71 = 221.
    const std::vector<KeyView> keys = OnScreenKeyboard::layoutKeys(letterRows(), 1240, 300);
    const KeyView& q = keys.front();
    EXPECT_EQ(q.spec.label, "q");
    EXPECT_NEAR(q.frame.x, 8, 1e-9);
    EXPECT_NEAR(q.frame.maxX(), 8 + 1224 / 11.5, 1e-9);
    const KeyView& backspace = keys[10];
    EXPECT_NEAR(backspace.frame.width, 1.5 * 1224 / 11.5, 1e-9);
    EXPECT_NEAR(backspace.frame.maxX(), 1232, 1e-9);
    EXPECT_NEAR(q.frame.y, 8, 1e-9) << "panel points grow downwards: the top row is first";
    EXPECT_NEAR(q.frame.height, 71, 1e-9);
    EXPECT_NEAR(keys.back().frame.y, 221, 1e-9);
    EXPECT_NEAR(keys.back().frame.maxX(), 1232, 1e-9);
    for (std::size_t i = 1; i < keys.size(); ++i) {
        // Keys of one row have the same y. Where y changes a new row begins and x returns to the
        // left margin, so that pair is not compared.
        if (keys[i].frame.y == keys[i - 1].frame.y) {
            EXPECT_NEAR(keys[i].frame.x, keys[i - 1].frame.maxX(), 1e-9) << keys[i].spec.label;
        }
    }
}

TEST(KeyboardGeometryTest, KeyFacesPickFillLabelAndFontSize) {
    struct Case {
        const char* name;
        KeySpec spec;
        bool shifted, latched, down;
        KeyFace::Fill fill;
        const char* label;
        double font;
    };
    const KeySpec q = row("q")[0];
    const KeySpec one = row("1")[0];
    // Pressed wins over latched, and latched over the key's ordinary fill. Shift changes the face
    // of a letter but not of a digit or of a word such as return. Labels of three or more
    // characters get 17 points and shorter ones 24; the hide label counts as two because U+FE0E
    // only modifies the character before it.
    const Case cases[] = {
        {"plain letter", q, false, false, false, KeyFace::Fill::character, "q", 24},
        {"shifted letter", q, true, false, false, KeyFace::Fill::character, "Q", 24},
        {"shifted digit", one, true, false, false, KeyFace::Fill::character, "1", 24},
        {"pressed letter", q, false, false, true, KeyFace::Fill::pressed, "q", 24},
        {"latched shift", {"\u21E7", KeyAction::shift, {}, 1.6}, true, true, false, KeyFace::Fill::latched, "\u21E7", 24},
        {"pressed beats latched", {"\u21E7", KeyAction::shift, {}, 1.6}, true, true, true, KeyFace::Fill::pressed,
         "\u21E7", 24},
        {"space bar", {"", KeyAction::space, {}, 6.6}, false, false, false, KeyFace::Fill::character, "", 24},
        {"return", {"return", KeyAction::enter, {}, 1.6}, true, false, false, KeyFace::Fill::function, "return", 17},
        {"mode", {"123", KeyAction::mode, {}, 1.6}, false, false, false, KeyFace::Fill::function, "123", 17},
        {"backspace", {"\u232B", KeyAction::backspace, {}, 1.5}, false, false, false, KeyFace::Fill::function,
         "\u232B", 24},
        {"hide: three scalars, two characters", {"\u2328\uFE0E\u2193", KeyAction::hide, {}, 1.4}, false, false, false,
         KeyFace::Fill::function, "\u2328\uFE0E\u2193", 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyView key{c.spec, {100, 50, 60, 71}, c.shifted, c.latched, c.down, {}, false};
        const KeyFace face = faceOf(key);
        // The body is the key's frame drawn in by 3 on each side: 100 + 3, 50 + 3, 60 - 6 and 71 -
        // 6.
        EXPECT_EQ(face.body, (Rect{103, 53, 54, 65}));
        EXPECT_EQ(face.fill, c.fill);
        EXPECT_EQ(face.label, c.label);
        EXPECT_EQ(face.fontPoints, c.font);
    }
}

TEST_F(OnScreenKeyboardTest, AttachMakesAHiddenPanelAndKeepsAShownOneShownElsewhere) {
    test::LogCapture log;
    keyboard.toggle();
    EXPECT_FALSE(panel.frame.has_value()) << "nothing to toggle before attach";
    keyboard.attach(display);
    EXPECT_EQ(panel.frame, (Rect{340, 780, 1240, 300}));
    EXPECT_FALSE(keyboard.isVisible());
    // The letter rows hold 11 + 11 + 11 + 5 keys, and they are drawn although the panel is still
    // hidden.
    EXPECT_EQ(panel.drawn.size(), 38u);
    keyboard.toggle();
    EXPECT_TRUE(keyboard.isVisible());
    // Attaching to another display while shown hides the keyboard and shows it again there. That
    // gives the second and third of the log lines expected below; the toggle before it gives the
    // first and attaching to no display the last.
    keyboard.attach(Rect{1920, 0, 1024, 768});
    EXPECT_TRUE(keyboard.isVisible());
    EXPECT_EQ(panel.frame, (Rect{1920, 468, 1024, 300}));
    keyboard.attach(std::nullopt);
    EXPECT_FALSE(panel.frame.has_value());
    EXPECT_FALSE(keyboard.isVisible());
    EXPECT_THAT(log.lines, ElementsAre("touch keyboard shown", "touch keyboard hidden", "touch keyboard shown",
                                       "touch keyboard hidden"));
}

TEST_F(OnScreenKeyboardTest, KeysTypeOnReleaseAndASwipeDownHidesInstead) {
    struct Case {
        const char* name;
        std::vector<Point> slide;  // moves from where the finger landed, in panel points
        const char* typed;
        bool visibleAfter;
    };
    // A swipe hides when the finger is more than 40 below its landing point and has not gone
    // further sideways than down. Otherwise the key where the finger landed types, wherever it
    // lifts: a key here is about 104 wide and 71 high, so 60 sideways or 50 up from its centre
    // ends on another key and still types a.
    const Case cases[] = {
        {"tap", {}, "a", true},
        {"slides 30 down", {{0, 30}}, "a", true},
        {"slides exactly 40 down", {{0, 40}}, "a", true},
        {"slides 50 down, 10 sideways", {{5, 20}, {10, 50}, {10, 90}}, "", false},
        {"slides 50 down, 60 sideways", {{60, 50}}, "a", true},
        {"slides 50 up", {{0, -50}}, "a", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        output.posted.clear();
        keyboard.attach(display);
        keyboard.show();
        const Point start = centre(keyNamed("a"));
        panel.down(start);
        EXPECT_EQ(typed(), "") << "nothing types while the finger is down";
        Point last = start;
        // The assignment inside the call remembers the last point, so the finger lifts where the
        // slide ended, or where it landed if there was no slide.
        for (const Point move : c.slide) panel.drag(last = {start.x + move.x, start.y + move.y});
        panel.up(last);
        EXPECT_EQ(typed(), c.typed);
        EXPECT_EQ(keyboard.isVisible(), c.visibleAfter);
        for (const KeyView& key : panel.drawn) EXPECT_FALSE(key.down) << key.spec.label;
    }
}

TEST_F(OnScreenKeyboardTest, SpecialKeysTapTheirKeysymsAndSpaceTypesASpace) {
    keyboard.attach(display);
    for (const char* label : {"\u232B", "return", "\u21E5", "\u25C0\uFE0E", "\u25B6\uFE0E", ""}) tap(label);
    EXPECT_EQ(typed(), "<BS><Return><Tab><Left><Right> ");
    // Space is tapped last, so the last record is its own: it goes out as text, not as a key tap.
    EXPECT_EQ(output.posted.back().kind, SimEventOutput::Kind::text);
}

TEST_F(OnScreenKeyboardTest, ShiftUpperCasesOneLetterAndLightsBothShiftKeys) {
    keyboard.attach(display);
    // Reads the keys last handed to the panel rather than the keyboard's own state, so it also
    // shows that a change of shift was redrawn.
    const auto latched = [&] {
        std::vector<bool> result;
        for (const KeyView& key : panel.drawn) {
            if (key.spec.action == KeyAction::shift) result.push_back(key.latched);
        }
        return result;
    };
    tap("\u21E7");
    EXPECT_THAT(latched(), ElementsAre(true, true));
    EXPECT_EQ(faceOf(keyNamed("q")).label, "Q");
    tap("a");
    tap("a");
    EXPECT_EQ(typed(), "Aa");
    EXPECT_THAT(latched(), ElementsAre(false, false));
    // The second shift key turns shift on and the first turns it off, so both work on one state.
    tap("\u21E7", 1);
    tap("\u21E7", 0);
    EXPECT_FALSE(keyboard.shift()) << "a second press turns shift off: there is no caps lock";
    tap(",");
    EXPECT_EQ(typed(), "Aa,");
}

TEST_F(OnScreenKeyboardTest, ModeKeySwitchesLayoutsWithShiftOff) {
    keyboard.attach(display);
    keyboard.show();
    tap("\u21E7");
    // Shift is still on at this point, so the switch of layout itself has to clear it.
    tap("123");
    EXPECT_TRUE(keyboard.symbols());
    EXPECT_FALSE(keyboard.shift());
    EXPECT_EQ(panel.drawn.front().spec.label, "1");
    tap("\"");
    tap("\\");
    tap("ABC");
    EXPECT_FALSE(keyboard.symbols());
    EXPECT_EQ(panel.drawn.front().spec.label, "q");
    tap("\u2328\uFE0E\u2193");
    EXPECT_EQ(typed(), "\"\\");
    EXPECT_FALSE(keyboard.isVisible()) << "the hide key hides";
}

TEST_F(OnScreenKeyboardTest, HeldBackspaceRepeatsUntilItIsLetGo) {
    struct Case {
        const char* name;
        double holdSeconds;
        int deletes;
    };
    // Landing deletes once. The repeat starts after 0.45 s and its first delete comes 0.07 s
    // later, so deletes fall at 0, 0.52, 0.59 and 0.66: a hold of 0.661 s gives four.
    const Case cases[] = {
        {"let go before the delay", 0.44, 1},
        {"let go at the delay", 0.45, 1},
        {"first repeat just ahead", 0.519, 1},
        {"first repeat", 0.52, 2},
        {"just after the third repeat", 0.661, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        output.posted.clear();
        keyboard.attach(display);
        const Point at = centre(keyNamed("\u232B"));
        panel.down(at);
        EXPECT_EQ(typed(), "<BS>") << "backspace acts when the finger lands";
        clock.advance(c.holdSeconds);
        panel.up(at);
        // A second more after the lift would bring out any repeat still running.
        clock.advance(1.0);
        std::string expected;
        for (int i = 0; i < c.deletes; ++i) expected += "<BS>";
        EXPECT_EQ(typed(), expected);
    }
}

TEST_F(OnScreenKeyboardTest, BackspaceRepeatEndsWithASwipeOrHiding) {
    keyboard.attach(display);
    keyboard.show();
    const Point at = centre(keyNamed("\u232B"));
    panel.down(at);
    clock.advance(0.6);  // repeats at 0.52 and 0.59
    // 45 down is past the 40 of a swipe, so this hides the keyboard while the finger is still on
    // the key.
    panel.drag({at.x, at.y + 45});
    clock.advance(1.0);
    EXPECT_EQ(typed(), "<BS><BS><BS>");
    EXPECT_FALSE(keyboard.isVisible());

    output.posted.clear();
    keyboard.show();
    panel.down(at);
    // 0.5 s lies between the end of the delay at 0.45 and the first repeat at 0.52, so hide() has
    // to cancel a repeat that is about to come.
    clock.advance(0.5);
    keyboard.hide();
    clock.advance(1.0);
    panel.up(at);
    EXPECT_EQ(typed(), "<BS>");
    EXPECT_EQ(clock.pending(), 0u);
}

TEST_F(OnScreenKeyboardTest, CheckAfterTapShowsForAFocusedFieldAtTheTapAndHidesOtherwise) {
    struct Case {
        const char* name;
        bool shownBefore;
        std::optional<Rect> focused;
        Point tap;
        bool shownAfter;
        const char* line;
    };
    // A tap counts as in the field up to 12 points outside it: the field starts at 480, so 468
    // shows the keyboard and 467.9 does not. A field of unknown size takes a tap anywhere. The log
    // drops fractions, so 467.9 reads 467 and -0.5 reads 0. In these cases the keyboard starts in
    // the state opposite to the one expected.
    const Case cases[] = {
        {"tap in the field", false, Rect{480, 290, 200, 24}, {500, 300}, true,
         "keyboard check: tap 500,300 text box 480,290 200x24"},
        {"tap just inside the slop", false, Rect{480, 290, 200, 24}, {468, 300}, true,
         "keyboard check: tap 468,300 text box 480,290 200x24"},
        {"tap just outside the slop", true, Rect{480, 290, 200, 24}, {467.9, 300}, false,
         "keyboard check: tap 467,300 text box 480,290 200x24"},
        {"field elsewhere keeps focus", true, Rect{100, 100, 200, 24}, {500, 300}, false,
         "keyboard check: tap 500,300 text box 100,100 200x24"},
        {"no field", true, std::nullopt, {500, 300}, false, "keyboard check: tap 500,300 text box none"},
        {"field of unknown size", false, Probes::infiniteRect, {500.7, 300.2}, true,
         "keyboard check: tap 500,300 text box unknown size"},
        {"fractions truncate toward zero", false, Rect{-10.5, 20.9, 100.99, 30.5}, {-0.5, 30}, true,
         "keyboard check: tap 0,30 text box -10,20 100x30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        keyboard.attach(display);
        if (c.shownBefore) keyboard.show();
        probes.focused = c.focused;
        // The capture starts after show(), so the first line it holds is the check's and not
        // "touch keyboard shown".
        test::LogCapture log;
        keyboard.checkAfterTap(c.tap);
        clock.advance(0.249);
        EXPECT_EQ(keyboard.isVisible(), c.shownBefore) << "nothing is decided before the delay";
        clock.advance(0.001);
        EXPECT_EQ(keyboard.isVisible(), c.shownAfter);
        ASSERT_FALSE(log.lines.empty());
        EXPECT_EQ(log.lines.front(), c.line);
        keyboard.hide();
    }
}

TEST_F(OnScreenKeyboardTest, CheckAfterTapLeavesTapsOnThePanelAloneAndAsksTheTappedAppToOpenUp) {
    keyboard.attach(display);
    keyboard.show();
    probes.app = 4242;
    probes.focused.reset();
    test::LogCapture log;
    // The panel covers x 340 to 1580 and y 780 to 1080 here, so this tap is on the keyboard itself
    // and must not hide it.
    keyboard.checkAfterTap({960, 1000});  // on the panel
    clock.advance(1.0);
    EXPECT_TRUE(keyboard.isVisible());
    EXPECT_THAT(log.lines, IsEmpty());
    EXPECT_THAT(probes.enabled, IsEmpty());

    keyboard.checkAfterTap({960, 100});
    EXPECT_THAT(probes.enabled, ElementsAre(4242)) << "asked at once, before the delay";
    clock.advance(1.0);
    EXPECT_FALSE(keyboard.isVisible());
}

TEST_F(OnScreenKeyboardTest, EachTapGetsItsOwnCheckAndNoneOutlivesTheKeyboard) {
    // Held by pointer so that the test can destroy it while a check is still waiting.
    auto owned = std::make_unique<OnScreenKeyboard>(clock, panel, poster, probes);
    owned->attach(display);
    test::LogCapture log;
    owned->checkAfterTap({10, 10});
    clock.advance(0.1);
    owned->checkAfterTap({20, 20});
    // The time is now 0.3. The first check was due at 0.25 and has run; the second, asked for at
    // 0.1, is due at 0.35 and is still waiting when the keyboard goes.
    clock.advance(0.2);
    EXPECT_THAT(log.lines, ElementsAre("keyboard check: tap 10,10 text box none"));
    owned.reset();
    clock.advance(1.0);
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_FALSE(panel.frame.has_value());
    EXPECT_FALSE(panel.onMouseDown) << "the panel no longer calls into the keyboard";
}

}  // namespace
}  // namespace quorvia
