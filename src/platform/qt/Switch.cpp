/*
 * Paints a pill and a round knob from the button's checked and focus state. It keeps no state of
 * its own: QAbstractButton holds the checked flag and asks for a repaint when it changes.
 */
#include "platform/qt/Switch.h"

#include <QPainter>

#include "platform/qt/WindowPalette.h"

namespace quorvia {

Switch::Switch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize Switch::sizeHint() const { return {40, 22}; }

void Switch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const double radius = track.height() / 2;
    QColor off = secondaryText(palette());
    off.setAlphaF(0.45f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? palette().color(QPalette::Highlight) : off);
    painter.drawRoundedRect(track, radius, radius);
    const double knob = track.height() - 4;
    // At the size hint of 40 by 22 the track spans x 1 to 39 and the knob is 16 wide, so its left
    // edge is at 3 when off and 21 when on.
    const double x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius + 1, radius + 1);
    }
}

}  // namespace quorvia
