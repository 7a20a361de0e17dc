// The driver application's start: what `quorvia` with no mode runs.
//
// It needs an X11 or a Wayland session. One copy runs per user: a second one asks the first to
// come forward and quits. The driver takes every connected touch screen, posts through what the
// session offers (DesktopPorts), lives in the tray, and ends in an orderly way on "Quit", on the quit check, and on SIGTERM, SIGINT or
// SIGHUP, so no button stays pressed and a pending settings change is written.
#pragma once

namespace quorvia {

// Runs the driver until it quits; returns the process's exit status.
int runDriver(int argc, char** argv);

}  // namespace quorvia
