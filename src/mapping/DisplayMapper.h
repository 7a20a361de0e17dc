// Chooses the display one touch screen covers and maps its raw contacts onto that display.
//
// A reference type shared by the touch screen's gesture engine and the application shell. Replacing
// `config` does not choose again by itself; the owner calls refresh().
#pragma once

#include <optional>
#include <set>

#include "hid/Contact.h"
#include "mapping/DisplayPort.h"
#include "mapping/Geometry.h"
#include "settings/Config.h"

namespace quorvia {

class DisplayMapper {
public:
    // Without a port no display is ever found (tools that use made-up bounds).
    explicit DisplayMapper(const Config& config);
    // The port must outlive the mapper. Chooses a display at once.
    DisplayMapper(const Config& config, const DisplayPort& displays);

    DisplayMapper(const DisplayMapper&) = delete;
    DisplayMapper& operator=(const DisplayMapper&) = delete;

    // Only displayName and the seven calibration fields are used here.
    Config config;
    // The chosen display; none while no display is chosen, 0 after useFakeBounds.
    std::optional<DisplayID> displayID;
    // The chosen display's description, for windows placed on it (keyboard, overlay).
    std::optional<Display> screen;
    // The chosen display's rectangle; kept from the last choice while none is chosen.
    Rect bounds;
    // The touch screen's physical size when its descriptor declares one.
    std::optional<SizeMM> touchSizeMM;
    // Displays the automatic choice skips because other touch screens use them.
    std::set<DisplayID> excluded;

    // Chooses the display again and logs the choice (or that none was found).
    void refresh();

    // The contact's raw position on the chosen display, calibrated; none while no display is chosen.
    std::optional<Point> point(const Contact& contact) const;

    // Maps onto the given rectangle without a real display (displayID becomes 0).
    void useFakeBounds(const Rect& rect);

private:
    const DisplayPort* displays_ = nullptr;
};

}  // namespace quorvia
