/*
 * Builds the grouped box and the scaled labels. The box's layout leaves a one-pixel gap under each
 * row, and paintEvent draws the hairlines into those gaps, so the spacing and the painting must
 * change together.
 */
#include "platform/qt/WindowParts.h"

#include <QPainter>
#include <QVBoxLayout>

#include "platform/qt/WindowPalette.h"

namespace quorvia {

namespace {

constexpr double cornerRadius = 8;

QFont scaled(QFont font, double scale) {
    if (scale != 1.0) font.setPointSizeF(font.pointSizeF() * scale);
    return font;
}

}  // namespace

GroupBox::GroupBox(QWidget* parent) : QWidget(parent) {
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(1);  // the hairline between rows
}

// The layout makes the row a child of this box, which is how paintEvent finds it and why the box
// deletes it.
void GroupBox::addRow(QWidget* row) { layout()->addWidget(row); }

void GroupBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor line = palette().color(QPalette::Mid);
    painter.setPen(QPen(line, 1));
    painter.setBrush(palette().color(QPalette::Base));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QList<QWidget*> rows = findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (const QWidget* row : rows) {
        // Hidden rows get no line, nor does the row that reaches the box's bottom edge. A row at y
        // 0 and 40 high has bottom() 39, so its line is at 40 and the next row starts at 41.
        if (!row->isVisibleTo(this) || row->geometry().bottom() + 1 >= height() - 1) continue;
        const int y = row->geometry().bottom() + 1;
        painter.drawLine(12, y, width() - 13, y);
    }
}

QLabel* secondaryLabel(const QString& text, double scale, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(scaled(label->font(), scale));
    // Naming a role instead of a fixed colour lets the label follow a later palette change.
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QLabel* boldLabel(const QString& text, double scale, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = scaled(label->font(), scale);
    font.setBold(true);
    label->setFont(font);
    return label;
}

}  // namespace quorvia
