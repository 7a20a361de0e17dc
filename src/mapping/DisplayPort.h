// The display port: the desktop's list of displays, the one desktop fact the mapper needs.
// SimDisplays (platform/sim) is the in-memory list for tests, QtDisplays (platform/qt) the real one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mapping/Geometry.h"

namespace quorvia {

// Identifies a display for as long as it stays connected; 0 is reserved for made-up bounds.
using DisplayID = std::uint32_t;

struct Display {
    DisplayID id = 0;
    std::string name;     // the name shown to the user and matched against Config::displayName
    bool builtIn = false; // the laptop's own panel, never chosen automatically
    SizeMM physicalSizeMM;  // 0 x 0 when unknown
    Rect bounds;          // in global display points
    bool operator==(const Display&) const = default;
};

class DisplayPort {
public:
    virtual ~DisplayPort() = default;
    // Every connected display in the system's order, the main display first.
    virtual std::vector<Display> displays() const = 0;
};

}  // namespace quorvia
