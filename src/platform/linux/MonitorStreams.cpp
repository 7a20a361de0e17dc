#include "platform/linux/MonitorStreams.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorvia {

namespace {

// How far p lies outside r, squared; 0 inside.
double distanceSquared(const Rect& r, Point p) {
    const double dx = p.x < r.minX() ? r.minX() - p.x : (p.x >= r.maxX() ? p.x - r.maxX() : 0);
    const double dy = p.y < r.minY() ? r.minY() - p.y : (p.y >= r.maxY() ? p.y - r.maxY() : 0);
    return dx * dx + dy * dy;
}

// An offset in points from a monitor's edge, `extent` points wide, in its stream's pixels: as it
// is inside the monitor, else on its nearest whole pixel.
double pixels(double offset, double extent, double pixelsPerPoint) {
    const double value = offset * pixelsPerPoint;
    if (offset >= 0 && offset < extent) return value;
    return std::clamp(value, 0.0, std::max(0.0, std::ceil(extent * pixelsPerPoint) - 1));
}

}  // namespace

std::optional<StreamPoint> streamPoint(std::span<const MonitorStream> monitors, Point p) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
    std::optional<std::size_t> best;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const MonitorStream& monitor = monitors[i];
        if (monitor.stream.empty()) continue;
        if (monitor.points.contains(p)) {
            best = i;
            break;
        }
        if (const double distance = distanceSquared(monitor.points, p); distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    if (!best) return std::nullopt;
    const MonitorStream& monitor = monitors[*best];
    return StreamPoint{*best, pixels(p.x - monitor.points.x, monitor.points.width, monitor.pixelsPerPoint),
                       pixels(p.y - monitor.points.y, monitor.points.height, monitor.pixelsPerPoint)};
}

}  // namespace quorvia
