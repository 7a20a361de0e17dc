// Counted hiding and showing of the pointer over the in-memory cursor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LogCapture.h"
#include "events/CursorHider.h"
#include "platform/sim/SimCursor.h"

namespace quorvia {
namespace {

// Runs CursorHider against an in-memory cursor that counts platform calls, so the tests can check
// that hides and shows balance. A hide and each later reassert add one counted hide, and a single
// show pays all of them back. The remaining tests cover the cap on that count and the cases where
// the hider stays inert: a dry run, no port, or a platform setup that fails.
TEST(CursorHider, ShowWithNothingHiddenMakesNoPlatformCall) {
    SimCursor cursor;
    CursorHider hider(&cursor);
    EXPECT_TRUE(hider.available());
    hider.show("");
    EXPECT_EQ(cursor.showCalls, 0);
    EXPECT_EQ(cursor.hideCalls, 0);
}

TEST(CursorHider, ShowUndoesTheHideAndEveryReassert) {
    SimCursor cursor;
    CursorHider hider(&cursor);
    hider.hide();
    // One hide plus three reasserts makes four counted hides, so the one show below has to make
    // four platform calls before the pointer is visible again.
    for (int i = 0; i < 3; ++i) hider.reassert();
    EXPECT_EQ(cursor.hideCalls, 4);
    EXPECT_EQ(hider.hideCalls(), 4);
    EXPECT_FALSE(cursor.visible());
    hider.show("real mouse");
    EXPECT_EQ(cursor.showCalls, 4);
    EXPECT_EQ(hider.hideCalls(), 0);
    EXPECT_FALSE(hider.hidden());
    EXPECT_TRUE(cursor.visible());
}

TEST(CursorHider, HideWhileHiddenAddsOneMoreCountedHide) {
    SimCursor cursor;
    CursorHider hider(&cursor);
    hider.hide();
    hider.hide();
    EXPECT_EQ(hider.hideCalls(), 2);
    hider.show();
    EXPECT_TRUE(cursor.visible());
}

TEST(CursorHider, ReassertDoesNothingUnlessHidden) {
    SimCursor cursor;
    CursorHider hider(&cursor);
    hider.reassert();
    hider.hide();
    hider.show();
    // After a show the count is back at zero, so a late reassert must not hide the pointer again.
    hider.reassert();
    EXPECT_EQ(cursor.hideCalls, 1);
    EXPECT_EQ(hider.hideCalls(), 0);
}

TEST(CursorHider, CountedHidesStopAtTheCap) {
    SimCursor cursor;
    CursorHider hider(&cursor);
    hider.hide();
    // The first hide already counts as one, so the loop runs past the cap and its last eleven
    // reasserts add nothing.
    for (int i = 0; i < CursorHider::maxHideCalls + 10; ++i) hider.reassert();
    EXPECT_EQ(hider.hideCalls(), 100000);
    EXPECT_EQ(cursor.hideCalls, 100000);
    hider.hide();  // still hidden, no further platform call
    EXPECT_TRUE(hider.hidden());
    EXPECT_EQ(cursor.hideCalls, 100000);
    hider.show();
    EXPECT_EQ(cursor.showCalls, 100000);
    EXPECT_TRUE(cursor.visible());
    EXPECT_EQ(hider.hideCalls(), 0);
}

TEST(CursorHider, DryRunNeverTouchesThePointer) {
    test::LogCapture log;
    SimCursor cursor;
    // The dry-run flag outranks a working port: even the setup call is skipped, and nothing is
    // logged.
    CursorHider hider(&cursor, true);
    hider.hide();
    hider.reassert();
    hider.show();
    EXPECT_FALSE(hider.available());
    EXPECT_FALSE(hider.hidden());
    EXPECT_EQ(cursor.setupCalls, 0);
    EXPECT_EQ(cursor.hideCalls + cursor.showCalls, 0);
    EXPECT_TRUE(log.lines.empty());

    CursorHider portless(nullptr);
    portless.hide();
    portless.show();
    EXPECT_FALSE(portless.available());
}

TEST(CursorHider, UnavailableHidingIsLoggedOnceAndLeavesTheHiderInert) {
    struct Row {
        Cursor::Setup setup;
        const char* line;
    };
    const std::vector<Row> rows = {
        {{Cursor::Setup::Result::symbolsNotFound, 0}, "cursor hiding unavailable: XFixes not found"},
        {{Cursor::Setup::Result::refused, -1000}, "cursor hiding unavailable: XFixes error -1000"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        test::LogCapture log;
        SimCursor cursor;
        cursor.setup = row.setup;
        CursorHider hider(&cursor);
        hider.hide();
        hider.reassert();
        hider.show();
        EXPECT_FALSE(hider.available());
        EXPECT_EQ(cursor.hideCalls + cursor.showCalls, 0);
        // Three calls on an unavailable hider still give exactly one line.
        EXPECT_EQ(log.lines, (std::vector<std::string>{row.line}));
    }
}

}  // namespace
}  // namespace quorvia
