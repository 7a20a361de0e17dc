// The X server's monitors as RandR reports them: what Qt's screen list leaves out or makes up.
//
// A monitor is what the desktop shows as one screen: the server's own, one per lit output and
// named after it ("HDMI-1"), or one the user defined (`xrandr --setmonitor`), which may cover
// part of an output or none. Its physical size is the output's own report (from the monitor's
// EDID); the server, like Qt, makes one up from the DPI when the output reports none, and that
// made-up size is not taken here.
#pragma once

#include <string>
#include <vector>

#include "mapping/Geometry.h"

typedef struct _XDisplay Display;

namespace quorvia {

struct X11Monitor {
    std::string name;
    std::string connector;  // the first output it shows ("eDP-1"); empty for a monitor on none
    // Root-window pixels.
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    SizeMM sizeMM;  // 0 x 0 when unknown or not believable
};

namespace X11Monitors {

// The active monitors (RandR 1.5), or with an older server every output that is lit, in the
// server's order. Empty when the server has no RandR 1.3.
std::vector<X11Monitor> read(::Display* display);

// `reported` when it is believable for a picture of widthPixels x heightPixels, 0 x 0 otherwise:
// sides under 10 mm or over 10 m, or a shape far from the picture's. Projectors and some TVs
// report their aspect ratio as a size (16 x 9 mm), or nonsense.
SizeMM believable(SizeMM reported, int widthPixels, int heightPixels);

}  // namespace X11Monitors
}  // namespace quorvia
