/*
 * Builds the list of displays by joining Qt's screens with the window system's monitors, matched
 * on the screen's name. Each reading asks both sources afresh and hands their answers to describe,
 * which fills one Display per screen. Nothing is cached, so screenFor finds the way back from a
 * Display by hashing the names of the current screens again and comparing identifiers.
 */
#include "platform/qt/QtDisplays.h"

#include <QGuiApplication>
#include <QScreen>

#include <array>
#include <cmath>
#include <utility>


namespace quorvia {

namespace {

bool haveGuiApplication() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

// The model from the monitor's EDID. Qt 6.4 writes the line feed that ends a name shorter than
// EDID's 13 characters as a dash ("DELL U2719D-"); a name never ends in one.
QString modelOf(const QScreen& screen) {
    QString model = screen.model().trimmed();
    if (model.endsWith(u'-')) model.chop(1);
    return model.trimmed();
}

// A matching monitor's facts win over Qt's. Without one the physical size is not set here, and the
// pixels are worked out from Qt's geometry.
Display describe(const QScreen& screen, const std::vector<QtDisplays::Monitor>& monitors, double scale) {
    const std::string output = screen.name().toStdString();
    const QtDisplays::Monitor* monitor = nullptr;
    for (const QtDisplays::Monitor& m : monitors) {
        if (m.name == output) {
            monitor = &m;
            break;
        }
    }
    Display d;
    d.id = QtDisplays::idFor(output);
    const QString model = modelOf(screen);
    d.name = model.isEmpty() ? output : model.toStdString();
    d.builtIn = QtDisplays::isBuiltIn(monitor != nullptr && !monitor->connector.empty() ? monitor->connector : output);
    Rect pixels;
    if (monitor != nullptr) {
        d.physicalSizeMM = monitor->sizeMM;
        pixels = monitor->pixels;
    } else {
        // Qt keeps the screen's corner in pixels and divides only its size.
        const QRect g = screen.geometry();
        const double ratio = screen.devicePixelRatio();
        // Multiplying by the ratio undoes Qt's division: a width of 1536 at ratio 1.25 gives 1920
        // pixels.
        pixels = {double(g.x()), double(g.y()), std::round(g.width() * ratio), std::round(g.height() * ratio)};
    }
    // The corner is divided as well as the size: at scale 1.25, x 2560 and width 1920 become 2048
    // and 1536 points.
    d.bounds = {pixels.x / scale, pixels.y / scale, pixels.width / scale, pixels.height / scale};
    return d;
}

}  // namespace

QtDisplays::QtDisplays(MonitorSource monitors, std::function<double()> pixelsPerPoint)
    : monitors_(std::move(monitors)), pixelsPerPoint_(std::move(pixelsPerPoint)) {}

std::vector<Display> QtDisplays::displays() const {
    std::vector<Display> list;
    if (!haveGuiApplication()) return list;
    const std::vector<Monitor> monitors = monitors_ ? monitors_() : std::vector<Monitor>{};
    // Must not be 0, since describe divides by it.
    const double scale = pixelsPerPoint_ ? pixelsPerPoint_() : 1.0;
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen != nullptr) list.push_back(describe(*screen, monitors, scale));
    }
    return list;
}

DisplayID QtDisplays::idFor(std::string_view outputName) {
    // 32-bit FNV-1a.
    DisplayID hash = 2166136261u;
    for (char c : outputName) {
        // Without the cast, bytes from 0x80 up would be sign-extended where char is signed and
        // give another identifier.
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash == 0 ? 1 : hash;
}

bool QtDisplays::isBuiltIn(std::string_view outputName) {
    constexpr std::array<std::string_view, 3> prefixes = {"edp", "lvds", "dsi"};
    for (std::string_view prefix : prefixes) {
        if (outputName.size() < prefix.size()) continue;
        bool match = true;
        for (std::size_t i = 0; i < prefix.size(); ++i) {
            // Folds ASCII letters only: "eDP-1" matches "edp", while "DP-1" matches no prefix.
            char c = outputName[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != prefix[i]) match = false;
        }
        if (match) return true;
    }
    return false;
}

QScreen* QtDisplays::screenFor(const Display& display) {
    if (!haveGuiApplication()) return nullptr;
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen != nullptr && idFor(screen->name().toStdString()) == display.id) return screen;
    }
    return nullptr;
}

}  // namespace quorvia
