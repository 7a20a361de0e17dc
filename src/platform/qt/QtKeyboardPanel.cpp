#include "platform/qt/QtKeyboardPanel.h"

#include <QFont>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>
#include <vector>

#include "platform/qt/QtOverlayWindow.h"

namespace quorvia {

namespace {

constexpr double cornerRadius = 16;  // the panel's two top corners

QColor fillColour(KeyFace::Fill fill) {
    switch (fill) {
        case KeyFace::Fill::pressed:
            return QColor::fromRgbF(0.7f, 0.7f, 0.7f);
        case KeyFace::Fill::latched:
            return QColor(10, 132, 255);  // the desktop's accent blue
        case KeyFace::Fill::character:
            return QColor::fromRgbF(0.45f, 0.45f, 0.45f);
        case KeyFace::Fill::function:
            return QColor::fromRgbF(0.32f, 0.32f, 0.32f);
    }
    return {};
}

}  // namespace

class QtKeyboardPanel::View final : public QWidget {
public:
    explicit View(QtKeyboardPanel& owner) : owner_(owner), translucent_(QtOverlayWindow::compositorRunning()) {
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint |
                       Qt::WindowDoesNotAcceptFocus);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TranslucentBackground, translucent_);
        setFocusPolicy(Qt::NoFocus);
    }

    void setKeys(std::span<const KeyView> keys) {
        keys_.assign(keys.begin(), keys.end());
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // The panel: rounded at the top, square where it rests on the display's bottom edge.
        const QRectF all = QRectF(rect());
        QPainterPath panel;
        panel.moveTo(all.bottomLeft());
        panel.lineTo(all.left(), all.top() + cornerRadius);
        panel.quadTo(all.topLeft(), QPointF(all.left() + cornerRadius, all.top()));
        panel.lineTo(all.right() - cornerRadius, all.top());
        panel.quadTo(all.topRight(), QPointF(all.right(), all.top() + cornerRadius));
        panel.lineTo(all.bottomRight());
        panel.closeSubpath();
        if (translucent_) painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillPath(panel, translucent_ ? QColor(28, 28, 30, 215) : QColor(28, 28, 30));
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);

        QFont font = painter.font();
        for (const KeyView& key : keys_) {
            const KeyFace face = faceOf(key);
            const QRectF body(face.body.x, face.body.y, face.body.width, face.body.height);
            painter.setPen(Qt::NoPen);
            painter.setBrush(fillColour(face.fill));
            painter.drawRoundedRect(body, KeyFace::cornerRadius, KeyFace::cornerRadius);
            if (face.label.empty()) continue;
            font.setPixelSize(static_cast<int>(face.fontPoints));
            painter.setFont(font);
            painter.setPen(face.fill == KeyFace::Fill::pressed ? QColor(20, 20, 20) : QColor(Qt::white));
            painter.drawText(body, Qt::AlignCenter, QString::fromUtf8(face.label.data(), static_cast<qsizetype>(face.label.size())));
        }
    }

    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && owner_.onMouseDown) owner_.onMouseDown(pointOf(event));
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if ((event->buttons() & Qt::LeftButton) != 0 && owner_.onMouseDragged) owner_.onMouseDragged(pointOf(event));
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && owner_.onMouseUp) owner_.onMouseUp(pointOf(event));
    }
    // A fast second tap on a key is a second key press, not a double click.
    void mouseDoubleClickEvent(QMouseEvent* event) override { mousePressEvent(event); }

private:
    static Point pointOf(const QMouseEvent* event) { return {event->position().x(), event->position().y()}; }

    QtKeyboardPanel& owner_;
    bool translucent_;
    std::vector<KeyView> keys_;
};

QtKeyboardPanel::QtKeyboardPanel() = default;
QtKeyboardPanel::~QtKeyboardPanel() = default;

void QtKeyboardPanel::create(const Rect& frame) {
    view_ = std::make_unique<View>(*this);
    view_->setGeometry(QRectF(frame.x, frame.y, frame.width, frame.height).toAlignedRect());
}

void QtKeyboardPanel::destroy() { view_.reset(); }

void QtKeyboardPanel::show() {
    if (!view_) return;
    view_->show();
    view_->raise();
}

void QtKeyboardPanel::hide() {
    if (view_) view_->hide();
}

bool QtKeyboardPanel::visible() const { return view_ && view_->isVisible(); }

void QtKeyboardPanel::draw(std::span<const KeyView> keys) {
    if (view_) view_->setKeys(keys);
}

QWidget* QtKeyboardPanel::widget() const { return view_.get(); }

}  // namespace quorvia
