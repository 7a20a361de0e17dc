/*
 * Asks Qt's style hints for the interval and converts it from milliseconds to seconds, so 400
 * becomes 0.4.
 */
#include "platform/qt/QtDoubleClickInterval.h"

#include <QGuiApplication>
#include <QStyleHints>

namespace quorvia {

double QtDoubleClickInterval::seconds() const {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return 0.4;
    return QGuiApplication::styleHints()->mouseDoubleClickInterval() / 1000.0;
}

}  // namespace quorvia
