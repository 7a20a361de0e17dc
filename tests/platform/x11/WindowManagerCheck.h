// Whether a window manager has come up on an X server, for tests and fixtures that start one.
// Include it after the test library: Xlib's macros (None, Bool) clash with its names.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace quorvia::testing {

// Whether a window manager has announced itself on the root window. Managers announce
// themselves a moment before they manage windows.
inline bool windowManagerRunning(::Display* display) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(display, DefaultRootWindow(display),
                                          XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False), 0, 1, False,
                                          XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
                       count == 1;
    if (data != nullptr) XFree(data);
    return found;
}

}  // namespace quorvia::testing
