#include "mapping/DisplayMapper.h"

namespace quorvia {

DisplayMapper::DisplayMapper(const Config& config) : config(config) { refresh(); }

DisplayMapper::DisplayMapper(const Config& config, const DisplayPort& displays) : config(config), displays_(&displays) {
    refresh();
}

void DisplayMapper::refresh() {
    displayID.reset();
    screen.reset();
}

std::optional<Point> DisplayMapper::point(const Contact&) const { return std::nullopt; }

void DisplayMapper::useFakeBounds(const Rect& rect) {
    bounds = rect;
    displayID = 0;
}

}  // namespace quorvia
