/*
 * Sends one pointer movement or one button click over a short-lived connection, and waits for the
 * server to process the requests before disconnecting.
 */
#include "platform/x11/FakeInput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XTest.h>

#include <cstring>

namespace quorvia::testing {

bool postMotionThroughXTest(const std::string& display, int x, int y) {
    Display* d = XOpenDisplay(display.c_str());
    if (d == nullptr) return false;
    // Screen -1 means the screen the pointer is already on.
    const bool ok = XTestFakeMotionEvent(d, -1, x, y, CurrentTime) != 0;
    XSync(d, False);
    XCloseDisplay(d);
    return ok;
}

bool clickXvfbMouse(const std::string& display) {
    Display* d = XOpenDisplay(display.c_str());
    if (d == nullptr) return false;
    int count = 0;
    XDeviceInfo* devices = XListInputDevices(d, &count);
    XID mouse = 0;
    bool found = false;
    for (int i = 0; i < count; ++i) {
        if (devices[i].name != nullptr && std::strcmp(devices[i].name, "Xvfb mouse") == 0) {
            // The id is copied out because the list is freed before the device is opened; if
            // several devices match, the last one wins.
            mouse = devices[i].id;
            found = true;
        }
    }
    XFreeDeviceList(devices);
    bool ok = false;
    if (found) {
        if (XDevice* device = XOpenDevice(d, mouse)) {
            // The release is sent only if the press could be sent.
            ok = XTestFakeDeviceButtonEvent(d, device, 1, True, nullptr, 0, CurrentTime) != 0 &&
                 XTestFakeDeviceButtonEvent(d, device, 1, False, nullptr, 0, CurrentTime) != 0;
            XSync(d, False);
            XCloseDevice(d, device);
        }
    }
    XCloseDisplay(d);
    return ok;
}

}  // namespace quorvia::testing
