// The display port from Qt's screen list, with the window system's word where it has one (RandR on
// X11, given by the composition root as a source of monitor facts).
//
// Bounds are in points, Qt's device-independent pixels: the window system's pixels divided by the
// scale given at construction (on X11 the root window's one scale, by which the X11 adapters turn
// points back into pixels). They come from the monitors' pixels where the source knows them:
// QScreen::geometry() keeps a screen's top-left corner in pixels and divides only its size.
//
// A display is named after the monitor's model where its EDID gives one, else after its monitor
// or connector ("HDMI-1"). Its identifier comes from the monitor's name (the connector's, unless
// the user defined the monitor), its built-in flag from the connector.
//
// The physical size is what the monitor reports through RandR, 0 x 0 when it reports none or
// nonsense: Qt makes one up from the DPI then, and a made-up size must never win the choice by
// size. Without a source (Wayland, the offscreen platform) Qt cannot tell the two apart, so there is
// none.
//
// Needs a QGuiApplication; without one the list is empty.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "mapping/DisplayPort.h"
#include "mapping/Geometry.h"

class QScreen;

namespace quorvia {

class QtDisplays final : public DisplayPort {
public:
    // One monitor as the window system reports it.
    struct Monitor {
        std::string name;       // the Qt screen's name it belongs to
        std::string connector;  // the first output it shows; empty for a monitor on none
        Rect pixels;
        SizeMM sizeMM;  // 0 x 0 when unknown or not believable
    };
    using MonitorSource = std::function<std::vector<Monitor>()>;

    // Without a source every screen is Qt's alone; without a scale a point is one pixel. Both are
    // asked at each reading of the list.
    explicit QtDisplays(MonitorSource monitors = {}, std::function<double()> pixelsPerPoint = {});

    std::vector<Display> displays() const override;

    // A stable identifier from the output name (e.g. "HDMI-1"), so a display keeps its identifier
    // across reconfigurations while it stays on the same output; never 0.
    static DisplayID idFor(std::string_view outputName);
    // Laptop panels: outputs named eDP..., LVDS... or DSI... (any case).
    static bool isBuiltIn(std::string_view outputName);
    // The Qt screen of a display from this list, for windows placed on it; null when it is gone.
    static QScreen* screenFor(const Display& display);

private:
    MonitorSource monitors_;
    std::function<double()> pixelsPerPoint_;
};

}  // namespace quorvia
