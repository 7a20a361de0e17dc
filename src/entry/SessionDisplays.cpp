#include "entry/SessionDisplays.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtGui/qguiapplication_platform.h>

#include <vector>

#include "platform/x11/X11Monitors.h"
#include "platform/x11/X11Scale.h"

namespace quorvia {

namespace {

// The server's monitors when Qt draws on X11; nothing on other platforms.
std::vector<QtDisplays::Monitor> x11Monitors() {
    std::vector<QtDisplays::Monitor> list;
    const auto* x11 = qGuiApp == nullptr ? nullptr : qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr) return list;
    for (const X11Monitor& m : X11Monitors::read(x11->display())) {
        list.push_back({m.name, m.connector, {double(m.x), double(m.y), double(m.width), double(m.height)}, m.sizeMM});
    }
    return list;
}

// A Wayland compositor gives each output's place in its logical layout, in the points that the
// back ends post in; the screen's name is the connector. The physical size a compositor reports
// may be made up (headless outputs have none), so it is never believed.
std::vector<QtDisplays::Monitor> waylandOutputs() {
    std::vector<QtDisplays::Monitor> list;
    if (qGuiApp == nullptr) return list;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect g = screen->geometry();
        const std::string name = screen->name().toStdString();
        list.push_back({name, name, {double(g.x()), double(g.y()), double(g.width()), double(g.height())}, {}});
    }
    return list;
}

}  // namespace

QtDisplays sessionDisplays(const DesktopSession& session) {
    if (session.kind == DesktopSession::Kind::wayland) return QtDisplays(waylandOutputs);
    return QtDisplays(x11Monitors, X11Scale::pixelsPerPoint);
}

}  // namespace quorvia
