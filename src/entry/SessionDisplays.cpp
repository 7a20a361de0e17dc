#include "entry/SessionDisplays.h"

#include <QGuiApplication>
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

}  // namespace

QtDisplays sessionDisplays() { return QtDisplays(x11Monitors, X11Scale::pixelsPerPoint); }

}  // namespace quorvia
