// The ports of a running desktop session, opened together: the event output, the cursor hider's
// cursor, the pointer, the real-mouse tap, the desktop probes, the double-click interval and the
// application launcher.
//
// In an X11 session one X connection on the Qt event loop serves them all: the output is uinput
// when /dev/uinput can be written, XTest otherwise. Each piece the server cannot give (no XFixes,
// no XInput 2) turns its own feature off with its own log line; without XTest and without uinput
// there is no output and so no ports at all.
//
// In a Wayland session X11 is never used, even where Xwayland offers it: its requests reach only
// X clients. The output is the first the session offers of GNOME's remote desktop, the wlroots
// virtual pointer and keyboard, uinput and KDE's fake input. A Wayland client cannot read or warp
// the pointer, watch the real mouse, hide the cursor or see where windows lie, so those parts are
// off, each with one log line; the pointer is where the output last put it. Where the session
// offers no way to post at all the ports still open, posting nothing, so the driver can say what
// to enable and leave the touch screen to the compositor.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "app/DesktopSession.h"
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
    // Needs the Qt application, on the platform of the session's kind. The bounding box of
    // `displays` (points) is the range of absolute motion. Nothing, with one log line, when there
    // is no desktop session, or an X11 session has no way to post. The shortcuts must outlive the
    // ports.
    static std::unique_ptr<DesktopPorts> open(const DesktopSession& session, const DesktopShortcuts& shortcuts,
                                              const DisplayPort& displays,
                                              const std::string& uinputPath = "/dev/uinput");
    ~DesktopPorts();

    DesktopPorts(const DesktopPorts&) = delete;
    DesktopPorts& operator=(const DesktopPorts&) = delete;

    // The displays were added, removed, moved or resized: the output follows them.
    void displaysChanged(const DisplayPort& displays);

    EventOutput& output();
    // "uinput", "XTest", "GNOME remote desktop", "wlroots virtual pointer and keyboard", "KDE fake
    // input", or "nothing" where the session offers no way to post.
    std::string_view outputName() const;
    // False where the session offers no way to post: the output drops everything.
    bool posts() const;
    // What the user would enable for touches to reach this desktop; empty where they do.
    const std::string& postingAdvice() const;
    // Null where the session cannot give them: Wayland.
    Cursor* cursor();
    EventTap* tap();
    Launcher* launcher();
    Pointer& pointer();
    // What lies under a finger and which text input has focus: the accessibility bus for other
    // programs' windows, our own widgets for ours. Knows nothing on Wayland.
    Probes& probes();
    const DoubleClickInterval& doubleClickInterval() const;

private:
    struct Parts;
    explicit DesktopPorts(std::unique_ptr<Parts> parts);
    static std::unique_ptr<DesktopPorts> openX11(const DesktopShortcuts& shortcuts, const DisplayPort& displays,
                                                 const std::string& uinputPath);
    static std::unique_ptr<DesktopPorts> openWayland(const DesktopSession& session,
                                                     const DesktopShortcuts& shortcuts,
                                                     const DisplayPort& displays, const std::string& uinputPath);
    std::unique_ptr<Parts> parts_;
};

}  // namespace quorvia
