#include "platform/qt/QtKeyboardPanel.h"

#include <QFont>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>
#include <array>
#include <vector>

#include "platform/qt/QtOverlayWindow.h"

// Xlib after Qt: its macros break Qt's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace quorvia {

namespace {

constexpr double cornerRadius = 16;  // the panel's two top corners

::Display* x11Display() {
    const auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 != nullptr ? x11->display() : nullptr;
}

// Makes the panel's window a dock: the window manager keeps it in front, never focuses it and
// honours its strut. Set before the window is first mapped, when managers read it.
void markAsDock(::Display* display, ::Window window) {
    const Atom dock = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DOCK", False);
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&dock), 1);
    // On every workspace, as the keyboard follows the user there.
    const unsigned long everyDesktop = 0xFFFFFFFF;
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_DESKTOP", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&everyDesktop), 1);
}

// Reserves the band of the screen the panel covers, from its top edge down to the bottom of the
// root window, over the panel's width: the window manager then fits maximised windows above it.
// A strut counts from the root window's edge, so a display that ends above the root window's
// bottom reserves the rows below it too (the most that _NET_WM_STRUT_PARTIAL can say).
void reserveStrut(::Display* display, ::Window window, const QRect& frame) {
    XWindowAttributes root{};
    if (XGetWindowAttributes(display, DefaultRootWindow(display), &root) == 0) return;
    const long bottom = root.height - frame.top();
    if (bottom <= 0) return;
    // left, right, top, bottom, then the start and end of each: left_y, right_y, top_x, bottom_x.
    const std::array<long, 12> partial{0, 0, 0, bottom, 0, 0, 0, 0, 0, 0, frame.left(), frame.right()};
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(partial.data()),
                    static_cast<int>(partial.size()));
    // Older managers read only the whole-edge form.
    const std::array<long, 4> whole{0, 0, 0, bottom};
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_STRUT", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(whole.data()), static_cast<int>(whole.size()));
}

void releaseStrut(::Display* display, ::Window window) {
    XDeleteProperty(display, window, XInternAtom(display, "_NET_WM_STRUT_PARTIAL", False));
    XDeleteProperty(display, window, XInternAtom(display, "_NET_WM_STRUT", False));
}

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
        // A managed window (not override-redirect), so that the window manager reads its strut.
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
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
    if (::Display* display = x11Display()) {
        // The strut in the X server's pixels: Qt's geometry times its scale.
        const qreal scale = view_->devicePixelRatioF();
        const QRect frame = view_->geometry();
        const auto window = static_cast<::Window>(view_->winId());
        // Again before every map: Qt writes its own window type when it makes the window.
        markAsDock(display, window);
        reserveStrut(display, window,
                     QRectF(frame.x() * scale, frame.y() * scale, frame.width() * scale, frame.height() * scale)
                         .toAlignedRect());
    }
    view_->show();
    view_->raise();
}

void QtKeyboardPanel::hide() {
    if (!view_) return;
    view_->hide();
    if (::Display* display = x11Display()) {
        releaseStrut(display, static_cast<::Window>(view_->winId()));
        XFlush(display);
    }
}

bool QtKeyboardPanel::visible() const { return view_ && view_->isVisible(); }

void QtKeyboardPanel::draw(std::span<const KeyView> keys) {
    if (view_) view_->setKeys(keys);
}

QWidget* QtKeyboardPanel::widget() const { return view_.get(); }

}  // namespace quorvia
