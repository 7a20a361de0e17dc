#include "entry/DesktopPorts.h"

#include <unistd.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/atspi/AtspiTree.h"
#include "platform/linux/UinputEventOutput.h"
#include "platform/qt/OwnWindowScrolls.h"
#include "platform/x11/X11WindowStack.h"
#include "probes/DesktopProbes.h"
#include "platform/qt/QtDoubleClickInterval.h"
#include "platform/qt/QtLauncher.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Cursor.h"
#include "platform/x11/X11EventOutput.h"
#include "platform/x11/X11EventTap.h"
#include "platform/x11/X11Pointer.h"
#include "platform/x11/X11Scale.h"
#include "settings/Log.h"

namespace quorvia {

// Declared in the order they must be built; destroyed in reverse, the connection last, so every
// output lets go of what it holds while the server can still hear it.
struct DesktopPorts::Parts {
    std::unique_ptr<X11Connection> connection;
    std::unique_ptr<EventOutput> output;
    UinputEventOutput* uinput = nullptr;  // the output, when it is uinput
    std::string_view outputName;
    std::unique_ptr<X11Cursor> cursor;
    std::unique_ptr<X11Pointer> pointer;
    std::unique_ptr<X11EventTap> tap;
    std::unique_ptr<AtspiTree> tree;
    std::unique_ptr<X11WindowStack> windows;
    std::unique_ptr<DesktopProbes> probes;
    std::optional<QtLauncher> launcher;  // types the desktop's launcher chord through the output
    QtDoubleClickInterval doubleClickInterval;
};

namespace {

// The smallest rectangle holding every display.
Rect boundsOf(const std::vector<Display>& displays) {
    if (displays.empty()) return {};
    Rect all = displays.front().bounds;
    for (const Display& d : displays) {
        const double left = std::min(all.minX(), d.bounds.minX());
        const double top = std::min(all.minY(), d.bounds.minY());
        const double right = std::max(all.maxX(), d.bounds.maxX());
        const double bottom = std::max(all.maxY(), d.bounds.maxY());
        all = {left, top, right - left, bottom - top};
    }
    return all;
}

}  // namespace

std::unique_ptr<DesktopPorts> DesktopPorts::open(const DesktopShortcuts& shortcuts, const DisplayPort& displays,
                                                 const std::string& uinputPath) {
    const Rect desktop = boundsOf(displays.displays());
    auto parts = std::make_unique<Parts>();
    parts->connection = X11Connection::open();
    if (!parts->connection) return nullptr;  // logged by open()

    if (std::unique_ptr<UinputEventOutput> uinput = UinputEventOutput::open(desktop, uinputPath)) {
        parts->uinput = uinput.get();
        parts->output = std::move(uinput);
        parts->outputName = "uinput";
    } else if (std::unique_ptr<X11EventOutput> xtest = X11EventOutput::create(*parts->connection)) {
        parts->output = std::move(xtest);
        parts->outputName = "XTest";
    } else {
        return nullptr;  // each refusal logged its reason
    }
    log("posting events through " + std::string(parts->outputName));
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

DesktopPorts::DesktopPorts(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
DesktopPorts::~DesktopPorts() = default;

void DesktopPorts::displaysChanged(const DisplayPort& displays) {
    if (parts_->uinput != nullptr) parts_->uinput->setDesktop(boundsOf(displays.displays()));
}

EventOutput& DesktopPorts::output() { return *parts_->output; }
std::string_view DesktopPorts::outputName() const { return parts_->outputName; }
Cursor& DesktopPorts::cursor() { return *parts_->cursor; }
Pointer& DesktopPorts::pointer() { return *parts_->pointer; }
EventTap& DesktopPorts::tap() { return *parts_->tap; }
Probes& DesktopPorts::probes() { return *parts_->probes; }
Launcher& DesktopPorts::launcher() { return *parts_->launcher; }
const DoubleClickInterval& DesktopPorts::doubleClickInterval() const { return parts_->doubleClickInterval; }

}  // namespace quorvia
