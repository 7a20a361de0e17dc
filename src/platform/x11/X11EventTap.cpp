/*
 * Turns raw XInput 2 pointer events into ObservedEvent callbacks. create() has to succeed first:
 * it checks for the extension, stores the mask and callback, collects the XTest device ids,
 * selects events on the root window and hooks handle() into the connection's listeners. From then
 * on handle() maps each raw event to a type, drops those outside the mask, and adds the pointer's
 * location and whether the source device is physical. A change in the device hierarchy rebuilds
 * the id set behind that last answer.
 */
#include "platform/x11/X11EventTap.h"

#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <cstring>
#include <optional>

#include "platform/x11/X11Pointer.h"
#include "settings/Log.h"

namespace quorvia {

namespace {

// Window-server event types the watcher asks for (see RealMouseWatcher::eventMask).
constexpr std::uint32_t leftMouseDown = 1;
constexpr std::uint32_t leftMouseUp = 2;
constexpr std::uint32_t rightMouseDown = 3;
constexpr std::uint32_t rightMouseUp = 4;
constexpr std::uint32_t mouseMoved = 5;
constexpr std::uint32_t scrollWheel = 22;
constexpr std::uint32_t otherMouseDown = 25;
constexpr std::uint32_t otherMouseUp = 26;

// X buttons 4 to 7 are the wheels; 1 left, 3 right, the rest other buttons.
std::optional<std::uint32_t> typeOf(int evtype, int button) {
    if (evtype == XI_RawMotion) return mouseMoved;
    const bool press = evtype == XI_RawButtonPress;
    if (evtype != XI_RawButtonPress && evtype != XI_RawButtonRelease) return std::nullopt;
    // A wheel notch arrives as a press and a release; only the press counts, so one notch of
    // button 4 gives one scrollWheel, not two.
    if (button >= 4 && button <= 7) return press ? std::optional<std::uint32_t>(scrollWheel) : std::nullopt;
    if (button == 1) return press ? leftMouseDown : leftMouseUp;
    if (button == 3) return press ? rightMouseDown : rightMouseUp;
    return press ? otherMouseDown : otherMouseUp;
}

}  // namespace

X11EventTap::X11EventTap(X11Connection& connection) : connection_(connection) {}

std::int64_t X11EventTap::processId() const { return ::getpid(); }

void X11EventTap::findPostingDevices() {
    postingDevices_.clear();
    int count = 0;
    XIDeviceInfo* devices = XIQueryDevice(connection_.display(), XIAllDevices, &count);
    for (int i = 0; i < count; ++i) {
        // 18 is the length of the literal, so this is a prefix test: the pointer and the keyboard
        // slave both match, whatever follows.
        if (devices[i].name != nullptr && std::strncmp(devices[i].name, "Virtual core XTEST", 18) == 0) {
            postingDevices_.insert(devices[i].deviceid);
        }
    }
    XIFreeDeviceInfo(devices);
}

bool X11EventTap::create(std::uint64_t mask, Callback callback) {
    Display* display = connection_.display();
    int event = 0;
    int error = 0;
    int major = 2;
    int minor = 0;
    if (!XQueryExtension(display, "XInputExtension", &opcode_, &event, &error) ||
        XIQueryVersion(display, &major, &minor) != Success) {
        log("the X server has no XInput 2; real mouse use is not noticed");
        return false;
    }
    mask_ = mask;
    callback_ = std::move(callback);
    findPostingDevices();

    unsigned char raw[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(raw, XI_RawMotion);
    XISetMask(raw, XI_RawButtonPress);
    XISetMask(raw, XI_RawButtonRelease);
    unsigned char hierarchy[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(hierarchy, XI_HierarchyChanged);
    // Raw events are taken from the masters only, as selecting the slaves too would report one
    // motion twice. Hierarchy changes can be selected only for XIAllDevices.
    XIEventMask selections[] = {{XIAllMasterDevices, sizeof raw, raw}, {XIAllDevices, sizeof hierarchy, hierarchy}};
    XISelectEvents(display, connection_.rootWindow(), selections, 2);
    connection_.flush();
    connection_.addListener([this](XEvent& e) { handle(e); });
    return true;
}

void X11EventTap::handle(XEvent& event) {
    XGenericEventCookie* cookie = &event.xcookie;
    // Other extensions may send GenericEvent too; the opcode the server gave in create() tells
    // XInput's apart.
    if (cookie->type != GenericEvent || cookie->extension != opcode_) return;
    if (!XGetEventData(connection_.display(), cookie)) return;
    if (cookie->evtype == XI_HierarchyChanged) {
        findPostingDevices();  // a device came or went: its id may now be another's
    } else {
        const auto* raw = static_cast<const XIRawEvent*>(cookie->data);
        const std::optional<std::uint32_t> type = typeOf(raw->evtype, raw->detail);
        // Bit n of the mask stands for type n: mouseMoved is 5, so it passes when mask_ & 32 is
        // not zero.
        if (type && (mask_ & (std::uint64_t{1} << *type)) != 0 && callback_) {
            ObservedEvent observed;
            observed.type = *type;
            // Raw events carry device units, not a screen position: ask where the pointer is.
            observed.location = X11Pointer(connection_).location().value_or(Point{});
            observed.fromPhysicalDevice = postingDevices_.count(raw->sourceid) == 0;
            callback_(observed);
        }
    }
    // Pairs with the successful XGetEventData above: both branches must get here, or the event
    // data leaks.
    XFreeEventData(connection_.display(), cookie);
}

}  // namespace quorvia
