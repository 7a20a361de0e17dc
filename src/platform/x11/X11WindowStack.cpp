#include "platform/x11/X11WindowStack.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <optional>

#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Scale.h"

namespace quorvia {

namespace {

std::optional<unsigned long> cardinal(::Display* display, ::Window window, ::Atom property) {
    ::Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::optional<unsigned long> value;
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        type == XA_CARDINAL && format == 32 && count == 1 && data != nullptr) {
        value = *reinterpret_cast<unsigned long*>(data);  // Xlib hands 32-bit items as longs
    }
    if (data != nullptr) XFree(data);
    return value;
}

// The window that carries the owner's properties: the window itself, or a client inside a frame.
::Window client(::Display* display, ::Window window, ::Atom pidAtom) {
    if (cardinal(display, window, pidAtom)) return window;
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    ::Window found = window;
    if (XQueryTree(display, window, &root, &parent, &children, &count) != 0) {
        for (unsigned i = 0; i < count; ++i) {
            if (cardinal(display, children[i], pidAtom)) {
                found = children[i];
                break;
            }
        }
    }
    if (children != nullptr) XFree(children);
    return found;
}

}  // namespace

std::vector<StackedWindow> X11WindowStack::frontToBack() {
    std::vector<StackedWindow> stack;
    ::Display* display = connection_.display();
    if (display == nullptr) return stack;
    const ::Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    const ::Atom opacityAtom = XInternAtom(display, "_NET_WM_WINDOW_OPACITY", False);
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, connection_.rootWindow(), &root, &parent, &children, &count) == 0) return stack;
    const double scale = X11Scale::pixelsPerPoint();
    for (unsigned i = count; i-- > 0;) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) == 0) continue;  // gone meanwhile
        if (attributes.map_state != IsViewable) continue;
        StackedWindow window;
        window.id = children[i];
        window.bounds = {attributes.x / scale, attributes.y / scale, attributes.width / scale,
                         attributes.height / scale};
        const ::Window owner = client(display, children[i], pidAtom);
        if (const auto pid = cardinal(display, owner, pidAtom)) window.pid = static_cast<std::int32_t>(*pid);
        if (const auto opacity = cardinal(display, owner, opacityAtom)) {
            window.alpha = static_cast<double>(*opacity & 0xffffffffUL) / 0xffffffffUL;
        }
        stack.push_back(window);
    }
    if (children != nullptr) XFree(children);
    return stack;
}

}  // namespace quorvia
