/*
 * Asks Qt for the primary screen's ratio afresh on each call, with 1 as the fallback.
 */
#include "platform/x11/X11Scale.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace quorvia::X11Scale {

double pixelsPerPoint() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return 1;
    const QScreen* primary = QGuiApplication::primaryScreen();
    const double ratio = primary != nullptr ? primary->devicePixelRatio() : 1;
    // Callers divide by this, so zero must never get out.
    return std::isfinite(ratio) && ratio > 0 ? ratio : 1;
}

}  // namespace quorvia::X11Scale
