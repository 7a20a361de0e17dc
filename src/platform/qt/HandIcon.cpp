#include "platform/qt/HandIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace quorvia {

namespace {

// The hand on a 64-unit grid: palm, four fingers (the index raised), thumb to the left.
QPainterPath handPath() {
    QPainterPath hand;
    hand.setFillRule(Qt::WindingFill);
    hand.addRoundedRect(QRectF(14, 30, 36, 28), 9, 9);  // palm
    hand.addRoundedRect(QRectF(20, 4, 10, 36), 5, 5);   // index finger, raised
    hand.addRoundedRect(QRectF(30, 22, 9, 16), 4.5, 4.5);
    hand.addRoundedRect(QRectF(39, 24, 9, 15), 4.5, 4.5);
    hand.addRoundedRect(QRectF(47, 28, 8, 13), 4, 4);
    QPainterPath thumb;
    thumb.addRoundedRect(QRectF(-4, -4.5, 22, 9), 4.5, 4.5);
    QTransform turn;
    turn.translate(14, 40);
    turn.rotate(-35);
    hand.addPath(turn.map(thumb));
    return hand.simplified();
}

QPixmap draw(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 64.0, size / 64.0);
    const QPainterPath hand = handPath();
    // A light hand with a dark outline reads on light and dark panels alike.
    painter.setPen(QPen(QColor(30, 30, 30), 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(QColor(250, 250, 250));
    painter.drawPath(hand);
    return pixmap;
}

}  // namespace

QIcon handIcon() {
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128}) icon.addPixmap(draw(size));
    return icon;
}

}  // namespace quorvia
