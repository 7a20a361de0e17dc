// The ports of a running X11 session, opened together: the event output (uinput when
// /dev/uinput can be written, XTest otherwise), the cursor hider's cursor, the pointer, the
// real-mouse tap, the desktop probes, the double-click interval and the application launcher.
//
// One X connection on the Qt event loop serves them all. Each piece the server cannot give (no
// XFixes, no XInput 2) turns its own feature off with its own log line; without XTest and without
// uinput there is no output and so no ports at all.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "events/Cursor.h"
#include "events/DesktopShortcuts.h"
#include "events/DoubleClickInterval.h"
#include "events/EventOutput.h"
#include "events/EventTap.h"
#include "events/Launcher.h"
#include "gestures/Pointer.h"
#include "mapping/DisplayPort.h"
#include "mapping/Geometry.h"
#include "probes/Probes.h"

namespace quorvia {

class DesktopPorts {
public:
    // Needs the Qt application. The bounding box of `displays` (points) is the range of uinput's
    // absolute axes. Nothing, with one log line, when there is no X display or no way to post.
    // The shortcuts must outlive the ports.
    static std::unique_ptr<DesktopPorts> open(const DesktopShortcuts& shortcuts, const DisplayPort& displays,
                                              const std::string& uinputPath = "/dev/uinput");
    ~DesktopPorts();

    DesktopPorts(const DesktopPorts&) = delete;
    DesktopPorts& operator=(const DesktopPorts&) = delete;

    // The displays were added, removed, moved or resized: uinput's axes follow them.
    void displaysChanged(const DisplayPort& displays);

    EventOutput& output();
    // "uinput" or "XTest".
    std::string_view outputName() const;
    Cursor& cursor();
    Pointer& pointer();
    EventTap& tap();
    // What lies under a finger and which text input has focus: the accessibility bus for other
    // programs' windows, our own widgets for ours.
    Probes& probes();
    Launcher& launcher();
    const DoubleClickInterval& doubleClickInterval() const;

private:
    struct Parts;
    explicit DesktopPorts(std::unique_ptr<Parts> parts);
    std::unique_ptr<Parts> parts_;
};

}  // namespace quorvia
