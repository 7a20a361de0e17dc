// Pieces the two windows share: the grouped box that holds a section's rows, and the fonts of
// secondary and footnote text.
#pragma once

#include <QLabel>
#include <QString>
#include <QWidget>

namespace quorvia {

// A rounded box on the window background with a hairline between its rows (like a grouped form).
class GroupBox final : public QWidget {
public:
    explicit GroupBox(QWidget* parent = nullptr);
    // Adds a row under the last one.
    void addRow(QWidget* row);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Text in the secondary colour; `scale` sizes the font against the window's (footnotes < 1).
QLabel* secondaryLabel(const QString& text, double scale = 1.0, QWidget* parent = nullptr);
// Bold text, `scale` times the window's font size.
QLabel* boldLabel(const QString& text, double scale = 1.0, QWidget* parent = nullptr);

}  // namespace quorvia
