// How far real applications' content moves for a two-finger swipe posted through a Wayland
// output: GNOME's remote desktop into a headless mutter ("gnome") or the wlroots virtual pointer
// into a headless sway ("sway"), each started here, with a private session bus and its
// accessibility bus. The swipe goes through the gesture engine as in the X11 benchmark, but with
// no probes, as the driver runs on Wayland: every scroll uses the default wheel step.
//
// A Wayland client sees neither the windows' positions nor their pixels, so each application
// fills the screen (sway tiles it so; on mutter it opens fullscreen), and the content's movement
// is read from its vertical scroll bar's Value over AT-SPI: pixels for GTK's text view, lines for
// Qt's plain text editor (times the line height it prints).
//
//   quorvia_wayland_scroll_distance gnome|sway [APPLICATION...]      (bench/run-all runs both)
//
// The applications default to mousepad (GTK 3) and "qt", our Qt window (a QPlainTextEdit).
// Prints, per application, the ratio of content moved to finger travel and that ratio over the
// scroll speed. Exits 1 when one lies outside 1 +- 0.25 of the scroll speed, 2 when the desktop
// or an application could not be set up.
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AccessibleSession.h"
#include "ScrollSwipe.h"
#include "platform/linux/MutterDesktop.h"
#include "platform/linux/MutterEventOutput.h"
#include "platform/linux/Subprocess.h"
#include "platform/wayland/SwayDesktop.h"
#include "platform/wayland/WlrootsEventOutput.h"

namespace {

using namespace quorvia;
using bench::pause;
using testing::Subprocess;

constexpr Rect screenPoints{0, 0, bench::screenWidth, bench::screenHeight};

struct Desktop {
    std::string name;  // as printed
    std::string shortcuts;
    std::unique_ptr<testing::MutterDesktop> mutter;
    std::unique_ptr<testing::SwayDesktop> sway;
    std::string waylandDisplay;  // a path, so that it holds in any runtime folder
    std::unique_ptr<WheelOutput> output;
};

// Starts the desktop `kind` names and our output to it; the reason it could not otherwise.
std::optional<std::string> open(const std::string& kind, Desktop& desktop) {
    if (kind == "gnome") {
        desktop.name = "GNOME (mutter)";
        desktop.shortcuts = "GNOME";
        if (const std::string missing = testing::MutterDesktop::missing(); !missing.empty()) return "needs " + missing;
        desktop.mutter = std::make_unique<testing::MutterDesktop>();
        if (!desktop.mutter->start()) return "mutter did not start: " + desktop.mutter->log();
        desktop.waylandDisplay = desktop.mutter->runtimeDir() + "/" + testing::MutterDesktop::waylandDisplay;
        desktop.output = MutterEventOutput::create(desktop.mutter->address(), {{"Meta-0", screenPoints}});
        if (!desktop.output) return "mutter's remote desktop did not start";
    } else if (kind == "sway") {
        desktop.name = "sway";
        desktop.shortcuts = "sway";
        if (!testing::SwayDesktop::installed()) return std::string("needs ") + testing::SwayDesktop::program;
        desktop.sway = std::make_unique<testing::SwayDesktop>();
        if (desktop.sway->socket().empty()) return "sway did not start: " + desktop.sway->log();
        desktop.waylandDisplay = desktop.sway->socket();
        desktop.output = WlrootsEventOutput::connect(screenPoints, desktop.waylandDisplay);
        if (!desktop.output) return "sway offers no virtual pointer";
    } else {
        return "no such desktop: " + kind + " (gnome or sway)";
    }
    return std::nullopt;
}

// The scroll bar of the application with this pid: its position, in its own units, and its height.
struct ScrollBar {
    double position = 0;
    double height = 0;
};

std::optional<ScrollBar> scrollBar(const std::string& script, pid_t pid) {
    Subprocess reader({"/usr/bin/python3", script, std::to_string(pid)});
    if (reader.wait(20) != 0) {
        std::fprintf(stderr, "the scroll bar's reader failed: %s\n", reader.err().c_str());
        return std::nullopt;
    }
    const std::string& out = reader.out();
    if (out.empty() || out.rfind("none", 0) == 0) return std::nullopt;
    ScrollBar bar;
    if (std::sscanf(out.c_str(), "%lf %lf", &bar.position, &bar.height) != 2) return std::nullopt;
    return bar;
}

struct Figure {
    double view = 0;  // the scroll bar's height, as the view's
    double fingers = 0;
    double content = 0;
};

// Swipes over the middle of the screen and reads how far the content moved each time, in pixels
// of `pixelsPerUnit` per unit of the scroll bar.
std::optional<Figure> swipeOver(Desktop& desktop, const std::string& script, pid_t pid, double pixelsPerUnit,
                                double scrollSpeed) {
    bench::SwipeRig rig(*desktop.output, scrollSpeed, DesktopShortcuts::forDesktop(desktop.shortcuts), Probes::none());
    Figure figure;
    for (int i = 0; i < bench::swipes; ++i) {
        // Away and back, so that the compositor gives the window under the fingers the pointer's
        // focus even when it opened under a pointer at rest.
        desktop.output->move({1, 1});
        const std::optional<ScrollBar> before = scrollBar(script, pid);
        figure.fingers += rig.swipe({screenPoints.width / 2, screenPoints.height * 0.75});
        pause(1.2);  // toolkits animate a wheel click's scroll, and GTK glides after the fingers' lift
        const std::optional<ScrollBar> after = scrollBar(script, pid);
        if (!before || !after) {
            std::fprintf(stderr, "the scroll bar could not be read\n");
            return std::nullopt;
        }
        figure.content += (after->position - before->position) * pixelsPerUnit;
        figure.view = after->height;
    }
    return figure;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: quorvia_wayland_scroll_distance gnome|sway [APPLICATION...]\n");
        return 2;
    }
    const std::string kind = argv[1];
    const std::string script = QUORVIA_SCROLL_POSITION_SCRIPT;
    std::vector<std::string> names(argv + 2, argv + argc);
    if (names.empty()) names = {"mousepad", "qt"};

    const std::string text = bench::writeLongText();
    if (text.empty()) return 2;
    Desktop desktop;
    if (const std::optional<std::string> failure = open(kind, desktop)) {
        std::printf("Scroll distance on %s: not measured: %s\n", kind.c_str(), failure->c_str());
        std::filesystem::remove(text);
        return 2;
    }
    // The applications and the reader share this bus and its accessibility bus.
    const testing::AccessibleSession session("", "wayland-scroll");
    if (!session.started()) return 2;
    const std::string home = session.runtimeDir() + "/home";
    // GTK applications read their settings from a file here: mousepad opens fullscreen.
    std::filesystem::create_directories(home + "/.config/glib-2.0/settings");
    std::ofstream(home + "/.config/glib-2.0/settings/keyfile") << "[org/xfce/mousepad/state/window]\n"
                                                                  "fullscreen=true\n";

    const double scrollSpeed = Config{}.scrollSpeed;
    int status = 0;
    std::printf(
        "Content moved by a two-finger swipe on %s, at the default wheel step (%d swipes of %.0f pt, scroll "
        "speed %.1f, goal %.2f...%.2f of it):\n",
        desktop.name.c_str(), bench::swipes, bench::swipePoints, scrollSpeed, 1 - bench::tolerance,
        1 + bench::tolerance);
    for (const std::string& name : names) {
        const bool ours = name == "qt";
        const std::string shown = ours ? "Qt plain text editor" : name;
        Subprocess app({"/usr/bin/env", "-u", "LD_PRELOAD", "-u", "DISPLAY", "-u", "NO_AT_BRIDGE",
                        "WAYLAND_DISPLAY=" + desktop.waylandDisplay, "GDK_BACKEND=wayland", "QT_QPA_PLATFORM=wayland",
                        "GSETTINGS_BACKEND=keyfile", "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config",
                        "XDG_DATA_HOME=" + home + "/.local/share", ours ? QUORVIA_SCROLL_WINDOW : "/usr/bin/" + name,
                        text});
        // Qt's scroll bar counts lines; GTK's counts pixels.
        double pixelsPerUnit = 1;
        bool ready = false;
        if (ours) {
            ready = app.waitForOut("ready\n", 30);
            std::sscanf(app.out().c_str(), "line %lf", &pixelsPerUnit);
        }
        for (int i = 0; i < 100 && !ready; ++i) {
            ready = scrollBar(script, app.pid()).has_value();
            if (!ready) pause(0.2);
        }
        pause(1);  // the text is laid out and drawn
        const std::optional<Figure> figure =
            ready ? swipeOver(desktop, script, app.pid(), pixelsPerUnit, scrollSpeed) : std::nullopt;
        if (!figure) {
            std::printf("  %s: not measured (no scroll bar, or it could not be read)\n", shown.c_str());
            std::fprintf(stderr, "%s", app.err().c_str());
            status = std::max(status, 2);
            continue;
        }
        const bool met = bench::printFigure(shown, "filling the screen", figure->view, figure->fingers, figure->content,
                                            scrollSpeed);
        std::printf("\n");
        if (!met) status = std::max(status, 1);
    }
    std::filesystem::remove(text);
    return status;
}
