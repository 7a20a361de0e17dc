// How far real applications' content moves for a two-finger swipe posted through the X11 output:
// a private Xvfb, a private session bus with its accessibility bus, and each application with a
// long text. The swipe goes through the gesture engine (no smoothing, no glide) with the desktop
// probes, as the driver runs it; the content's movement is read from the framebuffer, as the
// shift that lines the text area's rows before the swipe up with those after it. Each editor is
// measured as it opens and again with its window filling the screen: GTK scrolls further a click
// in a taller view.
//
// The fingers' travel counts from touch-down, so the few points a two-finger touch moves before
// it is taken for a scroll, and the wheel's whole clicks, keep the figure a little under the
// scroll speed even where the step is right.
//
//   quorvia_scroll_distance [--default-step] [APPLICATION...]      (default: mousepad featherpad)
//
// --default-step leaves the wheel step at the output's default, as if the probes knew nothing.
//
// Prints, per application, the ratio of content moved to finger travel and that ratio over the
// scroll speed. Exits 1 when one lies outside 1 +- 0.25 of the scroll speed, 2 when the desktop
// or an application could not be set up.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AccessibleSession.h"
#include "ScrollSwipe.h"
#include "platform/atspi/AtspiTree.h"
#include "platform/linux/Subprocess.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11EventOutput.h"
#include "platform/x11/X11WindowStack.h"
#include "platform/x11/XvfbServer.h"
#include "probes/DesktopProbes.h"

// clang-format off
// Last: Xlib's macros (Status, None) break the headers above.
#include <X11/Xlib.h>
// clang-format on

namespace {

using quorvia::Point;
using quorvia::Rect;
using quorvia::testing::Subprocess;

using quorvia::bench::pause;
using quorvia::bench::screenHeight;
using quorvia::bench::screenWidth;
using quorvia::bench::swipePoints;
using quorvia::bench::swipes;
using quorvia::bench::tolerance;

// The screen's colours read from the framebuffer file (XWD: a big-endian header, a colour map,
// then 32-bit pixels in the byte order the header names). Only the colour bits count: the byte
// beside them is left as whichever drawing path filled the pixel left it.
class Framebuffer {
public:
    explicit Framebuffer(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        file_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        width_ = field(4);
        height_ = field(5);
        leastFirst_ = field(7) == 0;
        bytesPerLine_ = field(12);
        colours_ = field(14) | field(15) | field(16);
        pixels_ = field(0) + field(19) * 12;
    }
    // One row of pixels from x to x + width; empty outside the screen.
    std::vector<std::uint32_t> row(int x, int y, int width) const {
        std::vector<std::uint32_t> out;
        if (y < 0 || static_cast<std::uint32_t>(y) >= height_) return out;
        for (int column = std::max(x, 0); column < x + width && static_cast<std::uint32_t>(column) < width_; ++column) {
            const std::size_t at = pixels_ + static_cast<std::size_t>(y) * bytesPerLine_ + column * 4u;
            if (at + 3 >= file_.size()) break;
            out.push_back((leastFirst_ ? littleEndian(at) : bigEndian(at)) & colours_);
        }
        return out;
    }

private:
    std::uint32_t bigEndian(std::size_t at) const {
        return std::uint32_t{file_[at]} << 24 | std::uint32_t{file_[at + 1]} << 16 | std::uint32_t{file_[at + 2]} << 8 |
               file_[at + 3];
    }
    std::uint32_t littleEndian(std::size_t at) const {
        return std::uint32_t{file_[at + 3]} << 24 | std::uint32_t{file_[at + 2]} << 16 |
               std::uint32_t{file_[at + 1]} << 8 | file_[at];
    }
    std::uint32_t field(int index) const {
        const std::size_t at = static_cast<std::size_t>(index) * 4;
        return file_.size() < at + 4 ? 0 : bigEndian(at);
    }
    std::vector<unsigned char> file_;
    std::uint32_t width_ = 0, height_ = 0, bytesPerLine_ = 0, colours_ = 0;
    bool leastFirst_ = false;
    std::size_t pixels_ = 0;
};

using Rows = std::vector<std::vector<std::uint32_t>>;

Rows capture(const std::string& framebuffer, const Rect& area) {
    const Framebuffer screen(framebuffer);
    Rows rows;
    for (int y = static_cast<int>(area.y); y < static_cast<int>(area.maxY()); ++y) {
        rows.push_back(screen.row(static_cast<int>(area.x), y, static_cast<int>(area.width)));
    }
    return rows;
}

bool plain(const std::vector<std::uint32_t>& row) {
    return std::all_of(row.begin(), row.end(), [&](std::uint32_t p) { return p == row.front(); });
}

// How many rows the content moved up from `before` to `after`: the shift under which the most
// rows with something drawn on them agree. None when no shift explains the picture.
std::optional<int> shiftUp(const Rows& before, const Rows& after) {
    const int height = static_cast<int>(std::min(before.size(), after.size()));
    int best = -1;
    double bestScore = 0;
    for (int s = 0; s < height * 3 / 4; ++s) {
        int drawn = 0;
        int agree = 0;
        for (int y = 0; y + s < height; ++y) {
            const auto& was = before[static_cast<std::size_t>(y + s)];
            if (plain(was)) continue;
            ++drawn;
            if (after[static_cast<std::size_t>(y)] == was) ++agree;
        }
        const double score = drawn >= 40 ? static_cast<double>(agree) / drawn : 0;
        if (score > bestScore) {
            bestScore = score;
            best = s;
        }
    }
    if (best < 0 || bestScore < 0.8) return std::nullopt;
    return best;
}

// The largest showing text element of the application's tree: its editing area.
std::optional<Rect> textArea(quorvia::AtspiTree& tree, const quorvia::AccessibleElement& root) {
    std::optional<Rect> found;
    std::vector<quorvia::AccessibleElement> pending{root};
    for (int read = 0; read < 3000 && !pending.empty(); ++read) {
        const quorvia::AccessibleElement e = pending.back();
        pending.pop_back();
        const std::string role = tree.role(e);
        if (role == "text" && tree.states(e).showing) {
            const std::optional<Rect> frame = tree.extents(e);
            if (frame && (!found || frame->width * frame->height > found->width * found->height)) found = frame;
        }
        if (role == "menu bar" || role == "menu" || role == "tool bar") continue;
        for (quorvia::AccessibleElement& child : tree.children(e)) pending.push_back(std::move(child));
    }
    return found;
}

struct Application {
    std::string name;
    std::vector<std::string> argv;
};

struct Figure {
    double view = 0;         // the text area's height
    double probeMillis = 0;  // the longest the wheel-step probe took
    double step = 0;         // the vertical wheel step it learnt; 0: none
    double fingers = 0;
    double content = 0;
};

// The text area of the application with this pid once it shows one at least `minHeight` tall.
std::optional<Rect> waitForTextArea(quorvia::AtspiTree& tree, pid_t pid, double minHeight) {
    for (int i = 0; i < 100; ++i) {
        for (const auto& a : tree.applications()) {
            if (a.pid != pid) continue;
            if (const std::optional<Rect> area = textArea(tree, a.root); area && area->height >= minHeight) {
                pause(1);  // the text is laid out and drawn
                return textArea(tree, a.root);
            }
        }
        pause(0.2);
    }
    return std::nullopt;
}

// Swipes over the text area and reads how far its content moved each time.
std::optional<Figure> swipeOver(const Rect& area, const std::string& framebuffer, quorvia::X11Connection& x,
                                quorvia::Probes& probes, double scrollSpeed, bool defaultStep) {
    const auto output = quorvia::X11EventOutput::create(x, 1.0);
    if (!output) return std::nullopt;
    quorvia::bench::SwipeRig rig(*output, scrollSpeed, quorvia::DesktopShortcuts::forDesktop(""), probes);
    quorvia::GestureEngine& engine = rig.engine();
    Figure figure{.view = area.height};
    if (defaultStep) {
        engine.wheelStepAt = nullptr;
    } else {
        engine.wheelStepAt = [&](Point p) {
            const auto start = std::chrono::steady_clock::now();
            const quorvia::WheelStep step = probes.wheelStepAt(p);
            const double took =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            figure.probeMillis = std::max(figure.probeMillis, took);
            figure.step = step.vertical;
            return step;
        };
    }

    // The strip that is read: the text area's middle, clear of its margins, scroll bars and the
    // pointer, which is parked in the screen's corner.
    const Rect strip{area.x + area.width * 0.1, area.y + 4, area.width * 0.6, area.height - 8};
    const Point at{area.x + area.width / 2, area.y + area.height * 0.75};
    for (int i = 0; i < swipes; ++i) {
        output->move({screenWidth - 1, screenHeight - 1});
        x.flush();
        pause(0.3);
        const Rows before = capture(framebuffer, strip);
        const double fingers = rig.swipe(at);
        output->move({screenWidth - 1, screenHeight - 1});
        x.flush();
        pause(1.2);  // toolkits animate a wheel click's scroll
        const std::optional<int> moved = shiftUp(before, capture(framebuffer, strip));
        if (!moved) {
            std::fprintf(stderr, "the content's movement over %.0f,%.0f %.0fx%.0f could not be read\n", strip.x,
                         strip.y, strip.width, strip.height);
            return std::nullopt;
        }
        figure.fingers += fingers;
        figure.content += *moved;
    }
    return figure;
}

// The application as it opens, then with its window filling the screen.
std::vector<std::optional<Figure>> measure(const Application& app, const std::string& framebuffer,
                                           quorvia::X11Connection& x, double scrollSpeed, bool defaultStep) {
    std::vector<std::optional<Figure>> figures;
    Subprocess process(app.argv);
    if (!process.started()) return figures;
    quorvia::AtspiTree tree;
    quorvia::X11WindowStack stack(x);
    quorvia::DesktopProbes probes(tree, stack, static_cast<std::int32_t>(::getpid()));
    // A loaded machine must not make the probes give up.
    probes.scrollBoundSeconds = 1;
    probes.wheelStepBoundSeconds = 1;
    tree.requestTimeout = 1000;
    std::optional<Rect> area = waitForTextArea(tree, process.pid(), 100);
    if (!area) return figures;
    figures.push_back(swipeOver(*area, framebuffer, x, probes, scrollSpeed, defaultStep));

    for (const quorvia::StackedWindow& window : stack.frontToBack()) {
        if (window.pid == process.pid()) {
            XMoveResizeWindow(x.display(), window.id, 0, 0, screenWidth, screenHeight);
        }
    }
    x.flush();
    const double before = area->height;
    area = waitForTextArea(tree, process.pid(), before + 100);
    if (!area) std::fprintf(stderr, "%s: the text area stayed %.0f pt tall\n", app.name.c_str(), before);
    figures.push_back(area ? swipeOver(*area, framebuffer, x, probes, scrollSpeed, defaultStep) : std::nullopt);
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<Application> apps;
    const std::string text = quorvia::bench::writeLongText();
    if (text.empty()) return 2;
    std::vector<std::string> names(argv + 1, argv + argc);
    const bool defaultStep = std::erase(names, std::string("--default-step")) > 0;
    if (names.empty()) names = {"mousepad", "featherpad"};
    for (const std::string& name : names) apps.push_back({name, {"/usr/bin/" + name, text}});

    quorvia::testing::XvfbServer xvfb(std::to_string(screenWidth) + "x" + std::to_string(screenHeight));
    if (xvfb.name().empty()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 2;
    }
    const quorvia::testing::AccessibleSession session(xvfb.name(), "scroll-distance");
    if (!session.started()) return 2;
    // The applications' settings and recent files stay in the session's folder.
    const std::string home = session.runtimeDir() + "/home";
    std::filesystem::create_directories(home);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    const auto connection = quorvia::X11Connection::open(xvfb.name());
    if (!connection) return 2;

    const double scrollSpeed = quorvia::Config{}.scrollSpeed;
    int status = 0;
    std::printf(
        "Content moved by a two-finger swipe through the X11 output, %s (%d swipes of %.0f pt, scroll speed "
        "%.1f, goal %.2f...%.2f of it):\n",
        defaultStep ? "at the default wheel step" : "at the wheel step the probes learn", swipes, swipePoints,
        scrollSpeed, 1 - tolerance, 1 + tolerance);
    for (const Application& app : apps) {
        const std::vector<std::optional<Figure>> figures =
            measure(app, xvfb.framebufferPath(), *connection, scrollSpeed, defaultStep);
        const char* sizes[] = {"as it opens", "filling the screen"};
        for (std::size_t i = 0; i < std::size(sizes); ++i) {
            const std::optional<Figure> figure = i < figures.size() ? figures[i] : std::nullopt;
            if (!figure) {
                std::printf("  %s, %s: not measured (no text area, or the content moved past the view)\n",
                            app.name.c_str(), sizes[i]);
                status = std::max(status, 2);
                continue;
            }
            const bool met = quorvia::bench::printFigure(app.name, sizes[i], figure->view, figure->fingers,
                                                         figure->content, scrollSpeed);
            if (!defaultStep) {
                std::printf("; wheel step %.0f pt, learnt in at most %.1f ms", figure->step, figure->probeMillis);
            }
            std::printf("\n");
            if (!met) status = std::max(status, 1);
        }
    }
    std::filesystem::remove(text);
    return status;
}
