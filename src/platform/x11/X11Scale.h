// How many root-window pixels make one point, the program's unit of distance on the desktop.
//
// Points are Qt's device-independent pixels. X11 has one picture for all monitors, so it has one
// scale for the whole root window: the primary screen's device pixel ratio (QT_SCALE_FACTOR, the
// desktop's scaling). A desktop that gives each monitor its own ratio still gets the primary
// one's everywhere. Points become pixels only in the X11 adapters, by this number.
#pragma once

namespace quorvia::X11Scale {

// Root-window pixels per point; 1 without a GUI application.
double pixelsPerPoint();

}  // namespace quorvia::X11Scale
