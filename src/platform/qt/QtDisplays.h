// The display port from Qt's screen list, with RandR's word on X11.
//
// Bounds are in points, Qt's device-independent pixels: the root window's pixels divided by the
// one scale of the root window (X11Scale), by which the X11 adapters turn points back into pixels.
// They come from RandR's pixels where Qt draws on X11: QScreen::geometry() keeps a screen's
// top-left corner in pixels and divides only its size.
//
// A display is named after the monitor's model where its EDID gives one, else after its monitor
// or connector ("HDMI-1"). Its identifier comes from the monitor's name (the connector's, unless
// the user defined the monitor), its built-in flag from the connector.
//
// The physical size is what the monitor reports through RandR, 0 x 0 when it reports none or
// nonsense: Qt makes one up from the DPI then, and a made-up size must never win the choice by
// size. Off X11 (Wayland, the offscreen platform) Qt cannot tell the two apart, so there is none.
//
// Needs a QGuiApplication; without one the list is empty.
#pragma once

#include <string_view>

#include "mapping/DisplayPort.h"

class QScreen;

namespace quorvia {

class QtDisplays final : public DisplayPort {
public:
    std::vector<Display> displays() const override;

    // A stable identifier from the output name (e.g. "HDMI-1"), so a display keeps its identifier
    // across reconfigurations while it stays on the same output; never 0.
    static DisplayID idFor(std::string_view outputName);
    // Laptop panels: outputs named eDP..., LVDS... or DSI... (any case).
    static bool isBuiltIn(std::string_view outputName);
    // The Qt screen of a display from this list, for windows placed on it; null when it is gone.
    static QScreen* screenFor(const Display& display);
};

}  // namespace quorvia
