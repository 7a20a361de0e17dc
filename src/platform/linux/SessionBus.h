// The user's session bus, found the way libdbus finds it but never started: a library asked for
// the session bus where none exists runs dbus-launch, and the bus it starts outlives the program.
#pragma once

#include <string>

namespace quorvia {

// DBUS_SESSION_BUS_ADDRESS when set, else the user bus socket $XDG_RUNTIME_DIR/bus when it
// exists, as a D-Bus address; empty when there is neither.
std::string sessionBusAddress();

// Where there is no session bus, points DBUS_SESSION_BUS_ADDRESS of this process (and of the
// programs it starts) at an address no library connects to, so that Qt's D-Bus (the tray, the
// platform theme, the accessibility bridge) fails at once instead of autolaunching one. Call it
// before the Qt application exists. Returns whether a session bus exists.
bool forbidSessionBusAutolaunch();

}  // namespace quorvia
