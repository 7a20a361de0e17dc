// The replay tool: reading scripts, and the built executable replaying them on the offscreen
// platform (so the made-up display left of the main one is used: raw 0...4095 maps onto
// x -1920...-1, y 0...1079).
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "EntryTestSupport.h"
#include "entry/Replay.h"
#include "gestures/EngineHarness.h"
#include "platform/sim/VirtualScheduler.h"
#include "settings/Files.h"
#include "settings/Log.h"

namespace quorvia::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// ---- reading scripts ----------------------------------------------------------------------------

TEST(ReplayScript, CaptureOutputReplaysAsRecordedIgnoringItsOtherLines) {
    // Three of these lines are frames. The "partial" line has a time but no contacts= word, and
    // the hex line "05 06 07 08" starts with a number but has no contacts= word either. In the
    // 12.050 line a len= word stands between the time and contacts=, which must not hide the
    // frame.
    const std::string capture =
        "Capturing. Touch the screen. Ctrl-C to stop.\n"
        "demo screen: 10 slots, ...\n"
        "12.034 contacts=2 #0(1200,800) #1(2600,820)\n"
        "12.041 len=64 partial \n"
        "  01 02 03 04\n"
        "12.050 len=64 contacts=1 #0(1210,801)\n"
        "  05 06 07 08\n"
        "\n"
        "12.060 contacts=0 \n";
    EXPECT_THAT(parseReplayScript(capture),
                ElementsAre(ReplayFrame{12.034, {{0, 1200, 800}, {1, 2600, 820}}}, ReplayFrame{12.05, {{0, 1210, 801}}},
                            ReplayFrame{12.06, {}}));
}

// A frame line needs a finite decimal number as its whole first word and a later word that starts
// with contacts=. The number may have a sign, an exponent, or a point with digits on one side, but
// hexadecimal, a decimal comma and an exponent without digits are refused. "1.5contacts=1" fails
// because it is a single word. What follows contacts= may be empty.
TEST(ReplayScript, WhichLinesAreFrames) {
    struct Row {
        const char* line;
        bool frame;
    };
    const Row rows[] = {
        {"1.5 contacts=0", true},
        {"   1.5 contacts=1 #3(4,5)", true},
        {"+1.5 contacts=", true},
        {"-2 contacts=", true},
        {"1e-3 contacts=", true},
        {".5 contacts=", true},
        {"5. contacts=", true},
        {"frame contacts=1 #0(1,2)", false},  // the decode tool's line
        {"1.5", false},
        {"1.5 partial #0(1,2)", false},
        {"1.5contacts=1", false},
        {"inf contacts=", false},
        {"nan contacts=", false},
        {"0x10 contacts=", false},
        {"1,5 contacts=", false},
        {"1e contacts=", false},
        {"\t1.5 contacts=", true},  // tabs separate words as spaces do
        {"1.5\tcontacts=1 #0(1,2)", true},
        {"", false},
    };
    // One line yields one frame or none, so the size alone tells whether it was taken.
    for (const Row& row : rows) EXPECT_EQ(parseReplayScript(row.line).size(), row.frame ? 1u : 0u) << row.line;
}

// A contact is written #id(x,y) with plain digits and no space, sign or decimal point inside. The
// count after contacts= is not compared with what is found: "contacts=1 #1(2,3" still gives a
// frame, with no contacts. A failed start does not use up what follows, so in "##1(2,3)" the
// second # still begins a contact. Leading zeros do not mean octal, and values above 4095 are kept
// as they stand.
TEST(ReplayScript, ContactsAreEveryMatchOfTheNotationLeftToRight) {
    struct Row {
        const char* line;
        Frame contacts;
    };
    const std::vector<Row> rows = {
        {"0 contacts=2 #1(2,3)#4(5,6)", {{1, 2, 3}, {4, 5, 6}}},
        {"0 contacts=1 ##1(2,3)", {{1, 2, 3}}},
        {"0 contacts=1 #1(2,3", {}},
        {"0 contacts=1 #1 (2,3)", {}},
        {"0 contacts=1 #-1(2,3)", {}},
        {"0 contacts=1 #1(-2,3)", {}},
        {"0 contacts=1 #1(2, 3)", {}},
        {"0 contacts=1 #1(2,3.5)", {}},
        {"0 contacts=1 x#7(0,4095)y", {{7, 0, 4095}}},
        {"0 contacts=1 #007(00,09)", {{7, 0, 9}}},
        {"0 contacts=1 #1(99999,99999)", {{1, 99999, 99999}}},
        {"0 #1(2,3) contacts=1", {{1, 2, 3}}},
    };
    for (const Row& row : rows) {
        const std::vector<ReplayFrame> frames = parseReplayScript(row.line);
        // This has to stop the test when it fails, because the next line reads frames[0].
        ASSERT_EQ(frames.size(), 1u) << row.line;
        EXPECT_EQ(frames[0].contacts, row.contacts) << row.line;
    }
}

// The limit is that of a signed 64-bit number, 9223372036854775807. That value is accepted as an
// identifier, while one more, here as an x, drops the contact it belongs to. The other contacts of
// the same line stay, so the first frame keeps #1 and #4.
TEST(ReplayScript, AContactWhoseNumbersOverflowIsDroppedAndItsFrameKept) {
    const std::vector<ReplayFrame> frames = parseReplayScript(
        "0 contacts=3 #1(2,3) #99999999999999999999(5,6) #4(5,6)\n"
        "1 contacts=1 #9223372036854775807(9223372036854775808,1)\n"
        "2 contacts=1 #9223372036854775807(1,2)\n");
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].contacts, (Frame{{1, 2, 3}, {4, 5, 6}}));
    EXPECT_THAT(frames[1].contacts, IsEmpty());  // nothing left: the frame is a lift
    EXPECT_EQ(frames[2].contacts, (Frame{{9223372036854775807, 1, 2}}));
}

// The parser does not sort: 5, 1, 1, 3 comes back in that order. The input also covers a line
// ended by a carriage return and line feed, and a last line with no line feed.
TEST(ReplayScript, FramesStayInFileOrderWhateverTheirTimes) {
    const std::vector<ReplayFrame> frames = parseReplayScript("5 contacts=0\n1 contacts=0\n1 contacts=0\r\n3 contacts=0");
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[0].time, 5);
    EXPECT_EQ(frames[1].time, 1);
    EXPECT_EQ(frames[3].time, 3);
}

// ---- the executable -------------------------------------------------------------------------------

class ReplayTool : public ::testing::Test {
protected:
    // The last argument makes setenv replace a platform already chosen in the environment, so that
    // a developer's own setting cannot change which displays the coordinates are worked out for.
    void SetUp() override { ::setenv("QT_QPA_PLATFORM", "offscreen", 1); }

    // Runs `--replay` on `script` and measures how long it took.
    RunResult replay(const std::string& script, std::vector<std::string> extra = {}) {
        // The script is written before the clock starts, so the measured time covers the run of
        // the executable, including its start and its end, but not the writing of the file.
        const std::string path = dir_.write("script.txt", script);
        std::vector<std::string> args{"--replay", path};
        args.insert(args.end(), extra.begin(), extra.end());
        const auto start = std::chrono::steady_clock::now();
        RunResult result = runQuorvia(args);
        seconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return result;
    }

    // Splits at line feeds. A final line feed adds no empty last entry, because from then equals
    // the size and the loop ends, whereas an empty line in the middle is kept as an empty string.
    // "a\n\nb\n" gives "a", "" and "b".
    std::vector<std::string> lines(const std::string& text) {
        std::vector<std::string> result;
        std::size_t from = 0;
        while (from < text.size()) {
            const std::size_t end = text.find('\n', from);
            // Without a further line feed end is npos, and the huge length that results is cut by
            // substr to the rest of the text.
            result.push_back(text.substr(from, end - from));
            if (end == std::string::npos) break;
            from = end + 1;
        }
        return result;
    }

    TempDir dir_;
    // Wall-clock seconds of the latest replay() call. A test that replays twice has to read it
    // before the second call.
    double seconds_ = 0;
};

// The second tap touches at raw x 2050, which is -1920 + 2050/4095 * 1919 = -959.3. Its first
// moves show -959, but the click itself goes back to -960, the place of the first tap, and carries
// clicks=2. The log still names the place that was really touched.
TEST_F(ReplayTool, ADoubleTapPrintsItsEventsAtTheRecordedPaceAndEnds2point5sLater) {
    // Raw 2048 lands on x -1920 + 2048/4095 * 1919 = -960.2 and y 2048/4095 * 1079 = 539.6.
    const RunResult r = replay(
        "0.000 contacts=1 #0(2048,2048)\n"
        "0.020 contacts=1 #0(2048,2048)\n"
        "0.030 contacts=0\n"
        "0.400 contacts=1 #1(2050,2048)\n"
        "0.420 contacts=1 #1(2050,2048)\n"
        "0.430 contacts=0\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_THAT(lines(r.out),
                ElementsAre("replaying 6 frames over 0.43 s (scrollable=true)", "EVENT move -960,539",
                            "EVENT move -960,539", "EVENT leftDown -960,539", "EVENT leftUp -960,539",
                            "EVENT move -959,539", "EVENT move -959,539", "EVENT move -960,539",
                            "EVENT leftDown -960,539 clicks=2", "EVENT leftUp -960,539 clicks=2", "replay done"));
    EXPECT_THAT(r.err, HasSubstr("tap at -960,539"));
    EXPECT_THAT(r.err, HasSubstr("tap at -959,539"));
    // The run lasts the 0.43 s of the script plus 2.5 s after the last frame, so it cannot end
    // before 2.93 s. The further 1.5 s in the upper bound is room for starting the process on a
    // slow machine.
    EXPECT_GE(seconds_, 0.43 + 2.5);
    EXPECT_LT(seconds_, 0.43 + 2.5 + 1.5);
}

// One script is played twice, so the differences in output come from the option alone. The finger
// moves from raw y 1000 to 1300, which is from 263.5 to 342.5, or 79 points, in 0.03 s. The checks
// look for parts of lines, not whole lists, since the exact steps of the scroll are not the point
// here.
TEST_F(ReplayTool, ADragScrollsByDefaultAndDragsWithNotScrollable) {
    const std::string script =
        "0.00 contacts=1 #0(2000,1000)\n"
        "0.01 contacts=1 #0(2000,1100)\n"
        "0.02 contacts=1 #0(2000,1200)\n"
        "0.03 contacts=1 #0(2000,1300)\n"
        "0.04 contacts=0\n";
    const RunResult scrolling = replay(script);
    EXPECT_EQ(scrolling.status, 0);
    EXPECT_THAT(scrolling.out, HasSubstr("(scrollable=true)"));
    EXPECT_THAT(scrolling.out, HasSubstr("phase=began"));
    EXPECT_THAT(scrolling.out, ::testing::Not(HasSubstr("leftDown")));
    EXPECT_THAT(scrolling.err, HasSubstr("one-finger scroll started at"));

    // The run with the option must not scroll at all, just as the run without it must not press
    // the button. Checking both absences shows that a movement leads to one of the two gestures
    // and not to a mixture.
    const RunResult dragging = replay(script, {"--not-scrollable"});
    EXPECT_EQ(dragging.status, 0);
    EXPECT_THAT(dragging.out, HasSubstr("(scrollable=false)"));
    EXPECT_THAT(dragging.out, HasSubstr("EVENT leftDown"));
    EXPECT_THAT(dragging.out, ::testing::Not(HasSubstr("EVENT scroll")));
    EXPECT_THAT(dragging.err, HasSubstr("drag started at"));
}

TEST_F(ReplayTool, AOneFrameScriptOnAnyTimeBaseLastsNoTimeAndIsReleasedBySilence) {
    // Times count from the first frame. If 100.0 were taken as a delay from zero, the run would
    // break the upper bound of 4 s below.
    const RunResult r = replay("100.0 contacts=1 #0(0,0)\n");
    EXPECT_EQ(r.status, 0);
    // The touch is never lifted: the engine releases it after 0.25 s without reports.
    EXPECT_THAT(lines(r.out), ElementsAre("replaying 1 frames over 0.00 s (scrollable=true)", "EVENT move -1920,0",
                                          "EVENT move -1920,0", "EVENT leftDown -1920,0", "EVENT leftUp -1920,0",
                                          "replay done"));
    EXPECT_THAT(r.err, HasSubstr("no touch reports for "));
    // The release by silence falls within the 2.5 s that the tool waits after the last frame, so
    // it does not lengthen the run.
    EXPECT_GE(seconds_, 2.5);
    EXPECT_LT(seconds_, 4.0);
}

// A frame line may be as long as a script may be; its contacts cost the engine time in
// proportion to their number.
TEST_F(ReplayTool, AFrameLineOfOverAMebibyteWithAHundredThousandContactsReplays) {
    // The contacts come to about two million characters in a single line. Multiplying by 64 keeps
    // the identifiers distinct, which matters because a repeated identifier keeps its first
    // contact and the frame would shrink.
    constexpr int contacts = 100000;
    std::string line = "0 contacts=" + std::to_string(contacts);
    for (int i = 0; i < contacts; ++i) line += " #" + std::to_string(64 * i) + "(2000,1000)";
    // Guards the premise of the test: if the notation or the count is changed so that the line
    // gets shorter, this stops the test instead of letting it pass on a small input.
    ASSERT_GT(line.size(), mebibyte);
    const RunResult r = replay(line + "\n0.01 contacts=0\n");
    EXPECT_EQ(r.status, 0) << r.out;
    // So many contacts count as a palm, so no EVENT line may come between the first line and the
    // last.
    EXPECT_THAT(lines(r.out), ElementsAre("replaying 2 frames over 0.01 s (scrollable=true)", "replay done"));
    EXPECT_THAT(r.err, HasSubstr("palm detected (100000 contacts); ignoring until lifted"));
    // The time bound is what shows the proportional cost. Work that grew with the square of 100000
    // contacts would take ten billion steps and overrun it.
    EXPECT_LT(seconds_, 0.01 + 2.5 + 1.5);
}

// The reason goes to standard output as a single line, which is compared whole. Every row names an
// input that is refused before playing starts, so no "replaying" line may appear before the
// reason.
TEST_F(ReplayTool, FailuresPrintOneLineWhyAndExitWith1) {
    const std::string fifo = dir_.path() + "/fifo.txt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Row {
        std::string path;
        std::string line;
    };
    const std::string missing = dir_.path() + "/missing.txt";
    // The byte E9 opens a three-byte sequence in UTF-8, but a line feed follows it, so the file is
    // refused even though the text before that byte would be a good frame.
    const std::string notUtf8 = dir_.write("latin1.txt", "0 contacts=0 \xE9\n");
    // A readable file may still hold no frames: the first line has the word "frame" where a time
    // must stand, and the second has no contacts= word.
    const std::string noFrames = dir_.write("empty.txt", "frame contacts=1 #0(1,2)\nhello\n");
    // Finite times whose span would make the replay wait for ever.
    const std::string wide = dir_.write("wide.txt", "-1e308 contacts=1 #0(1,2)\n1e308 contacts=0\n");
    // A day is 86400 s, so the second frame is half a second too late.
    const std::string dayAndMore = dir_.write("day.txt", "0 contacts=1 #0(1,2)\n86400.5 contacts=0\n");
    const Row rows[] = {
        {missing, "cannot read " + missing + " (missing)"},
        {dir_.path(), "cannot read " + dir_.path() + " (not a regular file)"},
        {fifo, "cannot read " + fifo + " (not a regular file)"},  // must not wait for a writer
        {"/dev/zero", "cannot read /dev/zero (not a regular file)"},
        {notUtf8, "cannot read " + notUtf8 + " (not UTF-8)"},
        {noFrames, "no frames in " + noFrames},
        {wide, "frame times in " + wide + " stray more than a day from the first frame"},
        {dayAndMore, "frame times in " + dayAndMore + " stray more than a day from the first frame"},
    };
    for (const Row& row : rows) {
        RunResult r = runQuorvia({"--replay", row.path});
        EXPECT_EQ(r.status, 1) << row.path;
        EXPECT_EQ(r.out, row.line + "\n");
    }
}

// The limit is inclusive and holds in both directions, measured from the first frame and not
// between neighbours. With the first at 100, the times 86500 and -86300 are each exactly 86400 s
// away and pass, although they are two days apart from each other. One millisecond more is
// refused.
TEST(ReplayScript, FramesWithinADayOfTheFirstAreAccepted) {
    EXPECT_TRUE(framesWithinADay(parseReplayScript("100 contacts=0\n86500 contacts=0\n-86300 contacts=0\n")));
    EXPECT_FALSE(framesWithinADay(parseReplayScript("100 contacts=0\n86500.001 contacts=0\n")));
}

// The second #4 is dropped together with its position, so 10,10 stays and 900,900 is lost. The
// contacts after it are not affected.
TEST(ReplayScript, RepeatedIdentifierKeepsItsFirstContact) {
    const std::vector<ReplayFrame> frames = parseReplayScript("0 contacts=3 #4(10,10) #4(900,900) #5(20,20)");
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].contacts, (Frame{{4, 10, 10}, {5, 20, 20}}));
}

}  // namespace
}  // namespace quorvia::testing

// ---- the examples -----------------------------------------------------------------------------------

namespace quorvia::testing {
namespace {

// One row of the table: a script from the examples folder and what playing it must produce. The
// two lists are compared differently, so a log line that is added or reworded breaks its row,
// while an additional event does not.
struct Example {
    const char* file;
    bool scrollable;
    // Events that must appear in this order (others may come between them).
    std::vector<std::string> events;
    // Every log line, in order.
    std::vector<std::string> logs;
    // Changes the default configuration before the session is made. The initial value does
    // nothing, so a row that leaves it out plays with the defaults.
    std::function<void(Config&)> configure = [](Config&) {};
};

// GoogleTest finds this by its name and argument type and uses it to show the parameter. Without
// it a failure would show the raw bytes of the struct.
void PrintTo(const Example& e, std::ostream* os) { *os << e.file; }

// The output of one example taken apart: events is the part of lines that started with EVENT, in
// the same order, while logs comes from the log observer and not from the output.
struct Played {
    std::vector<std::string> lines;   // standard output
    std::vector<std::string> events;  // the EVENT lines without their prefix
    std::vector<std::string> logs;
};

// Plays an example exactly as the tool does, on virtual time, and collects what it printed.
Played play(const Example& example) {
    // The row's changes go into the configuration before it is handed to the session.
    Config config = ReplaySession::defaultConfig();
    example.configure(config);
    std::vector<ReplayFrame> frames = parseReplayScript(readFile(std::string(QUORVIA_EXAMPLES) + "/" + example.file));
    // The clock, the stream and the result are declared before the session and so outlive it. The
    // session goes on writing to the stream after it has been built.
    VirtualScheduler clock(0);
    std::ostringstream out;
    Played played;
    logToFile = false;
    ReplaySession session(std::move(frames), example.scrollable, clock, nullptr, out, DesktopShortcuts::forDesktop(""), config);
    // The observer is set after the session is built, so logs holds what is logged from here on.
    // It refers to a local variable, which is why it is taken away again before the function
    // returns.
    setLogObserver([&](std::string_view m) { played.logs.emplace_back(m); });
    bool done = false;
    session.start([&] { done = true; });
    // Virtual time moves on a second at a time until the session reports its end, so no real
    // waiting is needed. The limit of 60 steps keeps a session that does not end from hanging the
    // tests; its last line is then not "replay done", and the check in the test fails.
    for (int second = 0; second < 60 && !done; ++second) clock.advance(1);
    setLogObserver({});
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);) {
        played.lines.push_back(line);
        // "EVENT " has six characters, so substr(6) leaves the text as the table writes it, such
        // as "move -960,539".
        if (line.starts_with("EVENT ")) played.events.push_back(line.substr(6));
    }
    return played;
}

// Whether `wanted` appears in `all` in order.
bool inOrder(const std::vector<std::string>& all, const std::vector<std::string>& wanted) {
    // Takes the earliest match for each wanted line and searches on behind it, which is enough to
    // decide whether an ordered match exists. Stepping past a match keeps one event from counting
    // twice: wanting "a", "a" needs two of them. An empty list of wanted lines is met by anything.
    auto at = all.begin();
    for (const std::string& w : wanted) {
        at = std::find(at, all.end(), w);
        if (at == all.end()) return false;
        ++at;
    }
    return true;
}

// Carries no state of its own, since play() builds a fresh clock, session and configuration for
// each example.
class Examples : public ::testing::TestWithParam<Example> {};

TEST_P(Examples, ProduceTheirGesture) {
    const Example& example = GetParam();
    const Played played = play(example);
    // Must stop the test when it fails, because front() and back() below need at least one line.
    ASSERT_FALSE(played.lines.empty());
    EXPECT_TRUE(played.lines.front().starts_with("replaying ")) << played.lines.front();
    EXPECT_EQ(played.lines.back(), "replay done");
    // The whole list of events is printed on failure, as the bare result of inOrder does not tell
    // which one was missing.
    EXPECT_TRUE(inOrder(played.events, example.events)) << ::testing::PrintToString(played.events);
    EXPECT_EQ(played.logs, example.logs);
    EXPECT_THAT(pairingFaults(played.events), IsEmpty());
}

// Positions are those after mapping, so raw 2048 appears as -960,539. In the double-tap row the
// second touch is logged at -958,540 but clicks at -960,539, where the first one was. The drag row
// is the one played as not scrollable, and the long-press row the one that changes the
// configuration. The palm row ends with an ordinary tap, which shows that touches count again once
// the palm has been lifted.
INSTANTIATE_TEST_SUITE_P(
    All, Examples,
    ::testing::Values(
        Example{"tap.txt", true, {"move -960,539", "leftDown -960,539", "leftUp -960,539"}, {"tap at -960,539"}},
        Example{"double-tap.txt",
                true,
                {"leftDown -960,539", "leftUp -960,539", "leftDown -960,539 clicks=2", "leftUp -960,539 clicks=2"},
                {"tap at -960,539", "tap at -958,540"}},
        Example{"triple-tap.txt",
                true,
                {"leftDown -960,539 clicks=2", "leftDown -960,539 clicks=3", "leftUp -960,539 clicks=3"},
                {"tap at -960,539", "tap at -960,539", "tap at -960,539"}},
        Example{"press.txt",
                true,
                {"leftDown -960,539", "leftUp -960,539"},
                {"hold: next movement drags/selects", "tap at -960,539 (pressed 500 ms)"}},
        Example{"drag.txt",
                false,
                {"move -1217,539", "leftDown -1217,539", "leftUp -842,539"},
                {"drag started at -1217,539", "drag ended at -842,539"}},
        Example{"long-press.txt",
                true,
                {"rightDown -960,539", "rightUp -960,539"},
                {"long press: right click at -960,539"},
                [](Config& c) { c.longPressRightClick = true; }},
        Example{"scroll-one-finger.txt",
                true,
                {"move -960,674", "scroll dx=0 dy=0 phase=ended momentum=none"},
                {"one-finger scroll started at -960,674", "scroll started (1 finger)", "scroll ended"}},
        Example{"scroll-flick.txt",
                true,
                {"scroll dx=0 dy=0 phase=ended momentum=none", "scroll dx=0 dy=0 phase=none momentum=end"},
                {"scroll started (2 fingers)", "scroll ended", "momentum started at 3402 pt/s"}},
        Example{"pinch.txt",
                true,
                {"gesture begin", "magnify 0.0000 phase=began", "magnify 0.0000 phase=ended", "gesture end"},
                {"pinch started", "pinch ended"}},
        Example{"rotate.txt",
                true,
                {"gesture begin", "rotate 0.00 phase=began", "rotate 0.00 phase=ended", "gesture end"},
                {"rotate started", "rotate ended"}},
        Example{"two-finger-tap.txt", true, {"rightDown -959,539", "rightUp -959,539"}, {"two-finger tap: right click"}},
        Example{"three-finger-swipe-left.txt",
                true,
                {"key next workspace (Ctrl+Alt+Right) down", "key next workspace (Ctrl+Alt+Right) up"},
                {"3-finger swipe left"}},
        Example{"four-finger-swipe-up.txt",
                true,
                {"key overview (Super) down", "key overview (Super) up"},
                {"4-finger swipe up"}},
        Example{"four-finger-spread.txt",
                true,
                {"key show desktop (Ctrl+Alt+D) down", "key show desktop (Ctrl+Alt+D) up"},
                {"4-finger spread: show desktop"}},
        Example{"four-finger-pinch.txt", true, {"open /System/Applications/Apps.app"}, {"4-finger pinch: Apps"}},
        Example{"edge-swipe-back.txt",
                true,
                {"key back (Alt+Left) down", "key back (Alt+Left) up"},
                {"edge swipe from the left edge", "edge swipe: back"}},
        Example{"edge-swipe-forward.txt",
                true,
                {"key forward (Alt+Right) down", "key forward (Alt+Right) up"},
                {"edge swipe from the right edge", "edge swipe: forward"}},
        Example{"palm.txt",
                true,
                {"leftDown -1217,539", "drag -1212,539", "leftDown -960,539", "leftUp -960,539"},
                {"hold: next movement drags/selects", "drag started at -1217,539",
                 "palm detected (6 contacts); ignoring until lifted", "tap at -960,539"}}),
    [](const auto& info) {
        // GoogleTest accepts letters, digits and underscores in these names, so "double-tap.txt"
        // becomes double_tap. The name ends at the first dot, so each file name needs one, and two
        // files must not differ in punctuation alone, because the names have to be unique.
        std::string name;
        for (const char* c = info.param.file; *c != '.'; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

TEST(Examples, EveryExampleIsInTheTable) {
    std::size_t files = 0;
    // Each comparison adds 1 or 0, so files with another extension in the folder do not count.
    for (const auto& entry : std::filesystem::directory_iterator(QUORVIA_EXAMPLES)) files += entry.path().extension() == ".txt";
    // This is the number of rows in the table above. The names are not compared, so a new example
    // needs both a row there and a higher number here.
    EXPECT_EQ(files, 18u);
}

}  // namespace
}  // namespace quorvia::testing
