// An on/off switch: a checkable button drawn as a track with a knob, in the accent colour when
// on. Space toggles it; its accessible name is the row's title.
#pragma once

#include <QAbstractButton>

namespace quorvia {

class Switch final : public QAbstractButton {
public:
    explicit Switch(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace quorvia
