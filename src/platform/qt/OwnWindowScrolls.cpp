#include "platform/qt/OwnWindowScrolls.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QApplication>
#include <QWidget>

namespace quorvia {

bool ownWindowScrolls(Point p) {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return false;
    // Display points are Qt's device-independent pixels.
    for (QWidget* w = QApplication::widgetAt(QPointF(p.x, p.y).toPoint()); w != nullptr; w = w->parentWidget()) {
        if (qobject_cast<QAbstractSlider*>(w) != nullptr) return false;  // sliders and scroll bars drag
        if (qobject_cast<QAbstractScrollArea*>(w) != nullptr) return true;
        if (w->isWindow()) return false;
    }
    return false;
}

}  // namespace quorvia
