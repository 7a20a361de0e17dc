#include "platform/qt/GuiApplication.h"

#include <QGuiApplication>

#include <clocale>
#include <cstdlib>
#include <string_view>

#include "platform/qt/EventLoop.h"

namespace quorvia {

namespace {

bool named(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && value[0] != '\0';
}

bool headlessPlatform(std::string_view platform) {
    return platform.starts_with("offscreen") || platform.starts_with("minimal");
}

}  // namespace

bool ensureGuiApplication(bool wayland) {
    if (QCoreApplication* app = QCoreApplication::instance()) {
        return qobject_cast<QGuiApplication*>(app) != nullptr &&
               !headlessPlatform(QGuiApplication::platformName().toStdString());
    }
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if ((platform != nullptr && headlessPlatform(platform)) || !named(wayland ? "WAYLAND_DISPLAY" : "DISPLAY")) {
        EventLoop::ensureApplication();
        return false;
    }
    // A display server that is named but unreachable (a stale DISPLAY over ssh, say) would make
    // Qt abort the process; with a fallback list it goes on headless and we use made-up bounds.
    if (platform == nullptr || platform[0] == '\0') {
        qputenv("QT_QPA_PLATFORM", wayland ? "wayland;offscreen" : "xcb;offscreen");
    }
    // Qt keeps references to argc and argv for the application's lifetime.
    static int argc = 1;
    static char name[] = "quorvia";
    static char* argv[] = {name, nullptr};
    // Lives until the process ends, like the core application of EventLoop.
    static QGuiApplication* application = new QGuiApplication(argc, argv);
    // Qt switches the process to the user's locale; our output (capture times, replay and gesture
    // values) must keep a decimal point whatever it is.
    std::setlocale(LC_NUMERIC, "C");
    (void)application;
    return !headlessPlatform(QGuiApplication::platformName().toStdString());
}

}  // namespace quorvia
