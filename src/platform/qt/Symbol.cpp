/*
 * Draws one of four pictures, chosen by kind_, into a fixed square. Three are built from shapes in
 * 24-unit coordinates under a scaled painter; the hand is a pixmap, tinted and drawn at device
 * resolution. setKind swaps the picture and schedules the repaint that shows it.
 */
#include "platform/qt/Symbol.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "platform/qt/HandIcon.h"
#include "platform/qt/WindowPalette.h"

namespace quorvia {

Symbol::Symbol(Kind kind, int size, QWidget* parent) : QWidget(parent), kind_(kind) {
    setFixedSize(size, size);
}

void Symbol::setKind(Kind kind) {
    if (kind == kind_) return;
    kind_ = kind;
    update();
}

void Symbol::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = width();
    // Drawn on a 24-unit grid.
    painter.scale(side / 24.0, side / 24.0);
    switch (kind_) {
        case Kind::done: {
            painter.setPen(Qt::NoPen);
            painter.setBrush(doneColour(palette()));
            painter.drawEllipse(QRectF(1, 1, 22, 22));
            QPainterPath tick;
            tick.moveTo(6.8, 12.4);
            tick.lineTo(10.4, 16);
            tick.lineTo(17.4, 8.6);
            painter.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(tick);
            break;
        }
        case Kind::open:
            painter.setPen(QPen(secondaryText(palette()), 1.6));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(QRectF(1.8, 1.8, 20.4, 20.4));
            break;
        case Kind::touch: {
            // The tray's hand, filled in the accent colour: its outline and fill become one shape.
            const qreal ratio = devicePixelRatioF();
            const int pixels = qRound(side * ratio);
            QPixmap hand = handIcon().pixmap(pixels, pixels);
            // The icon may return a smaller pixmap than asked for, so it is stretched to exactly
            // the size needed: 36 pixels for size 24 at ratio 1.5.
            hand = hand.scaled(pixels, pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            {
                // SourceIn keeps the pixmap's alpha and replaces its colour, so the fill shows
                // only where the hand is. The inner block ends this painter before the pixmap is
                // used again.
                QPainter tint(&hand);
                tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
                tint.fillRect(hand.rect(), palette().color(QPalette::Highlight));
            }
            // The pixmap already has its final size, so the 24-unit scale must not apply to it as
            // well. The ratio set next maps 36 pixels back onto 24.
            painter.resetTransform();
            hand.setDevicePixelRatio(ratio);
            painter.drawPixmap(QPointF(0, 0), hand);
            break;
        }
        case Kind::cable: {
            // A plug, prongs up, its cable running down.
            const QColor colour = secondaryText(palette());
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour);
            painter.drawRoundedRect(QRectF(6.5, 7.5, 11, 8.5), 2, 2);
            painter.drawRect(QRectF(8.6, 2, 2, 5.5));
            painter.drawRect(QRectF(13.4, 2, 2, 5.5));
            painter.drawRect(QRectF(10, 16, 4, 2.2));
            painter.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap));
            painter.setBrush(Qt::NoBrush);
            QPainterPath cable;
            cable.moveTo(12, 18);
            // The cable starts at y 18, just inside the collar that ends at 18.2, so no gap shows.
            cable.cubicTo(12, 21, 15, 21, 17, 22.5);
            painter.drawPath(cable);
            break;
        }
    }
}

}  // namespace quorvia
