/*
 * Finds a way to post input in this session and builds the other ports around it. X11 gets a
 * cursor, a pointer, an event tap and probes of its own; Wayland tries several outputs in turn,
 * keeps the first that opens and leaves most of the other ports empty. Everything sits in one
 * Parts, whose raw output pointers let displaysChanged() reach the output that must follow the
 * displays. The accessors give null or Probes::none() for what the session lacks, while output()
 * and pointer() refer to a real object in either kind of session.
 */
#include "entry/DesktopPorts.h"

#include <unistd.h>

#include <QScreen>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "platform/atspi/AtspiTree.h"
#include "platform/linux/GnomeKeyboardLayout.h"
#include "platform/linux/MutterEventOutput.h"
#include "platform/linux/SessionBus.h"
#include "platform/linux/UinputEventOutput.h"
#include "platform/qt/OwnWindowScrolls.h"
#include "platform/qt/QtDisplays.h"
#include "platform/qt/QtDoubleClickInterval.h"
#include "platform/qt/QtLauncher.h"
#include "platform/wayland/KwinFakeInputEventOutput.h"
#include "platform/wayland/WlrootsEventOutput.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Cursor.h"
#include "platform/x11/X11EventOutput.h"
#include "platform/x11/X11EventTap.h"
#include "platform/x11/X11Pointer.h"
#include "platform/x11/X11Scale.h"
#include "platform/x11/X11WindowStack.h"
#include "probes/DesktopProbes.h"
#include "settings/Brand.h"
#include "settings/Log.h"

namespace quorvia {

namespace {

// Where the session offers no way to post: everything is dropped.
class NoOutput final : public EventOutput {
public:
    void move(Point) override {}
    void press(MouseButton, Point, int) override {}
    void release(MouseButton, Point, int) override {}
    void drag(Point, int) override {}
    void scroll(const ScrollStep&) override {}
    void magnify(double, GesturePhase, Point) override {}
    void rotate(double, GesturePhase, Point) override {}
    void shortcut(const Shortcut&, bool) override {}
    void key(std::uint32_t, bool) override {}
    void text(std::string_view) override {}
};

// The pointer as a Wayland client knows it: where our output last put it. It cannot be moved
// without posting, so it is never taken back.
class PostedPointer final : public Pointer {
public:
    explicit PostedPointer(std::function<std::optional<Point>()> last) : last_(std::move(last)) {}
    // Asked anew at each call, so it follows the output; with no output behind it, the answer is
    // none.
    std::optional<Point> location() override { return last_(); }
    void warp(Point) override {}

private:
    std::function<std::optional<Point>()> last_;
};

// The smallest rectangle holding every display.
Rect boundsOf(const std::vector<Display>& displays) {
    // Returning early keeps front() from being called on an empty list.
    if (displays.empty()) return {};
    Rect all = displays.front().bounds;
    for (const Display& d : displays) {
        // The four edges are worked out before the rectangle is replaced. A display of 1920x1080
        // at (0, 0) and one of 1280x1024 at (-1280, 0) give left -1280, top 0, right 1920 and
        // bottom 1080, so the result is {-1280, 0, 3200, 1080}.
        const double left = std::min(all.minX(), d.bounds.minX());
        const double top = std::min(all.minY(), d.bounds.minY());
        const double right = std::max(all.maxX(), d.bounds.maxX());
        const double bottom = std::max(all.maxY(), d.bounds.maxY());
        all = {left, top, right - left, bottom - top};
    }
    return all;
}

// The displays as mutter names them: by the connector, which is the Qt screen's name on Wayland.
std::vector<MonitorOutline> outlinesOf(const DisplayPort& displays) {
    std::vector<MonitorOutline> outlines;
    for (const Display& d : displays.displays()) {
        // A display with no Qt screen has no connector name to give and is left out, so the list
        // may be shorter than the displays.
        if (const QScreen* screen = QtDisplays::screenFor(d)) outlines.push_back({screen->name().toStdString(), d.bounds});
    }
    return outlines;
}

// What a desktop that offers no way to post would need, for the log and the setup window.
std::string adviceFor(const DesktopSession& session) {
    // Each text mentions the uinput rule because openWayland tries uinput on every desktop before
    // it gives up.
    if (session.isGnome()) {
        return "GNOME's remote desktop did not start: make sure PipeWire runs in this session, or install the "
               "optional uinput rule.";
    }
    if (session.isKde()) {
        return "KWin did not grant its fake input to " + Brand::name() +
               "'s desktop entry: install the package's desktop entry, or the optional uinput rule.";
    }
    if (session.isWlroots()) {
        return "This compositor offers no virtual pointer: update it, or install the optional uinput rule.";
    }
    return "This Wayland desktop offers no way for a program to post input. Install the optional uinput rule "
           "(71-quorvia-uinput.rules), or use a GNOME, KDE Plasma or wlroots session.";
}

}  // namespace

// Declared in the order they must be built; destroyed in reverse, the connection last, so every
// output lets go of what it holds while the server can still hear it.
struct DesktopPorts::Parts {
    std::unique_ptr<X11Connection> connection;
    std::unique_ptr<EventOutput> output;
    // The output, where it must follow the displays.
    UinputEventOutput* uinput = nullptr;
    // Like the other raw pointers here, this refers to the object that output owns. At most one of
    // the four is set, and none is with XTest or NoOutput.
    MutterEventOutput* mutter = nullptr;
    WlrootsEventOutput* wlroots = nullptr;
    KwinFakeInputEventOutput* kwin = nullptr;
    // Only ever set to string literals, so the view needs no owner.
    std::string_view outputName;
    // Empty while there is a real output; posts() depends on that.
    std::string postingAdvice;
    // Null on Wayland, as are the tap, the tree, the windows and the probes.
    std::unique_ptr<X11Cursor> cursor;
    std::unique_ptr<Pointer> pointer;
    std::unique_ptr<X11EventTap> tap;
    std::unique_ptr<AtspiTree> tree;
    std::unique_ptr<X11WindowStack> windows;
    // Built from the tree and the windows, so it stands after them and is destroyed before them.
    std::unique_ptr<DesktopProbes> probes;
    std::optional<QtLauncher> launcher;  // types the desktop's launcher chord through the output
    QtDoubleClickInterval doubleClickInterval;
};

// Null means there is no session, no X connection or no output on X11. A Wayland session gives an
// object even when nothing can post; posts() then tells the difference.
std::unique_ptr<DesktopPorts> DesktopPorts::open(const DesktopSession& session, const DesktopShortcuts& shortcuts,
                                                 const DisplayPort& displays, const std::string& uinputPath) {
    switch (session.kind) {
        case DesktopSession::Kind::x11: return openX11(shortcuts, displays, uinputPath);
        case DesktopSession::Kind::wayland: return openWayland(session, shortcuts, displays, uinputPath);
        case DesktopSession::Kind::none: break;
    }
    log("no desktop session to post to (neither WAYLAND_DISPLAY nor DISPLAY is set)");
    return nullptr;
}

std::unique_ptr<DesktopPorts> DesktopPorts::openX11(const DesktopShortcuts& shortcuts, const DisplayPort& displays,
                                                    const std::string& uinputPath) {
    const Rect desktop = boundsOf(displays.displays());
    auto parts = std::make_unique<Parts>();
    parts->connection = X11Connection::open();
    if (!parts->connection) return nullptr;  // logged by open()

    if (std::unique_ptr<UinputEventOutput> uinput = UinputEventOutput::open(desktop, uinputPath)) {
        // The raw pointer has to be taken before the move, which leaves the local one null.
        parts->uinput = uinput.get();
        parts->output = std::move(uinput);
        parts->outputName = "uinput";
    } else if (std::unique_ptr<X11EventOutput> xtest = X11EventOutput::create(*parts->connection)) {
        // No raw pointer is kept for XTest, so displaysChanged() does nothing for it.
        parts->output = std::move(xtest);
        parts->outputName = "XTest";
    } else {
        return nullptr;  // each refusal logged its reason
    }
    log("posting events through " + std::string(parts->outputName));
    // The launcher needs an output to type through, so it waits until one is chosen. The output is
    // on the heap and stays where it is when parts is moved below.
    parts->launcher.emplace(*parts->output, shortcuts);
    parts->cursor = std::make_unique<X11Cursor>(*parts->connection);
    parts->pointer = std::make_unique<X11Pointer>(*parts->connection);
    parts->tap = std::make_unique<X11EventTap>(*parts->connection);
    parts->windows = std::make_unique<X11WindowStack>(*parts->connection);
    parts->tree = std::make_unique<AtspiTree>(X11Scale::pixelsPerPoint());
    parts->probes = std::make_unique<DesktopProbes>(*parts->tree, *parts->windows, static_cast<std::int32_t>(::getpid()),
                                                    ownWindowScrolls);
    // Finding the accessibility bus now spares the first touch the wait.
    parts->tree->reachBus();
    return std::unique_ptr<DesktopPorts>(new DesktopPorts(std::move(parts)));
}

std::unique_ptr<DesktopPorts> DesktopPorts::openWayland(const DesktopSession& session,
                                                        const DesktopShortcuts& shortcuts,
                                                        const DisplayPort& displays, const std::string& uinputPath) {
    const Rect desktop = boundsOf(displays.displays());
    auto parts = std::make_unique<Parts>();
    // Stands when no output is found: the pointer then answers none, where calling an empty
    // std::function would throw.
    std::function<std::optional<Point>()> lastPoint = [] { return std::optional<Point>{}; };
    if (session.isGnome()) {
        // Shared because the callback below outlives this block: its copy keeps the layout alive
        // for as long as the callback is held.
        auto layout = std::make_shared<GnomeKeyboardLayout>();
        // When this fails, a GNOME session goes on to the attempts below like any other desktop.
        if (std::unique_ptr<MutterEventOutput> mutter = MutterEventOutput::create(
                sessionBusAddress(), outlinesOf(displays), [layout](std::uint32_t sym) { return layout->has(sym); })) {
            parts->mutter = mutter.get();
            parts->output = std::move(mutter);
            parts->outputName = "GNOME remote desktop";
        }
    }
    // Each attempt from here on runs only while output is still unset, so the first to open wins.
    // On KDE the order is the wlroots protocols, uinput, then KWin's fake input.
    if (!parts->output) {
        // Any compositor may offer the protocols, whatever the desktop calls itself; asking costs a
        // round trip.
        if (std::unique_ptr<WlrootsEventOutput> wlroots = WlrootsEventOutput::connect(desktop)) {
            parts->wlroots = wlroots.get();
            parts->output = std::move(wlroots);
            parts->outputName = "wlroots virtual pointer and keyboard";
        }
    }
    if (!parts->output) {
        if (std::unique_ptr<UinputEventOutput> uinput = UinputEventOutput::open(desktop, uinputPath)) {
            parts->uinput = uinput.get();
            parts->output = std::move(uinput);
            parts->outputName = "uinput";
        }
    }
    if (!parts->output && session.isKde()) {
        // KWin grants its fake input only to the installed desktop entry; uinput comes first, as
        // it asks for nothing.
        if (std::unique_ptr<KwinFakeInputEventOutput> kwin = KwinFakeInputEventOutput::connect(desktop)) {
            parts->kwin = kwin.get();
            parts->output = std::move(kwin);
            parts->outputName = "KDE fake input";
        }
    }
    // At most one of these pointers is set, so the order of the tests does not matter. The lambdas
    // keep a bare pointer to the output, which holds because Parts declares pointer after output
    // and so destroys it first.
    if (parts->mutter != nullptr) {
        lastPoint = [mutter = parts->mutter] { return mutter->lastPoint(); };
    } else if (parts->kwin != nullptr) {
        lastPoint = [kwin = parts->kwin] { return kwin->lastPoint(); };
    } else if (parts->wlroots != nullptr) {
        lastPoint = [wlroots = parts->wlroots] { return wlroots->lastPoint(); };
    } else if (parts->uinput != nullptr) {
        lastPoint = [uinput = parts->uinput] { return uinput->lastPoint(); };
    }
    if (parts->output) {
        log("posting events through " + std::string(parts->outputName));
        // Made only for a real output, so launcher() gives null where its chord would be dropped.
        parts->launcher.emplace(*parts->output, shortcuts);
    } else {
        // Lets output() be dereferenced without a check; the advice set below is what marks this
        // case.
        parts->output = std::make_unique<NoOutput>();
        parts->outputName = "nothing";
        parts->postingAdvice = adviceFor(session);
        log("no way to post input in this Wayland session (desktop: " +
            (session.desktop.empty() ? std::string("unnamed") : session.desktop) +
            "); the touch screen is left to the compositor. " + parts->postingAdvice);
    }
    // lastPoint is moved away here, so it must have its final value by now.
    parts->pointer = std::make_unique<PostedPointer>(std::move(lastPoint));
    // These limits hold whichever output was chosen, and also when none was, so they are logged
    // after the choice.
    log("the pointer stays where touching left it: a Wayland client cannot move it back");
    log("the real-mouse watcher is off: a Wayland client cannot watch the mouse");
    log("cursor hiding is off: a Wayland client cannot hide the cursor");
    log("probes are off: a Wayland client cannot see where windows lie, so a one-finger swipe drags");
    return std::unique_ptr<DesktopPorts>(new DesktopPorts(std::move(parts)));
}

DesktopPorts::DesktopPorts(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
// Defaulted here, where Parts is complete: a unique_ptr cannot delete a type that is only
// declared.
DesktopPorts::~DesktopPorts() = default;

void DesktopPorts::displaysChanged(const DisplayPort& displays) {
    // At most one of these four lines acts. The first three outputs take one rectangle around all
    // displays, while mutter takes each monitor with its name and bounds.
    if (parts_->uinput != nullptr) parts_->uinput->setDesktop(boundsOf(displays.displays()));
    if (parts_->wlroots != nullptr) parts_->wlroots->setLayout(boundsOf(displays.displays()));
    if (parts_->kwin != nullptr) parts_->kwin->setLayout(boundsOf(displays.displays()));
    if (parts_->mutter != nullptr) parts_->mutter->setMonitors(outlinesOf(displays));
}

EventOutput& DesktopPorts::output() { return *parts_->output; }
std::string_view DesktopPorts::outputName() const { return parts_->outputName; }
// Nothing else records a missing output, so adviceFor() must not give an empty text.
bool DesktopPorts::posts() const { return parts_->postingAdvice.empty(); }
const std::string& DesktopPorts::postingAdvice() const { return parts_->postingAdvice; }
// Null on Wayland, as is tap(), and launcher() is null when nothing can post, so callers have to
// check all three.
Cursor* DesktopPorts::cursor() { return parts_->cursor.get(); }
EventTap* DesktopPorts::tap() { return parts_->tap.get(); }
Launcher* DesktopPorts::launcher() { return parts_->launcher ? &*parts_->launcher : nullptr; }
Pointer& DesktopPorts::pointer() { return *parts_->pointer; }
// Without probes of its own the session gets Probes::none(), so callers need no check here.
Probes& DesktopPorts::probes() { return parts_->probes ? static_cast<Probes&>(*parts_->probes) : Probes::none(); }
const DoubleClickInterval& DesktopPorts::doubleClickInterval() const { return parts_->doubleClickInterval; }

}  // namespace quorvia
