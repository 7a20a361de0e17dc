// The probes on a real desktop against a GTK 3 application: its scrolled windows are scroll panes
// with scroll bars as their own children, its entries are "text", its windows "frame"s.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "platform/atspi/ProbeDesktop.h"

namespace quorvia {
namespace {

using testing::Subprocess;

// The system's interpreter: one earlier on PATH may lack the GObject bindings.
constexpr const char* python = "/usr/bin/python3";

class AtspiGtkProbesTest : public testing::ProbeDesktop {
protected:
    static bool gtkInstalled() {
        static const bool installed = [] {
            if (::access(python, X_OK) != 0) return false;
            Subprocess check({python, "-c", "import gi; gi.require_version('Gtk', '3.0')"});
            const int status = check.wait(30);
            return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }();
        return installed;
    }

    void SetUp() override {
        ProbeDesktop::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        QUORVIA_NEEDS(gtkInstalled(), "GTK 3 for Python (python3-gi, gir1.2-gtk-3.0)");
    }

    // Whether the program's window is the active one, which the focus search looks in.
    bool windowActive(pid_t pid) {
        for (const AccessibilityTree::Application& app : tree.applications()) {
            if (app.pid != pid) continue;
            for (const AccessibleElement& window : tree.children(app.root)) {
                if (tree.states(window).active) return true;
            }
        }
        return false;
    }

    // Starts the GTK fixture and reads where its widgets are.
    std::unique_ptr<Subprocess> startWidgets(const std::vector<std::string>& extra = {}) {
        std::vector<std::string> argv{python, QUORVIA_PROBE_WINDOW_GTK};
        argv.insert(argv.end(), extra.begin(), extra.end());
        return startProgram(argv);
    }
};

TEST_F(AtspiGtkProbesTest, ScrolledWindowsScrollAndTheirControlsDoNot) {
    const auto program = startWidgets();
    ASSERT_TRUE(settles([&] { return probes->isScrollable(centre("text")); }));
    EXPECT_EQ(probes->appUnder(centre("list")), program->pid());
    expectScrolling({
        {"text", true},
        {"list", true},
        {"textScrollBar", false},  // drawn over the text view, which the tree reports under it
        {"listScrollBar", false},
        {"slider", false},
        {"areaSlider", false},  // a slider inside the scrolled window is still a slider
        {"areaLabel", true},    // beside it, the scrolled window's content scrolls
        {"nearLabel", false},   // directly inside a slider: on the control
        {"farLabel", true},     // two levels inside a slider: the walk goes on up to the scroll pane
        {"plain", false},       // the walk stops at the window
    });
}

// A notebook's page tabs take their extents from their tab labels, so GTK's own hit test stops at
// the notebook: the text on its shown page must still be found under its scroll pane.
TEST_F(AtspiGtkProbesTest, TextOnANotebookPageScrolls) {
    const auto program = startWidgets();
    ASSERT_TRUE(settles([&] { return probes->isScrollable(centre("text")); }));
    expectScrolling({
        {"notebookText", true},
        {"untabbedText", true},  // tabs hidden, as an editor with one document has them
        {"notebookTab", false},
    });
}

TEST_F(AtspiGtkProbesTest, FocusedEntryGivesItsFrame) {
    const auto program = startWidgets({"--focus", "edit"});
    expectFocusedFrameOf("edit");
}

TEST_F(AtspiGtkProbesTest, FocusedButtonGivesNoFrame) {
    const auto program = startWidgets({"--focus", "button"});
    ASSERT_TRUE(settles([&] { return windowActive(program->pid()); }));
    EXPECT_FALSE(probes->focusedElementIsEditable());
    EXPECT_EQ(probes->focusedEditableFrame(), std::nullopt);
}

// GTK scrolls pow(page, 2/3) points a wheel click, the page being the scrolled window's visible
// size: the X11 output converts with what the probe learns here.
TEST_F(AtspiGtkProbesTest, TheWheelStepFollowsTheScrolledWindowUnderThePoint) {
    const auto program = startWidgets();
    probes->wheelStepBoundSeconds = 5;
    ASSERT_TRUE(settles([&] { return probes->wheelStepAt(centre("text")).vertical > 0; }));
    for (const std::string name : {"text", "list"}) {
        SCOPED_TRACE(name);
        const Rect view = widgets.at(name);
        const WheelStep step = probes->wheelStepAt(centre(name));
        EXPECT_NEAR(step.vertical, std::pow(view.height, 2.0 / 3.0), 1.0);
        EXPECT_NEAR(step.horizontal, std::pow(view.width, 2.0 / 3.0), 1.0);
    }
    EXPECT_EQ(probes->wheelStepAt(centre("plain")), WheelStep{}) << "no scrolled window there";
}

}  // namespace
}  // namespace quorvia
