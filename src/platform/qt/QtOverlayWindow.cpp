/*
 * Draws touch circles in a translucent window that lets input through. open checks for a
 * compositor, then creates the view or reuses the old one, and the calls that follow pass circles
 * to it by the caller's id. The view keeps them in one map: place and fadeOut change entries, a
 * timer asks for repaints while a circle fades, and paintEvent works out the look of each from the
 * clock. A faded circle stays in the map, unseen, until remove or clear takes it out.
 */
#include "platform/qt/QtOverlayWindow.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <map>
#include <string>

#include "settings/Log.h"

// Last: X11's macros clash with Qt's names.
#include <X11/Xlib.h>

namespace quorvia {

namespace {

constexpr double diameter = 44;
constexpr double border = 2;
constexpr double shadowRadius = 4;
constexpr int frameMilliseconds = 16;  // the fade's frame rate while a circle fades

}  // namespace

class QtOverlayWindow::View final : public QWidget {
public:
    View() {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                       Qt::X11BypassWindowManagerHint | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus);
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        clock_.start();
        // The timer only asks for repaints. Progress comes from clock_, so a late or dropped tick
        // makes a fade coarser but not longer.
        QObject::connect(&fadeTimer_, &QTimer::timeout, this, [this] { stepFades(); });
    }

    struct Circle {
        QPointF at;
        qint64 fadeStart = -1;  // milliseconds on clock_, -1 while the finger is down
        double fadeSeconds = 0;
    };

    void place(std::uint64_t id, QPointF at) {
        // Creates the entry when the id is new. Placing a circle that is fading replaces the whole
        // entry, which ends its fade and shows it at full opacity again.
        Circle& circle = circles_[id];
        update(areaOf(circle.at, 1.5));  // where it was (nothing to clear for a new one)
        circle = Circle{at};
        update(areaOf(at, 1.5));
    }
    void fadeOut(std::uint64_t id, double seconds) {
        const auto it = circles_.find(id);
        if (it == circles_.end()) return;
        it->second.fadeStart = clock_.elapsed();
        it->second.fadeSeconds = seconds;
        // A running timer is left alone, as it already serves every fading circle.
        if (!fadeTimer_.isActive()) fadeTimer_.start(frameMilliseconds);
    }
    void remove(std::uint64_t id) {
        const auto it = circles_.find(id);
        if (it == circles_.end()) return;
        update(areaOf(it->second.at, 1.5));
        circles_.erase(it);
    }
    void clear() {
        circles_.clear();
        fadeTimer_.stop();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qint64 now = clock_.elapsed();
        for (const auto& [id, circle] : circles_) {
            double opacity = 1;
            double scale = 1;
            if (circle.fadeStart >= 0) {
                // Progress from 0 to 1, capped so that late frames do not go past the end. Halfway
                // through, t is 0.5, the opacity 0.5 and the scale 1.25.
                const double t = std::min(1.0, (now - circle.fadeStart) / 1000.0 / circle.fadeSeconds);
                opacity = 1 - t;
                scale = 1 + 0.5 * t;
            }
            if (opacity <= 0) continue;
            painter.setOpacity(opacity);
            const double r = diameter / 2 * scale;
            // A soft shadow just outside the rim, fading outwards, then the disc and its rim.
            painter.setBrush(Qt::NoBrush);
            // Four rings, each one pixel wide, starting at the disc's edge. Their alpha falls with
            // the square of the fade: 89, 50, 22, then 5.
            for (int k = 0; k < static_cast<int>(shadowRadius); ++k) {
                const double fade = 1 - k / shadowRadius;
                painter.setPen(QPen(QColor(0, 0, 0, static_cast<int>(0.35 * 255 * fade * fade)), 1));
                painter.drawEllipse(circle.at, r + k + 0.5, r + k + 0.5);
            }
            painter.setBrush(QColor(255, 255, 255, static_cast<int>(0.28 * 255)));
            painter.setPen(QPen(QColor(255, 255, 255, static_cast<int>(0.85 * 255)), border * scale));
            // The pen straddles the ellipse, so the radius is drawn in by half the rim. At scale 1
            // the ellipse has radius 21 and its rim covers 20 to 22, where the shadow begins.
            painter.drawEllipse(circle.at, r - border * scale / 2, r - border * scale / 2);
        }
    }

private:
    // The area to repaint around a circle. Callers pass 1.5, the largest scale a fade reaches,
    // which gives a half-width of 33 + 4 + 2 + 1 = 40. If the fade grows further in paintEvent,
    // that argument must grow too, or traces stay behind.
    static QRect areaOf(QPointF at, double scale) {
        const double r = diameter / 2 * scale + shadowRadius + border + 1;
        return QRectF(at.x() - r, at.y() - r, 2 * r, 2 * r).toAlignedRect();
    }
    void stepFades() {
        bool fading = false;
        const qint64 now = clock_.elapsed();
        for (const auto& [id, circle] : circles_) {
            if (circle.fadeStart < 0) continue;
            // Asked for before the test for the end, so that a fade that has just finished gets
            // one last repaint to clear it.
            update(areaOf(circle.at, 1.5));
            fading = fading || now - circle.fadeStart < circle.fadeSeconds * 1000;
        }
        if (!fading) fadeTimer_.stop();  // no frames while nothing moves
    }

    std::map<std::uint64_t, Circle> circles_;
    QElapsedTimer clock_;
    QTimer fadeTimer_;
};

QtOverlayWindow::QtOverlayWindow() = default;
QtOverlayWindow::~QtOverlayWindow() = default;

bool QtOverlayWindow::compositorRunning() {
    const auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 == nullptr || x11->display() == nullptr) return false;
    ::Display* display = x11->display();
    // A compositing manager owns the selection named after its screen, "_NET_WM_CM_S0" for screen
    // 0. No owner means no compositor.
    const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
    const Atom selection = XInternAtom(display, name.c_str(), False);
    return XGetSelectionOwner(display, selection) != 0;
}

std::optional<std::uint64_t> QtOverlayWindow::open(const Rect& display) {
    if (!compositorRunning()) {
        if (!saidNoCompositor_) log("touch circles need a compositing window manager; none runs, so they are not shown");
        saidNoCompositor_ = true;
        return std::nullopt;
    }
    if (!view_) view_ = std::make_unique<View>();
    // Drops circles left from an earlier showing, including those placed while the window was
    // hidden.
    view_->clear();
    view_->setGeometry(QRectF(display.x, display.y, display.width, display.height).toAlignedRect());
    view_->show();
    return static_cast<std::uint64_t>(view_->winId());
}

void QtOverlayWindow::close() {
    if (!view_) return;
    view_->clear();
    view_->hide();
}

void QtOverlayWindow::place(std::uint64_t circle, Point at) {
    if (view_) view_->place(circle, QPointF(at.x, at.y));
}

void QtOverlayWindow::fadeOut(std::uint64_t circle, double seconds) {
    if (view_) view_->fadeOut(circle, seconds);
}

void QtOverlayWindow::remove(std::uint64_t circle) {
    if (view_) view_->remove(circle);
}

QWidget* QtOverlayWindow::widget() const { return view_.get(); }

}  // namespace quorvia
