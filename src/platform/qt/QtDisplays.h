// The display port from Qt's screen list.
//
// Bounds are in the window system's global pixel space (on X11 the root window's coordinates), the
// space pointer events are posted in: each screen's top-left corner with its size in device pixels.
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
