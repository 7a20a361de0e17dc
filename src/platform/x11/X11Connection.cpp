#include "platform/x11/X11Connection.h"

// Qt first: Xlib defines macros (Bool, Status, CursorShape) that break Qt's headers.
#include <QSocketNotifier>

#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "settings/Log.h"

namespace quorvia {

namespace {

std::atomic<int> errors{0};

// The open connections, so the fatal I/O handler (which Xlib gives only the Display) finds the
// lost one's handlers. Main thread only, like the connections themselves.
std::vector<X11Connection*>& openConnections() {
    static std::vector<X11Connection*> connections;
    return connections;
}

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

}  // namespace

int X11Connection::onIOError(Display* display) {
    // A handler's own connection may fail in turn and bring us back here: run them only once.
    static bool handling = false;
    if (handling) return 0;
    handling = true;
    log("lost the connection to the X server");
    for (X11Connection* connection : openConnections()) {
        if (connection->display_ != display) continue;
        for (const auto& handler : connection->lostHandlers_) {
            try {
                handler(connection->displayName_);
            } catch (...) {
                // Xlib called us from C; nothing may unwind through it.
            }
        }
    }
    return 0;  // Xlib ends the process after this handler returns
}

std::unique_ptr<X11Connection> X11Connection::open(const std::string& name) {
    Display* display = XOpenDisplay(name.empty() ? nullptr : name.c_str());
    if (display == nullptr) {
        log("cannot open the X display " + std::string(XDisplayName(name.empty() ? nullptr : name.c_str())) +
            "; desktop output is off");
        return nullptr;
    }
    XSetErrorHandler(onXError);
    XSetIOErrorHandler(onIOError);
    return std::unique_ptr<X11Connection>(new X11Connection(display));
}

X11Connection::X11Connection(Display* display)
    : display_(display),
      displayName_(DisplayString(display)),
      notifier_(std::make_unique<QSocketNotifier>(ConnectionNumber(display), QSocketNotifier::Read)) {
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { dispatchPending(); });
    openConnections().push_back(this);
}

X11Connection::~X11Connection() {
    auto& connections = openConnections();
    connections.erase(std::remove(connections.begin(), connections.end(), this), connections.end());
    notifier_.reset();
    XCloseDisplay(display_);
}

unsigned long X11Connection::rootWindow() const { return DefaultRootWindow(display_); }

void X11Connection::flush() { XFlush(display_); }

void X11Connection::sync() { XSync(display_, False); }

void X11Connection::addListener(std::function<void(XEvent&)> listener) { listeners_.push_back(std::move(listener)); }

void X11Connection::addLostHandler(std::function<void(const std::string&)> handler) {
    lostHandlers_.push_back(std::move(handler));
}

void X11Connection::dispatchPending() {
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        for (const auto& listener : listeners_) listener(event);
    }
}

int X11Connection::errorCount() { return errors.load(); }

}  // namespace quorvia
