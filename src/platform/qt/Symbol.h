// The small pictures of the setup window, drawn as vectors each time they are painted, so they are
// sharp at any device pixel ratio: a ticked and an open step, a touching hand and a plug.
#pragma once

#include <QWidget>

namespace quorvia {

class Symbol final : public QWidget {
public:
    enum class Kind { done, open, touch, cable };

    Symbol(Kind kind, int size, QWidget* parent = nullptr);
    void setKind(Kind kind);
    Kind kind() const { return kind_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind kind_;
};

}  // namespace quorvia
