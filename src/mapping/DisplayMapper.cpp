#include "mapping/DisplayMapper.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "mapping/CaseFold.h"
#include "settings/Log.h"

namespace quorvia {

namespace {

// A size match counts when the display's diagonal is within 12 % of the touch screen's.
constexpr double sizeMatchTolerance = 0.12;

// Shortest text that reads back as the same double, with at least one digit after the point
// (1920.0, 0.5, 1366.6666666666667).
std::string decimal(double value) {
    char text[64];
    auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    std::string s(text, ec == std::errc{} ? end : text);
    if (std::isfinite(value) && s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

std::string describe(const Rect& r) {
    return "(" + decimal(r.x) + ", " + decimal(r.y) + ", " + decimal(r.width) + ", " + decimal(r.height) + ")";
}

double diagonal(SizeMM size) { return std::sqrt(size.width * size.width + size.height * size.height); }

// Fraction of a raw value along its calibration range, clamped to 0...1. A range narrower than
// 2 raw units (or not a number) maps to 0 rather than dividing by almost nothing.
double fraction(double raw, double rawMin, double rawMax) {
    double range = rawMax - rawMin;
    if (!(std::abs(range) > 1)) return 0;
    double f = (raw - rawMin) / range;
    if (!(f > 0)) return 0;  // also NaN, from infinite ranges
    return f > 1 ? 1 : f;
}

}  // namespace

DisplayMapper::DisplayMapper(const Config& config) : config(config) { refresh(); }

DisplayMapper::DisplayMapper(const Config& config, const DisplayPort& displays) : config(config), displays_(&displays) {
    refresh();
}

void DisplayMapper::refresh() {
    displayID.reset();
    screen.reset();
    std::vector<Display> all;
    if (displays_ != nullptr) all = displays_->displays();

    const Display* chosen = nullptr;
    std::string reason;

    // A name from the settings wins over everything, built-in and excluded displays included.
    if (!config.displayName.empty()) {
        for (const Display& d : all) {
            // A fragment in any case: a user types "dell" or "écran" for "DELL U2720Q" or "ÉCRAN 24".
            if (CaseFold::contains(d.name, config.displayName)) {
                chosen = &d;
                reason = "chosen in settings";
                break;
            }
        }
    }

    if (chosen == nullptr) {
        std::vector<const Display*> candidates;
        for (const Display& d : all) {
            if (!d.builtIn && !excluded.contains(d.id)) candidates.push_back(&d);
        }
        if (touchSizeMM && touchSizeMM->width > 0) {
            double touchDiagonal = diagonal(*touchSizeMM);
            const Display* best = nullptr;
            double bestScore = 0;
            for (const Display* d : candidates) {
                if (!(d->physicalSizeMM.width > 0)) continue;
                double score = std::abs(diagonal(d->physicalSizeMM) - touchDiagonal) / touchDiagonal;
                // Strictly better only, so the earlier display wins a tie.
                if (best == nullptr || score < bestScore) {
                    best = d;
                    bestScore = score;
                }
            }
            if (best != nullptr && bestScore < sizeMatchTolerance) {
                chosen = best;
                char text[96];
                std::snprintf(text, sizeof text, "size matches the touch screen (%.0f mm diagonal)", touchDiagonal);
                reason = text;
            }
        }
        if (chosen == nullptr && candidates.size() == 1) {
            chosen = candidates.front();
            reason = "only external display";
        } else if (chosen == nullptr && candidates.size() >= 2) {
            chosen = candidates.front();
            reason = "first external display; choose another under Touch Display if wrong";
        }
    }

    if (chosen == nullptr) {
        std::string line = "touch display not found";
        if (!config.displayName.empty()) line += " (looking for \"" + config.displayName + "\")";
        log(line);
        return;
    }
    displayID = chosen->id;
    screen = *chosen;
    bounds = chosen->bounds;
    log("touch display: " + chosen->name + " (" + reason + ") id=" + std::to_string(chosen->id) +
        " bounds=" + describe(bounds));
}

std::optional<Point> DisplayMapper::point(const Contact& contact) const {
    if (!displayID) return std::nullopt;
    double u = fraction(static_cast<double>(contact.x), config.rawMinX, config.rawMaxX);
    double v = fraction(static_cast<double>(contact.y), config.rawMinY, config.rawMaxY);
    // The raw ranges belong to the raw axes, whichever display axis they end up on.
    double h = config.swapXY ? v : u;
    double w = config.swapXY ? u : v;
    if (config.invertX) h = 1 - h;
    if (config.invertY) w = 1 - w;
    // A fraction of 1 lands on the last point inside the display, not on its far edge.
    double spanX = std::max(bounds.width - 1, 0.0);
    double spanY = std::max(bounds.height - 1, 0.0);
    return Point{bounds.minX() + h * spanX, bounds.minY() + w * spanY};
}

void DisplayMapper::useFakeBounds(const Rect& rect) {
    bounds = rect;
    displayID = 0;
}

}  // namespace quorvia
