/*
 * Covers a given rectangle with a dark, see-through sheet showing four calibration targets and a
 * message. The view is made on the first show and reused afterwards, keeping its last index and
 * message until they are updated. An update before the first show is dropped. Escape runs the
 * callback given to the latest show, and closing clears that callback and hides the view.
 */
#include "platform/qt/QtCalibrationWindow.h"

#include <QKeyEvent>
#include <QPainter>
#include <QWidget>
#include <array>

namespace quorvia {

namespace {

// Shares of the view's width and height, clockwise from the top left; the index counts in this
// order. On a 1920 by 1080 view the first target is at (192, 108) and the third at (1728, 972).
constexpr std::array<QPointF, 4> targetFractions{{{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.9}, {0.1, 0.9}}};
const QColor currentColour(255, 149, 0);  // orange: the one to tap

}  // namespace

class QtCalibrationWindow::View final : public QWidget {
public:
    View() {
        // Stays on top of full-screen windows and panels alike, and still takes the keyboard.
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        setAttribute(Qt::WA_TranslucentBackground);
        setWindowTitle(QStringLiteral("Calibration"));
        setFocusPolicy(Qt::StrongFocus);
    }

    std::function<void()> onCancel;
    int index = 0;
    QString message;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) {
            // Called through a copy, because the callback may close the window, which clears
            // onCancel while it would still be running.
            if (const std::function<void()> cancel = onCancel) cancel();
            return;
        }
        QWidget::keyPressEvent(event);
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The alpha is rounded to the nearest whole number: 0.82 * 255 + 0.5 = 209.6, cut to 209.
        // The desktop shows through only because the widget has a translucent background.
        painter.fillRect(rect(), QColor(0, 0, 0, static_cast<int>(0.82 * 255 + 0.5)));
        for (int i = 0; i < static_cast<int>(targetFractions.size()); ++i) {
            const QPointF c(targetFractions[static_cast<std::size_t>(i)].x() * width(),
                            targetFractions[static_cast<std::size_t>(i)].y() * height());
            QColor colour = currentColour;
            double circleWidth = 3.0;
            double crossWidth = 2.0;
            if (i != index) {
                // With index 2, targets 0 and 1 are half-bright, 2 is orange and 3 is faint. An
                // index of 4 draws all of them as done.
                colour = QColor(255, 255, 255, i < index ? 128 : 38);  // done, or still to come
                circleWidth = 1.5;
                crossWidth = 1.0;
            }
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(colour, circleWidth));
            painter.drawEllipse(c, 22, 22);
            painter.setPen(QPen(colour, crossWidth));
            painter.drawLine(QPointF(c.x() - 34, c.y()), QPointF(c.x() + 34, c.y()));
            painter.drawLine(QPointF(c.x(), c.y() - 34), QPointF(c.x(), c.y() + 34));
        }
        QFont font = this->font();
        font.setPixelSize(22);
        font.setWeight(QFont::Medium);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRectF(0, height() / 2.0 - 40, width(), 80), Qt::AlignCenter, message);
    }
};

QtCalibrationWindow::QtCalibrationWindow() = default;
QtCalibrationWindow::~QtCalibrationWindow() = default;

void QtCalibrationWindow::show(const Rect& screen, std::function<void()> onCancel) {
    if (!view_) view_ = std::make_unique<View>();
    view_->onCancel = std::move(onCancel);
    // Display points are Qt's device-independent pixels.
    view_->setGeometry(QRectF(screen.x, screen.y, screen.width, screen.height).toAlignedRect());
    view_->show();
    view_->raise();
    view_->activateWindow();
    view_->setFocus();
}

void QtCalibrationWindow::update(int index, const std::string& message) {
    if (!view_) return;
    view_->index = index;
    view_->message = QString::fromStdString(message);
    view_->update();
}

void QtCalibrationWindow::close() {
    if (!view_) return;
    // Lets go of whatever the callback captured; the next show sets a new one.
    view_->onCancel = nullptr;
    view_->hide();
}

QWidget* QtCalibrationWindow::widget() const { return view_.get(); }

}  // namespace quorvia
