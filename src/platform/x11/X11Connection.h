// The program's one connection to the X server, living on the Qt event loop.
//
// Requests are flushed, never synced, so nothing waits on the server. Incoming events are read
// when the connection's socket becomes readable and handed to the listeners. X errors go to our
// own handler: Xlib's default one ends the process, and an unmatched cursor show (BadMatch) or a
// window that vanished must never do that. A lost connection is Xlib's fatal I/O path: it is
// logged once, the lost handlers run, and the process ends as Xlib requires.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

typedef struct _XDisplay Display;
typedef union _XEvent XEvent;
class QSocketNotifier;

namespace quorvia {

class X11Connection {
public:
    // Opens the display named by DISPLAY (or `name` when given). Nothing when there is no X
    // server to talk to; the reason is logged once.
    static std::unique_ptr<X11Connection> open(const std::string& name = {});
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    ::Display* display() const { return display_; }
    unsigned long rootWindow() const;

    // Sends what is queued without waiting for an answer.
    void flush();
    // Waits until the server has handled every request. Never on the input path: for start-up
    // and for tests that look at the screen.
    void sync();

    // Called for each event read from the server.
    void addListener(std::function<void(XEvent&)> listener);
    // Reads and dispatches every event already queued; the socket notifier calls it.
    void dispatchPending();

    // Runs when the connection to the server is lost, with the display's name, just before Xlib
    // ends the process: the last chance to undo what the server still holds for us (a pressed
    // button) through a connection of the handler's own. Handlers must not throw.
    void addLostHandler(std::function<void(const std::string& displayName)> handler);

    // The X errors seen since the connection opened (our handler counts them), for tests.
    static int errorCount();

private:
    explicit X11Connection(::Display* display);
    // Xlib's fatal I/O error handler: logs, runs the lost connection's handlers, returns.
    static int onIOError(::Display* display);

    ::Display* display_;
    std::string displayName_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::vector<std::function<void(XEvent&)>> listeners_;
    std::vector<std::function<void(const std::string&)>> lostHandlers_;
};

}  // namespace quorvia
