#include "probes/DesktopProbes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/SimAccessibilityTree.h"
#include "platform/sim/SimWindowStack.h"

namespace quorvia {
namespace {

constexpr std::int32_t ownPid = 10;
constexpr std::int32_t widgetsPid = 100;  // shaped like a Qt Widgets application's tree
constexpr std::int32_t gtkPid = 200;      // shaped like a GTK application's tree
constexpr AccessibleStates active{.active = true, .showing = true};
constexpr AccessibleStates hidden{};
constexpr AccessibleStates editable{.editable = true, .showing = true};
constexpr AccessibleStates selectedTab{.showing = true, .selected = true};

struct Desktop {
    SimAccessibilityTree tree;
    SimWindowStack windows;
    DesktopProbes probes{tree, windows, ownPid, [this](Point p) {
                             ownAsked.push_back(p);
                             return true;
                         }};
    std::vector<Point> ownAsked;

    AccessibleElement window;    // the widgets application's top-level filler
    AccessibleElement lineEdit;  // both in the widgets window
    AccessibleElement button;
    AccessibleElement labelTab;  // the GTK notebook's two tabs and the page of the first
    AccessibleElement textTab;
    AccessibleElement labelPage;

    Desktop() {
        // Front to back: the GTK window on the right, the widgets window on the left, our own
        // window over the bottom strip.
        windows.windows = {{3, ownPid, {0, 700, 1000, 100}, std::nullopt},
                           {2, gtkPid, {600, 0, 400, 600}, 1.0},
                           {1, widgetsPid, {0, 0, 600, 600}, std::nullopt}};
        buildWidgets();
        buildGtk();
    }

    void buildWidgets() {
        const AccessibleElement app = tree.addApplication(widgetsPid);
        window = tree.add(app, "filler", Rect{0, 0, 600, 600}, active);
        // A list whose scroll bars the toolkit keeps out of the tree: its last row is out of sight.
        const AccessibleElement list = tree.add(window, "list", Rect{10, 10, 200, 200});
        tree.add(list, "list item", Rect{10, 10, 200, 20});
        tree.add(list, "list item", Rect{10, 30, 200, 20});
        tree.add(list, "list item", Rect{10, 1000, 200, 20}, hidden);
        const AccessibleElement shortList = tree.add(window, "list", Rect{220, 10, 60, 60});
        tree.add(shortList, "list item", Rect{220, 10, 60, 20});
        // A text area: its viewport, then each scroll bar in a filler of its own.
        const AccessibleElement text = tree.add(window, "text", Rect{10, 220, 200, 200});
        tree.add(text, "filler", Rect{10, 220, 185, 200});
        tree.add(tree.add(text, "filler", Rect{195, 220, 15, 200}), "scroll bar", Rect{195, 220, 15, 200});
        tree.add(tree.add(text, "filler", std::nullopt, hidden), "scroll bar", std::nullopt, hidden);
        tree.add(window, "slider", Rect{10, 430, 200, 20});
        // A scroll area whose content holds a slider, with a label three levels inside the slider.
        const AccessibleElement area = tree.add(window, "filler", Rect{300, 10, 200, 200});
        const AccessibleElement viewport = tree.add(area, "filler", Rect{300, 10, 185, 200});
        tree.add(tree.add(area, "filler", Rect{485, 10, 15, 200}), "scroll bar", Rect{485, 10, 15, 200});
        const AccessibleElement content = tree.add(viewport, "filler", Rect{300, 10, 185, 600});
        const AccessibleElement slider = tree.add(content, "slider", Rect{310, 20, 160, 120});
        const AccessibleElement outer = tree.add(slider, "filler", Rect{320, 30, 140, 100});
        tree.add(tree.add(outer, "filler", Rect{330, 40, 120, 80}), "label", Rect{340, 50, 60, 20});
        tree.add(window, "label", Rect{300, 300, 200, 50});
        lineEdit = tree.add(window, "text", Rect{300, 400, 200, 22}, editable);
        button = tree.add(window, "push button", Rect{300, 450, 200, 22});
        // A container whose own hit test answers nothing, around a text area.
        const AccessibleElement blind = tree.add(window, "filler", Rect{10, 460, 280, 130});
        tree.blindHitTest(blind);
        const AccessibleElement hidden = tree.add(blind, "text", Rect{10, 460, 280, 130});
        tree.add(tree.add(hidden, "filler", Rect{270, 460, 20, 130}), "scroll bar", Rect{270, 460, 20, 130});
    }

    void buildGtk() {
        const AccessibleElement app = tree.addApplication(gtkPid);
        const AccessibleElement frame = tree.add(app, "frame", Rect{600, 0, 400, 600}, active);
        const AccessibleElement pane = tree.add(frame, "scroll pane", Rect{610, 10, 300, 200});
        tree.add(tree.add(pane, "viewport", Rect{610, 10, 285, 200}), "label", Rect{620, 20, 100, 20});
        tree.add(pane, "scroll bar", Rect{895, 10, 15, 200});
        const AccessibleElement still = tree.add(frame, "scroll pane", Rect{610, 220, 300, 100});
        tree.add(still, "viewport", Rect{610, 220, 300, 100});
        tree.add(still, "scroll bar", std::nullopt, hidden);
        const AccessibleElement web = tree.add(frame, "document web", Rect{610, 330, 300, 200});
        tree.add(tree.add(web, "paragraph", Rect{620, 340, 280, 40}), "link", Rect{620, 340, 40, 20});
        tree.add(frame, "menu bar", Rect{610, 540, 300, 20});
        // Overlay scroll bars: the text view fills the pane, its bar is drawn over the right edge.
        const AccessibleElement overlaid = tree.add(frame, "scroll pane", Rect{920, 10, 70, 200});
        tree.add(overlaid, "text", Rect{920, 10, 70, 200});
        tree.add(overlaid, "scroll bar", Rect{-2147483648.0, -2147483648.0, 1, 1}, hidden);
        tree.add(overlaid, "scroll bar", Rect{984, 10, 6, 200});
        // A box holding a scroll pane and, beside it, a label.
        const AccessibleElement box = tree.add(frame, "filler", Rect{610, 565, 300, 30});
        const AccessibleElement boxed = tree.add(box, "scroll pane", Rect{610, 565, 100, 30});
        tree.add(boxed, "viewport", Rect{610, 565, 90, 30});
        tree.add(boxed, "scroll bar", Rect{700, 565, 10, 30});
        tree.add(box, "label", Rect{720, 565, 100, 30});
        // Notebooks: a page tab takes its extents from its tab label, so the notebook's own hit
        // test never meets the page below the tabs, and a tab answers with its page even at its
        // label. The page shown is a text view in a scroll pane; the other one a label.
        const auto textPage = [&](const AccessibleElement& tab, Rect at, AccessibleStates states) {
            tree.hitTestAnswersAnywhere(tab);
            const AccessibleElement pane = tree.add(tab, "scroll pane", at, states);
            tree.add(pane, "text", at, states);
            tree.add(pane, "scroll bar", Rect{at.x + at.width - 6, at.y, 6, at.height}, states);
            return pane;
        };
        const AccessibleElement notebook = tree.add(frame, "page tab list", Rect{920, 220, 70, 300});
        labelTab = tree.add(notebook, "page tab", Rect{920, 220, 30, 20});
        textTab = tree.add(notebook, "page tab", Rect{950, 220, 30, 20}, selectedTab);
        tree.hitTestAnswersAnywhere(labelTab);
        labelPage = tree.add(labelTab, "filler", Rect{920, 240, 70, 280}, hidden);
        tree.add(labelPage, "label", Rect{920, 240, 70, 280});
        textPage(textTab, Rect{920, 240, 70, 280}, SimAccessibilityTree::shown);
        // One page and no tabs shown: its tab is selected but not showing.
        const AccessibleElement untabbed = tree.add(frame, "page tab list", Rect{920, 530, 70, 65});
        textPage(tree.add(untabbed, "page tab", std::nullopt, {.selected = true}), Rect{920, 530, 70, 65},
                 SimAccessibilityTree::shown);
    }

    // Shows the label page of the notebook instead of its text page.
    void selectLabelPage() {
        tree.setStates(textTab, SimAccessibilityTree::shown);
        tree.setStates(tree.children(textTab).front(), hidden);
        tree.setStates(labelTab, selectedTab);
        tree.setStates(labelPage, SimAccessibilityTree::shown);
    }

    void focus(const AccessibleElement& e, AccessibleStates states) {
        states.focused = true;
        tree.setStates(e, states);
    }
};

TEST(DesktopProbesTest, ScrollableFollowsTheRolesFromTheFingerUpToTheWindow) {
    struct Row {
        const char* name;
        Point at;
        bool scrollable;
    };
    const Row rows[] = {
        {"list whose last row is out of sight", {50, 25}, true},
        {"list that shows all its rows", {250, 15}, false},
        {"text area with a showing scroll bar", {50, 300}, true},
        {"the text area's scroll bar", {200, 300}, false},
        {"slider", {50, 440}, false},
        {"label three levels inside a slider in a scroll area", {350, 55}, true},
        {"the slider itself inside the scroll area", {315, 25}, false},
        {"label on the window: the walk stops there", {350, 320}, false},
        {"empty window area", {550, 550}, false},
        {"label in a scroll pane with a scroll bar", {650, 25}, true},
        {"scroll pane whose scroll bar is hidden", {650, 250}, false},
        {"link in a web document", {630, 345}, true},
        {"menu bar", {650, 545}, false},
        {"text in a scroll pane beside its overlay scroll bar", {950, 100}, true},
        {"an overlay scroll bar, reported under its text", {986, 100}, false},
        {"label in a box beside a scroll pane: the pane's bar is not the box's", {750, 580}, false},
        {"text on a notebook's selected page", {950, 400}, true},
        {"the tab of the page shown", {965, 230}, false},
        {"text on a notebook that shows no tabs", {950, 560}, true},
        {"text in a container whose own hit test answers nothing", {50, 500}, true},
        {"nothing on the desktop there", {1500, 50}, false},
    };
    for (const Row& row : rows) {
        Desktop desktop;
        EXPECT_EQ(desktop.probes.isScrollable(row.at), row.scrollable) << row.name;
        EXPECT_TRUE(desktop.ownAsked.empty()) << row.name;
    }
}

// The probes remember the applications and their windows between touches: what opens after a
// probe must still be found by the next one.
TEST(DesktopProbesTest, ApplicationsAndWindowsOpenedAfterAProbeAreFound) {
    Desktop desktop;
    EXPECT_TRUE(desktop.probes.isScrollable({50, 25}));
    EXPECT_FALSE(desktop.probes.isScrollable({1200, 50}));

    // A dialog of the widgets application over its list, taking the active state from the window.
    desktop.tree.setStates(desktop.window, SimAccessibilityTree::shown);
    const AccessibleElement dialog =
        desktop.tree.add(AccessibleElement{"app100", "/root"}, "dialog", Rect{0, 0, 300, 300}, active);
    desktop.tree.add(dialog, "label", Rect{20, 20, 100, 20});
    EXPECT_FALSE(desktop.probes.isScrollable({50, 25}));

    // An application started since, with a scroll pane where there was nothing.
    const AccessibleElement app = desktop.tree.addApplication(300);
    const AccessibleElement frame = desktop.tree.add(app, "frame", Rect{1100, 0, 200, 200}, active);
    const AccessibleElement pane = desktop.tree.add(frame, "scroll pane", Rect{1100, 0, 200, 200});
    desktop.tree.add(pane, "viewport", Rect{1100, 0, 190, 200});
    desktop.tree.add(pane, "scroll bar", Rect{1290, 0, 10, 200});
    desktop.windows.windows.insert(desktop.windows.windows.begin(), {4, 300, {1100, 0, 200, 200}, 1.0});
    EXPECT_TRUE(desktop.probes.isScrollable({1200, 50}));
}

// The probes remember roles, parents and the rows and bars they read, to ask for the next reads
// early; the answers still come from the tree as it is now.
TEST(DesktopProbesTest, WhatEarlierProbesLearntNeverStandsForTheTreeAsItIsNow) {
    Desktop desktop;
    const auto deepest = [&](Point p) {
        AccessibleElement e = desktop.window;
        while (const std::optional<AccessibleElement> child = desktop.tree.childAt(e, p)) e = *child;
        return e;
    };
    const Point deepLabel{350, 55};
    const Point list{50, 25};
    const Point text{50, 300};
    for (const Point p : {deepLabel, list, text}) EXPECT_TRUE(desktop.probes.isScrollable(p));

    // The label now hangs straight from the window; every row of the list is in sight; the text
    // area's scroll bar is hidden.
    desktop.tree.setParent(deepest(deepLabel), desktop.window);
    const AccessibleElement listElement = *desktop.tree.parent(deepest(list));
    for (const AccessibleElement& row : desktop.tree.children(listElement)) {
        desktop.tree.setStates(row, SimAccessibilityTree::shown);
    }
    const AccessibleElement textElement = *desktop.tree.parent(deepest(text));
    for (const AccessibleElement& holder : desktop.tree.children(textElement)) {
        for (const AccessibleElement& bar : desktop.tree.children(holder)) desktop.tree.setStates(bar, hidden);
    }
    for (const Point p : {deepLabel, list, text}) EXPECT_FALSE(desktop.probes.isScrollable(p));
}

// The descent remembers which page of a notebook it went into, to ask below it early; another tab
// chosen since is followed all the same.
TEST(DesktopProbesTest, ANotebookIsFollowedToThePageItShowsNow) {
    Desktop desktop;
    const Point page{950, 400};
    EXPECT_TRUE(desktop.probes.isScrollable(page));
    desktop.selectLabelPage();
    EXPECT_FALSE(desktop.probes.isScrollable(page));
}

TEST(DesktopProbesTest, OwnWindowsAreAskedDirectlyNeverThroughTheTree) {
    Desktop desktop;
    const int readsBefore = desktop.tree.reads;
    EXPECT_TRUE(desktop.probes.isScrollable({100, 750}));
    EXPECT_EQ(desktop.ownAsked, (std::vector<Point>{Point{100, 750}}));
    EXPECT_EQ(desktop.tree.reads, readsBefore);
}

TEST(DesktopProbesTest, AppUnderLooksThroughInvisibleAndSeeThroughWindows) {
    struct Row {
        const char* name;
        std::vector<StackedWindow> stack;
        std::optional<std::int32_t> owner;
    };
    const Rect all{0, 0, 100, 100};
    const Rect elsewhere{200, 0, 100, 100};
    const Row rows[] = {
        {"front-most window wins", {{1, 7, all, 1.0}, {2, 8, all, 1.0}}, 7},
        {"a window elsewhere does not count", {{1, 7, elsewhere, 1.0}, {2, 8, all, 1.0}}, 8},
        {"alpha 0.01 is looked through", {{1, 7, all, 0.01}, {2, 8, all, 1.0}}, 8},
        {"alpha 0.02 is not", {{1, 7, all, 0.02}, {2, 8, all, 1.0}}, 7},
        {"a window without alpha is opaque", {{1, 7, all, std::nullopt}, {2, 8, all, 1.0}}, 7},
        {"a window without owner is skipped", {{1, std::nullopt, all, 1.0}, {2, 8, all, 1.0}}, 8},
        {"the see-through overlay is looked through", {{42, 7, all, 1.0}, {2, 8, all, 1.0}}, 8},
        {"no window at all", {}, std::nullopt},
    };
    for (const Row& row : rows) {
        Desktop desktop;
        desktop.windows.windows = row.stack;
        desktop.probes.seeThroughWindowNumbers.insert(42);
        EXPECT_EQ(desktop.probes.appUnder({50, 50}), row.owner) << row.name;
    }
}

TEST(DesktopProbesTest, AnOverlayOverAListIsLookedThroughOnceRegistered) {
    Desktop desktop;
    desktop.windows.windows.insert(desktop.windows.windows.begin(), {99, 555, {0, 0, 1000, 600}, 1.0});
    EXPECT_FALSE(desktop.probes.isScrollable({50, 25}));  // the overlay's owner is not on the bus
    desktop.probes.seeThroughWindowNumbers.insert(99);
    EXPECT_TRUE(desktop.probes.isScrollable({50, 25}));
}

// Trees that would keep the walk going for ever, and applications that answer slowly or never:
// each ends with "not scrollable" within the probe's time bound (plus the one request under way).
// The window is made an ordinary filler so that nothing stops the walk early.
TEST(DesktopProbesTest, BadTreesEndWithinTheBounds) {
    struct Row {
        const char* name;
        void (*spoil)(Desktop&);
    };
    const Row rows[] = {
        {"parent cycle",
         [](Desktop& d) { d.tree.setParent(d.window, *d.tree.childAt(d.window, {350, 320})); }},
        {"deeper than the limits",
         [](Desktop& d) {
             AccessibleElement e = d.window;
             for (int i = 0; i < 300; ++i) e = d.tree.add(e, "filler", Rect{540, 540, 60, 60});
         }},
        {"slow application", [](Desktop& d) { d.tree.secondsPerRead = 0.004; }},
        {"notebooks inside notebooks deeper than the limits",
         [](Desktop& d) {
             AccessibleElement e = d.window;
             for (int i = 0; i < 300; ++i) {
                 const AccessibleElement notebook = d.tree.add(e, "page tab list", Rect{540, 540, 60, 60});
                 for (int tab = 0; tab < 10; ++tab) d.tree.add(notebook, "page tab", Rect{0, 0, 1, 1});
                 e = d.tree.add(notebook, "page tab", std::nullopt, {.selected = true});
             }
         }},
        {"container that answers nothing, with thousands of children elsewhere",
         [](Desktop& d) {
             const AccessibleElement blind = d.tree.add(d.window, "filler", Rect{540, 540, 60, 60});
             d.tree.blindHitTest(blind);
             for (int i = 0; i < 5000; ++i) d.tree.add(blind, "label", Rect{0, 0, 1, 1});
         }},
        {"application that never answers", [](Desktop& d) { d.tree.silent.insert("app100"); }},
    };
    for (const Row& row : rows) {
        Desktop desktop;
        desktop.tree.setStates(desktop.window, SimAccessibilityTree::shown);
        row.spoil(desktop);
        const double start = desktop.tree.clock;
        EXPECT_FALSE(desktop.probes.isScrollable({550, 550})) << row.name;
        EXPECT_LE(desktop.tree.clock - start, DesktopProbes::scrollProbeSeconds + 0.05 + 1e-9) << row.name;
    }
}

TEST(DesktopProbesTest, FocusedTextInputGivesItsFrame) {
    struct Row {
        const char* name;
        void (*arrange)(Desktop&);
        bool editable;
        std::optional<Rect> frame;
    };
    const Rect edit{300, 400, 200, 22};
    const Row rows[] = {
        {"nothing focused", [](Desktop&) {}, false, std::nullopt},
        {"focused line edit", [](Desktop& d) { d.focus(d.lineEdit, editable); }, true, edit},
        {"focused button", [](Desktop& d) { d.focus(d.button, SimAccessibilityTree::shown); }, false, std::nullopt},
        {"focused button inside an editable region",
         [](Desktop& d) {
             const AccessibleElement region = d.tree.add(d.window, "section", Rect{10, 10, 80, 80}, editable);
             d.focus(d.tree.add(region, "push button", Rect{20, 20, 10, 10}), SimAccessibilityTree::shown);
         },
         true, Rect{10, 10, 80, 80}},
        {"combo box with an editable child",
         [](Desktop& d) {
             const AccessibleElement combo = d.tree.add(d.window, "combo box", Rect{10, 500, 100, 20});
             d.tree.add(combo, "text", Rect{10, 500, 80, 20}, editable);
             d.focus(combo, SimAccessibilityTree::shown);
         },
         true, Rect{10, 500, 100, 20}},
        {"text field of zero width",
         [](Desktop& d) { d.focus(d.tree.add(d.window, "entry", Rect{10, 10, 0, 20}), editable); }, true,
         Probes::infiniteRect},
        {"text field with absurd extents",
         [](Desktop& d) { d.focus(d.tree.add(d.window, "entry", Rect{-5e9, 10, 1e12, 20}), editable); }, true,
         Probes::infiniteRect},
        {"text field without extents",
         [](Desktop& d) { d.focus(d.tree.add(d.window, "password text", std::nullopt), editable); }, true,
         Probes::infiniteRect},
        {"focus in a window that is not active",
         [](Desktop& d) {
             d.tree.setStates(d.window, SimAccessibilityTree::shown);
             d.focus(d.lineEdit, editable);
         },
         false, std::nullopt},
    };
    for (const Row& row : rows) {
        Desktop desktop;
        row.arrange(desktop);
        EXPECT_EQ(desktop.probes.focusedElementIsEditable(), row.editable) << row.name;
        EXPECT_EQ(desktop.probes.focusedEditableFrame(), row.frame) << row.name;
    }
}

// A long list before the focused line edit: read element by element the search runs out of its
// bound; an application that searches its own tree answers in one request.
TEST(DesktopProbesTest, FocusPastALongListIsFoundWhereTheApplicationSearchesItself) {
    struct Row {
        const char* name;
        bool searchable;
        std::optional<Rect> frame;
    };
    const Row rows[] = {
        {"read element by element", false, std::nullopt},
        {"searched by the application", true, Rect{300, 400, 200, 22}},
    };
    for (const Row& row : rows) {
        Desktop desktop;
        const AccessibleElement left = desktop.tree.add(desktop.window, "filler", Rect{10, 10, 200, 500});
        const AccessibleElement table = desktop.tree.add(left, "table", Rect{10, 10, 200, 200});
        for (int i = 0; i < 1000; ++i) desktop.tree.add(table, "table cell", Rect{10, 10.0 + i * 20, 200, 20});
        const AccessibleElement right = desktop.tree.add(desktop.window, "filler", Rect{300, 10, 200, 500});
        desktop.focus(desktop.tree.add(right, "text", Rect{300, 400, 200, 22}), editable);
        if (row.searchable) desktop.tree.searchable.insert(desktop.window.owner);
        const double start = desktop.tree.clock;
        EXPECT_EQ(desktop.probes.focusedEditableFrame(), row.frame) << row.name;
        EXPECT_LE(desktop.tree.clock - start, DesktopProbes::focusProbeSeconds + 0.05 + 0.01) << row.name;
    }
}

TEST(DesktopProbesTest, FocusSearchInAnApplicationThatNeverAnswersEndsWithinItsBound) {
    Desktop desktop;
    desktop.focus(desktop.lineEdit, editable);
    desktop.tree.silent.insert("app100");
    const double start = desktop.tree.clock;
    EXPECT_EQ(desktop.probes.focusedEditableFrame(), std::nullopt);
    EXPECT_LE(desktop.tree.clock - start, DesktopProbes::focusProbeSeconds + 0.05 + 0.01);
}

TEST(DesktopProbesTest, WebAccessibilityIsAskedOncePerApplication) {
    Desktop desktop;
    desktop.probes.enableWebAccessibility(0);
    desktop.probes.enableWebAccessibility(-3);
    desktop.probes.enableWebAccessibility(gtkPid);
    desktop.probes.enableWebAccessibility(gtkPid);
    desktop.probes.enableWebAccessibility(widgetsPid);
    EXPECT_EQ(desktop.tree.exposed, (std::vector<std::int32_t>{gtkPid, widgetsPid}));
}

TEST(DesktopProbesTest, TheProbeThatKnowsNothingAnswersNothing) {
    Probes& none = Probes::none();
    EXPECT_FALSE(none.isScrollable({1, 1}));
    EXPECT_EQ(none.appUnder({1, 1}), std::nullopt);
    EXPECT_FALSE(none.focusedElementIsEditable());
    EXPECT_EQ(none.focusedEditableFrame(), std::nullopt);
}

}  // namespace
}  // namespace quorvia
