/*
 * Checks how far one wheel notch scrolls, first as a pure calculation from a toolkit name and a
 * view rectangle, then through the desktop probe that has to find both. The probe tests build a
 * simulated desktop in which a point selects a window, the window's process selects an
 * accessibility tree, and the tree yields the toolkit name and, for GTK, the scroll pane whose
 * size sets the step. The simulated tree counts its reads and keeps its own clock, so the tests
 * can also bound the cost of a probe.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/SimAccessibilityTree.h"
#include "platform/sim/SimWindowStack.h"
#include "probes/DesktopProbes.h"
#include "probes/ToolkitWheelStep.h"

namespace quorvia {
namespace {

TEST(ToolkitWheelStepTest, GtkStepsGrowWithTheViewOthersKeepTheDefault) {
    struct Row {
        const char* name;
        const char* toolkit;
        std::optional<Rect> view;
        // Horizontal first, then vertical; the rows use 0 for an axis that keeps the default.
        WheelStep expected;
    };
    // GTK's step is the view's length to the power 2/3, taken separately for each axis: 1000 gives
    // 10 squared, 100, and 125 gives 5 squared, 25.
    const double step500 = std::pow(500.0, 2.0 / 3.0);  // 63.0
    const std::vector<Row> rows{
        {"GTK 3 in a 500-point view", "gtk", Rect{0, 0, 1000, 500}, {std::pow(1000.0, 2.0 / 3.0), step500}},
        {"GTK 4 names itself in capitals", "GTK", Rect{0, 0, 500, 500}, {step500, step500}},
        {"a 1000 by 125 view: 100 sideways, 25 down", "gtk", Rect{5, 5, 1000, 125}, {100, 25}},
        {"GTK without a view known", "gtk", std::nullopt, {}},
        {"a view with no height keeps the default on that axis", "gtk", Rect{0, 0, 1000, 0}, {100, 0}},
        {"an absurd view is no view", "gtk", Rect{0, 0, 1e9, NAN}, {}},
        {"Qt: between three lines and three scroll-bar steps down", "Qt", Rect{0, 0, 500, 500}, {0, 55}},
        {"a toolkit that does not say", "", Rect{0, 0, 500, 500}, {}},
        {"a name that only starts like GTK", "gtkmm-ish", Rect{0, 0, 500, 500}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const WheelStep step = toolkitWheelStep(row.toolkit, row.view);
        EXPECT_NEAR(step.horizontal, row.expected.horizontal, 1e-6);
        EXPECT_NEAR(step.vertical, row.expected.vertical, 1e-6);
    }
}

constexpr std::int32_t ownPid = 10;
constexpr std::int32_t gtkPid = 200;
constexpr std::int32_t qtPid = 300;
constexpr std::int32_t silentPid = 400;
constexpr AccessibleStates active{.active = true, .showing = true};

// A GTK editor with a notebook of tall text views and a short list, a Qt window beside it, an application
// that never answers below, and our own window.
struct WheelDesktop {
    SimAccessibilityTree tree;
    SimWindowStack windows;
    // Declared after the tree and the windows because members are constructed in declaration
    // order. The probes see later changes to the tree, which the last test relies on.
    DesktopProbes probes{tree, windows, ownPid};

    WheelDesktop() {
        // The four windows do not overlap, so each probed point falls in at most one of them and
        // their order does not affect the result.
        windows.windows = {{4, ownPid, {0, 900, 100, 100}, std::nullopt},
                           {1, gtkPid, {0, 0, 600, 800}, std::nullopt},
                           {2, qtPid, {600, 0, 400, 800}, std::nullopt},
                           {3, silentPid, {0, 800, 1000, 100}, std::nullopt}};
        const AccessibleElement gtk = tree.addApplication(gtkPid);
        tree.toolkits[gtk.owner] = "gtk";
        const AccessibleElement frame = tree.add(gtk, "frame", Rect{0, 0, 600, 800}, active);
        const AccessibleElement filler = tree.add(frame, "filler", Rect{0, 0, 600, 800});
        tree.add(filler, "tool bar", Rect{0, 0, 600, 40});
        // A notebook of two documents, the second on show. As in GTK, a tab has its label's
        // extents, so the hit test ends at the list.
        const AccessibleElement tabs = tree.add(filler, "page tab list", Rect{0, 40, 600, 729});
        const AccessibleElement hiddenPage = tree.add(tabs, "page tab", Rect{0, 40, 80, 20});
        tree.add(tree.add(hiddenPage, "scroll pane", Rect{0, 60, 600, 709}, {}), "text", Rect{0, 60, 600, 709}, {});
        // The point (300, 400) lies outside both tabs' extents, so the pane is reached only by
        // going on into the selected tab.
        const AccessibleElement page =
            tree.add(tabs, "page tab", Rect{80, 40, 80, 20}, {.showing = true, .selected = true});
        tree.add(tree.add(page, "scroll pane", Rect{0, 60, 600, 709}), "text", Rect{0, 60, 600, 709});
        // As wide as the notebook's pane but only 27 high, so the vertical step, 3 squared or 9
        // against about 79.5, tells which pane was measured.
        const AccessibleElement list = tree.add(filler, "scroll pane", Rect{0, 769, 600, 27});
        tree.add(list, "list", Rect{0, 769, 600, 27});

        const AccessibleElement qt = tree.addApplication(qtPid);
        tree.toolkits[qt.owner] = "Qt";
        const AccessibleElement window = tree.add(qt, "filler", Rect{600, 0, 400, 800}, active);
        tree.add(window, "text", Rect{600, 0, 400, 800});

        const AccessibleElement silent = tree.addApplication(silentPid);
        // Named GTK so that the default expected for this window comes from its silence, not from
        // an unknown toolkit.
        tree.toolkits[silent.owner] = "gtk";
        tree.add(silent, "frame", Rect{0, 800, 1000, 100}, active);
        tree.silent.insert(silent.owner);
    }
};

TEST(WheelStepProbeTest, LearnsTheStepOfTheViewUnderThePoint) {
    struct Row {
        const char* name;
        Point at;
        WheelStep expected;
    };
    const double step600 = std::pow(600.0, 2.0 / 3.0);
    const double step709 = std::pow(709.0, 2.0 / 3.0);
    const std::vector<Row> rows{
        {"the GTK text view on show: a 600 by 709 pane", {300, 400}, {step600, step709}},
        {"the GTK list in its own short pane", {300, 780}, {step600, 9}},
        {"a GTK tool bar lies in no pane", {300, 20}, {}},
        {"the Qt window: Qt's own step down", {800, 400}, {0, 55}},
        {"an application that never answers", {500, 850}, {}},
        {"our own window", {50, 950}, {}},
        {"no window at all", {2000, 2000}, {}},
    };
    // One desktop serves all the rows, so whatever the probes remember from one point is still
    // there for the next.
    WheelDesktop desktop;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The simulated clock keeps running from row to row, so each row measures from its own
        // start. The bound adds one silent request, which may begin just before the time is up.
        const double start = desktop.tree.now();
        const WheelStep step = desktop.probes.wheelStepAt(row.at);
        EXPECT_NEAR(step.horizontal, row.expected.horizontal, 1e-6);
        EXPECT_NEAR(step.vertical, row.expected.vertical, 1e-6);
        EXPECT_LE(desktop.tree.now() - start, DesktopProbes::wheelStepProbeSeconds + desktop.tree.silentSeconds)
            << "within the probe's bound, however slow the application";
    }
}

TEST(WheelStepProbeTest, AsksEachApplicationsToolkitOnceAndLittleElseOfAQtApplication) {
    WheelDesktop desktop;
    desktop.probes.wheelStepAt({800, 400});
    // Taken after the first probe, so it includes the toolkit request; the second probe must add
    // no read at all.
    const int first = desktop.tree.reads;
    desktop.probes.wheelStepAt({800, 400});
    EXPECT_EQ(desktop.tree.reads, first) << "the toolkit is remembered and a Qt view needs no other read";
}

TEST(WheelStepProbeTest, AnApplicationThatNamesNoToolkitKeepsTheDefaultAndIsAskedAgain) {
    WheelDesktop desktop;
    desktop.tree.toolkits.clear();
    EXPECT_EQ(desktop.probes.wheelStepAt({300, 400}), WheelStep{});
    // The key has to match the owner the tree gave the application. Had the missing name been
    // remembered, the second probe would still return the default instead of about 79.5.
    desktop.tree.toolkits["app" + std::to_string(gtkPid)] = "gtk";
    EXPECT_NEAR(desktop.probes.wheelStepAt({300, 400}).vertical, std::pow(709.0, 2.0 / 3.0), 1e-6);
}

}  // namespace
}  // namespace quorvia
