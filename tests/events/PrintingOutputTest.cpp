// The dry-run lines: what the poster's decisions look like when they are printed, not posted.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "events/DesktopShortcuts.h"
#include "events/EventPoster.h"
#include "events/OwnEvent.h"
#include "events/PrintingLauncher.h"
#include "events/PrintingOutput.h"
#include "platform/sim/SimDoubleClickInterval.h"
#include "platform/sim/VirtualScheduler.h"

namespace quorvia {
namespace {

using Phase = EventPoster::ScrollPhase;
using Momentum = EventPoster::MomentumPhase;
using Gesture = EventPoster::GesturePhase;

// Splits on newlines with getline, so a trailing newline adds no empty entry and empty text gives
// an empty vector. A blank line in the middle would come back as an empty string and fail a
// comparison.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

// Member order matters: members are built in declaration order, and the poster is built from the
// others, so it comes last and is destroyed first. The output and the launcher write to the same
// stream, which keeps event lines and open lines in the order they were caused.
struct DryRunPoster {
    VirtualScheduler scheduler;
    std::ostringstream printed;
    PrintingOutput output{printed};
    OwnEvents records;
    PrintingLauncher launcher{printed};
    SimDoubleClickInterval interval;
    EventPoster poster{scheduler, output, records, DesktopShortcuts::forDesktop(""), &launcher, interval};
};

// One action on a fresh poster and the complete list of lines it must print, in order.
struct DryRunRow {
    const char* name;
    std::function<void(EventPoster&)> act;
    std::vector<std::string> expected;
};

TEST(EventPosterDryRun, PrintsOneLinePerEventExactly) {
    // The gesture rows pin the number formats: magnify prints four decimals, so -0.01236 becomes
    // -0.0124, and rotate prints two, so 1.234 becomes 1.23. A began phase puts "gesture begin"
    // before the value's line; ended and cancelled put "gesture end" after it.
    const std::vector<DryRunRow> rows = {
        {"click truncates the point",
         [](EventPoster& p) {
             p.click({100.7, 200.2});
         },
         {"EVENT move 100,200", "EVENT leftDown 100,200", "EVENT leftUp 100,200"}},
        {"negative coordinates truncate toward zero",
         [](EventPoster& p) {
             // Rounding down would give -1,-4 here. Dropping the fraction gives 0,-3, and the zero
             // must print without a minus sign.
             p.move({-0.5, -3.9});
         },
         {"EVENT move 0,-3"}},
        {"drag and release",
         [](EventPoster& p) {
             // No press comes first: the poster prints the drag and the release as asked, with no
             // clicks suffix.
             p.drag({1, 2});
             p.leftUp({3, 4});
         },
         {"EVENT drag 1,2", "EVENT leftUp 3,4"}},
        {"right click",
         [](EventPoster& p) {
             p.rightClick({10.9, 20});
         },
         {"EVENT move 10,20", "EVENT rightDown 10,20", "EVENT rightUp 10,20"}},
        {"double click carries the count on press and release",
         [](EventPoster& p) {
             // No time passes between the two clicks, so the first release is still waiting when
             // the second click arrives and must be printed before it. The second click moves to
             // 52,50, then back to 50,50, because a press that counts as a double click lands on
             // the first press's point.
             p.click({50, 50});
             p.click({52, 50});
         },
         {"EVENT move 50,50", "EVENT leftDown 50,50", "EVENT leftUp 50,50", "EVENT move 52,50", "EVENT move 50,50",
          "EVENT leftDown 50,50 clicks=2", "EVENT leftUp 50,50 clicks=2"}},
        {"drag after a double press",
         [](EventPoster& p) {
             // The press after the click counts as the second one, and the drag keeps that count.
             // Unlike the press, the drag is not pulled back to the first point: it prints 9,5.
             p.click({5, 5});
             p.leftDown({5, 5});
             p.drag({9, 5});
         },
         {"EVENT move 5,5", "EVENT leftDown 5,5", "EVENT leftUp 5,5", "EVENT leftDown 5,5 clicks=2",
          "EVENT drag 9,5 clicks=2"}},
        {"scroll",
         [](EventPoster& p) { p.scroll(0, -12, Phase::changed, Momentum::none, {}); },
         {"EVENT scroll dx=0 dy=-12 phase=changed momentum=none"}},
        {"momentum scroll",
         [](EventPoster& p) { p.scroll(-7, 3, Phase::none, Momentum::continue_, {}); },
         {"EVENT scroll dx=-7 dy=3 phase=none momentum=continue"}},
        {"scroll phases by name",
         [](EventPoster& p) {
             // Steps of zero distance are still printed, since their phases carry the meaning.
             p.scroll(0, 0, Phase::began, Momentum::begin, {});
             p.scroll(0, 0, Phase::cancelled, Momentum::end, {});
         },
         {"EVENT scroll dx=0 dy=0 phase=began momentum=begin",
          "EVENT scroll dx=0 dy=0 phase=cancelled momentum=end"}},
        {"magnify began opens the gesture",
         [](EventPoster& p) { p.magnify(0.05, Gesture::began, {}); },
         {"EVENT gesture begin", "EVENT magnify 0.0500 phase=began"}},
        {"magnify changed",
         [](EventPoster& p) { p.magnify(-0.01236, Gesture::changed, {}); },
         {"EVENT magnify -0.0124 phase=changed"}},
        {"magnify ended closes the gesture",
         [](EventPoster& p) { p.magnify(0, Gesture::ended, {}); },
         {"EVENT magnify 0.0000 phase=ended", "EVENT gesture end"}},
        {"rotate cancelled closes the gesture",
         [](EventPoster& p) { p.rotate(1.234, Gesture::cancelled, {}); },
         {"EVENT rotate 1.23 phase=cancelled", "EVENT gesture end"}},
        {"rotate began",
         [](EventPoster& p) { p.rotate(-15, Gesture::began, {}); },
         {"EVENT gesture begin", "EVENT rotate -15.00 phase=began"}},
        {"key with a two-key chord",
         [](EventPoster& p) { p.press(Shortcut::Action::appExpose); },
         {"EVENT key application windows (Super) down", "EVENT key application windows (Super) up"}},
        {"key back",
         [](EventPoster& p) { p.press(Shortcut::Action::back); },
         {"EVENT key back (Alt+Left) down", "EVENT key back (Alt+Left) up"}},
        {"keyboard keys by name, others by number",
         [](EventPoster& p) {
             // A key code without a name falls back to lower-case hexadecimal. Each tap prints
             // both a down and an up line.
             p.tapKey(keysym::backSpace);
             p.tapKey(0xff1b);
         },
         {"EVENT key BackSpace down", "EVENT key BackSpace up", "EVENT key 0xff1b down", "EVENT key 0xff1b up"}},
        {"typed text is quoted so that a space shows",
         [](EventPoster& p) {
             // The closing quote makes the trailing space visible, and the non-ASCII letter is
             // printed as it is, not escaped.
             p.type("\u00C4 ");
             p.type("");
         },
         {"EVENT text \"\u00C4 \""}},
        {"open application",
         [](EventPoster& p) { p.openApp("/System/Applications/Apps.app"); },
         {"EVENT open /System/Applications/Apps.app"}},
    };
    for (const DryRunRow& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh poster for each row, because the click count and a waiting release carry over
        // from one call to the next. A shared one could turn a row's first click into a double
        // click.
        DryRunPoster f;
        row.act(f.poster);
        // Without this step the first row would stop at its leftDown line.
        f.scheduler.advance(EventPoster::clickPauseSeconds);  // a click's release
        // Comparing whole lists catches extra and reordered lines as well as missing ones.
        EXPECT_EQ(lines(f.printed.str()), row.expected);
    }
}

// The recorded point keeps its fractions, 7.5,8.5, although printed points are truncated.
TEST(EventPosterDryRun, StillRecordsWhereAndWhenPointerAndScrollEventsWent) {
    DryRunPoster f;
    f.scheduler.advance(2);
    f.poster.move({7.5, 8.5});
    EXPECT_EQ(f.records.lastPostedPoint(), (Point{7.5, 8.5}));
    EXPECT_EQ(f.records.lastPostedTime(), f.scheduler.now());

    // Moving the clock again tells the scroll's time from the one the move left behind.
    f.scheduler.advance(1);
    // The scroll line does not print its point, so the records are the only place where 300,400
    // can be checked.
    f.poster.scroll(0, 5, Phase::began, Momentum::none, {300, 400});
    EXPECT_EQ(f.records.lastPostedPoint(), (Point{300, 400}));
    EXPECT_EQ(f.records.lastPostedTime(), f.scheduler.now());
}

TEST(EventPosterDryRun, WorksWithoutAnyOtherPortAndNeverReadsThePointer) {
    VirtualScheduler scheduler;
    std::ostringstream printed;
    PrintingOutput output(printed);
    OwnEvents records;
    // The launcher and the double-click interval are left to their defaults.
    EventPoster poster(scheduler, output, records, DesktopShortcuts::forDesktop(""));
    poster.click({3, 4});
    // The clock never advances in this test, so the click's release is printed because this scroll
    // flushes it first.
    poster.scroll(1, 1, Phase::changed, Momentum::none, {1, 2});
    poster.magnify(0.5, Gesture::began, {1, 2});
    EXPECT_EQ(lines(printed.str()),
              (std::vector<std::string>{"EVENT move 3,4", "EVENT leftDown 3,4", "EVENT leftUp 3,4",
                                        "EVENT scroll dx=1 dy=1 phase=changed momentum=none", "EVENT gesture begin",
                                        "EVENT magnify 0.5000 phase=began"}));
}

// A decimal-comma locale: an installed one, or one compiled into a private folder from the
// locale sources (Debian's "locales" package) when none is installed.
const char* useCommaLocale() {
    static const char* const names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8"};
    // A failed setlocale returns null and leaves the locale unchanged, so the names can be tried
    // in turn. The first that succeeds stays in force, and the caller has to restore the old one.
    for (const char* name : names) {
        if (std::setlocale(LC_NUMERIC, name) != nullptr) return name;
    }
    const std::string folder = (std::filesystem::temp_directory_path() / "quorvia-test-locales").string();
    std::filesystem::create_directories(folder);
    const std::string command = "localedef -i de_DE -f UTF-8 " + folder + "/de_DE.UTF-8 >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return nullptr;
    ::setenv("LOCPATH", folder.c_str(), 1);
    // The lookup searches LOCPATH, so the variable has to be set before this call.
    return std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr ? "de_DE.UTF-8" : nullptr;
}

// A desktop toolkit switches the process to the user's locale; the lines must not follow it.
TEST(EventPosterDryRun, GestureValuesUseADecimalPointWhateverTheLocale) {
    // Copied into a string because a later setlocale call may overwrite the buffer it returned. A
    // null name only queries the locale.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    const char* chosen = useCommaLocale();
    // Nothing needs restoring on this path, as every attempt to switch has failed.
    if (chosen == nullptr) GTEST_SKIP() << "no locale with a decimal comma is available";
    SCOPED_TRACE(chosen);
    char probe[8];
    // Without this probe the test could pass under a locale that writes a point anyway. "1,5" and
    // its terminator take four of the eight bytes.
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    EXPECT_STREQ(probe, "1,5") << "the locale must really write a decimal comma";
    DryRunPoster f;
    f.poster.magnify(0.05, Gesture::changed, {});
    f.poster.rotate(-1.5, Gesture::changed, {});
    const std::vector<std::string> printed = lines(f.printed.str());
    // Restored before the comparison, so the locale does not leak into later tests even when the
    // lines differ.
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_EQ(printed,
              (std::vector<std::string>{"EVENT magnify 0.0500 phase=changed", "EVENT rotate -1.50 phase=changed"}));
}

}  // namespace
}  // namespace quorvia
