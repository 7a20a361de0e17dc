#include "platform/qt/EventLoop.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>

#include <clocale>
#include <cmath>

namespace quorvia::EventLoop {

void ensureApplication() {
    if (QCoreApplication::instance() != nullptr) return;
    // Qt keeps references to argc and argv for the application's lifetime.
    static int argc = 1;
    static char name[] = "quorvia";
    static char* argv[] = {name, nullptr};
    // Lives until the process ends; destroying it at exit would race other static destructors.
    static QCoreApplication* application = new QCoreApplication(argc, argv);
    // Qt switches the process to the user's locale; our output (capture times, replay and gesture
    // values) must keep a decimal point whatever it is.
    std::setlocale(LC_NUMERIC, "C");
    (void)application;
}

int run() {
    ensureApplication();
    return QCoreApplication::exec();
}

void quit(int code) { QCoreApplication::exit(code); }

void post(std::function<void()> work) {
    ensureApplication();
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

bool runUntil(const std::function<bool()>& done, double timeoutSeconds) {
    ensureApplication();
    if (done()) return true;
    bool expired = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    QObject::connect(&deadline, &QTimer::timeout, [&expired] { expired = true; });
    deadline.start(static_cast<int>(std::ceil(std::max(timeoutSeconds, 0.0) * 1000.0)));
    while (!done()) {
        if (expired) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

}  // namespace quorvia::EventLoop
