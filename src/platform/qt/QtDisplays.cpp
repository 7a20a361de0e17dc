#include "platform/qt/QtDisplays.h"

#include <QGuiApplication>
#include <QScreen>

#include <array>
#include <cmath>

namespace quorvia {

namespace {

Display describe(const QScreen& screen) {
    Display d;
    const std::string name = screen.name().toStdString();
    d.id = QtDisplays::idFor(name);
    d.name = name;
    d.builtIn = QtDisplays::isBuiltIn(name);
    const QSizeF mm = screen.physicalSize();
    d.physicalSizeMM = {mm.width(), mm.height()};
    // Qt scales a screen's size by its device pixel ratio but keeps its native top-left corner.
    const QRect g = screen.geometry();
    const double ratio = screen.devicePixelRatio();
    d.bounds = {double(g.x()), double(g.y()), std::round(g.width() * ratio), std::round(g.height() * ratio)};
    return d;
}

}  // namespace

std::vector<Display> QtDisplays::displays() const {
    std::vector<Display> list;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return list;
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen != nullptr) list.push_back(describe(*screen));
    }
    return list;
}

DisplayID QtDisplays::idFor(std::string_view outputName) {
    // 32-bit FNV-1a.
    DisplayID hash = 2166136261u;
    for (char c : outputName) {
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
            char c = outputName[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != prefix[i]) match = false;
        }
        if (match) return true;
    }
    return false;
}

QScreen* QtDisplays::screenFor(const Display& display) {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return nullptr;
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen != nullptr && idFor(screen->name().toStdString()) == display.id) return screen;
    }
    return nullptr;
}

}  // namespace quorvia
