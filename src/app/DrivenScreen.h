// One touch screen as the application drives it: the display it maps onto and the engine that
// turns its frames into desktop input.
//
// The primary's entry lives as long as the application: it holds the calibrated mapping, and keeps
// its place (with no key) while no touch screen is connected, so that a screen plugged in later
// finds its calibration waiting. The other screens' entries come and go with their devices and map
// without calibration, which was measured on the primary.
#pragma once

#include <optional>

#include "events/CursorHider.h"
#include "events/EventPoster.h"
#include "gestures/GestureEngine.h"
#include "gestures/Pointer.h"
#include "mapping/DisplayMapper.h"
#include "mapping/DisplayPort.h"
#include "probes/Probes.h"
#include "settings/Config.h"
#include "settings/Scheduler.h"

namespace quorvia {

struct DrivenScreen {
    // The settings a screen maps with: all of them on the primary, none of the calibration on the
    // others.
    static Config mappingOf(const Config& config, bool primary) {
        return primary ? config : config.withoutCalibration();
    }

    DrivenScreen(std::optional<int> key, bool primary, const Config& config, const DisplayPort& displays,
                 EventPoster& out, CursorHider& cursor, Scheduler& scheduler, Pointer& pointer, Probes& probes)
        : key(key),
          mapper(mappingOf(config, primary), displays),
          engine(config, mapper, out, cursor, scheduler, pointer, probes) {}

    DrivenScreen(const DrivenScreen&) = delete;
    DrivenScreen& operator=(const DrivenScreen&) = delete;

    // The device's key in TouchInput; none only on the primary while no screen is connected.
    std::optional<int> key;
    DisplayMapper mapper;
    GestureEngine engine;  // refers to mapper
};

}  // namespace quorvia
