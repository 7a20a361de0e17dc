// A GUI application object for command-line tools that want the desktop's displays when there is
// a desktop, and run without one otherwise.
#pragma once

namespace quorvia {

// Makes sure an application object exists. A GUI one (which can list screens) is created when
// the process has none yet and the session's display server is named in the environment
// (WAYLAND_DISPLAY in a Wayland session, DISPLAY otherwise: never Xwayland's) while
// QT_QPA_PLATFORM does not ask for a headless platform ("offscreen", "minimal"); otherwise a
// plain core application. Returns whether the application object is a GUI one on a real display
// server.
bool ensureGuiApplication(bool wayland);

}  // namespace quorvia
