#include "platform/x11/X11Connection.h"

// Qt first: Xlib defines macros (Bool, Status, CursorShape) that break Qt's headers.
#include <QSocketNotifier>

#include <X11/Xlib.h>

#include <atomic>
#include <cstdio>

#include "settings/Log.h"

namespace quorvia {

namespace {

std::atomic<int> errors{0};

// Every X error comes here: counted and logged once per kind, never fatal. Requests that fail
// (an unmatched cursor show, a window that went away) only lose their own effect.
int onXError(Display* display, XErrorEvent* error) {
    static std::atomic<bool> logged{false};
    ++errors;
    if (!logged.exchange(true)) {
        char text[128] = {};
        XGetErrorText(display, error->error_code, text, sizeof text - 1);
        log("X error " + std::to_string(static_cast<int>(error->error_code)) + " (" + text + ") on request " +
            std::to_string(static_cast<int>(error->request_code)) + "; going on");
    }
    return 0;
}

int onXIOError(Display*) {
    log("lost the connection to the X server");
    return 0;  // Xlib ends the process after this handler returns
}

}  // namespace

std::unique_ptr<X11Connection> X11Connection::open(const std::string& name) {
    Display* display = XOpenDisplay(name.empty() ? nullptr : name.c_str());
    if (display == nullptr) {
        log("cannot open the X display " + std::string(XDisplayName(name.empty() ? nullptr : name.c_str())) +
            "; desktop output is off");
        return nullptr;
    }
    XSetErrorHandler(onXError);
    XSetIOErrorHandler(onXIOError);
    return std::unique_ptr<X11Connection>(new X11Connection(display));
}

X11Connection::X11Connection(Display* display)
    : display_(display),
      notifier_(std::make_unique<QSocketNotifier>(ConnectionNumber(display), QSocketNotifier::Read)) {
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { dispatchPending(); });
}

X11Connection::~X11Connection() {
    notifier_.reset();
    XCloseDisplay(display_);
}

unsigned long X11Connection::rootWindow() const { return DefaultRootWindow(display_); }

void X11Connection::flush() { XFlush(display_); }

void X11Connection::sync() { XSync(display_, False); }

void X11Connection::addListener(std::function<void(XEvent&)> listener) { listeners_.push_back(std::move(listener)); }

void X11Connection::dispatchPending() {
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        for (const auto& listener : listeners_) listener(event);
    }
}

int X11Connection::errorCount() { return errors.load(); }

}  // namespace quorvia
