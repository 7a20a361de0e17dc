// The event-output port in a GNOME Wayland session: mutter's remote-desktop interface on the
// session bus, with a screen-cast session linked to it that records every monitor, so that
// absolute motion has a stream to be placed in (MonitorStreams).
//
// Buttons go as evdev codes, keys as keysyms: mutter finds the key and the Shift level in the
// active layout itself, and drops a keysym that layout lacks (it says so in its own log). A
// shortcut's key the layout lacks (a Latin letter on a Cyrillic layout) goes by its evdev code,
// as the desktop matches shortcuts by key on such layouts. Scrolls are smooth finger scrolls, a
// sixth of an axis unit per point, the scroll ending with the finish flag so that a client can
// glide on its own; a pinch is Ctrl held from its start to its end around discrete wheel steps,
// which every client reads as zoom. A scroll sends no wheel steps besides: mutter turns each step
// into a scroll of its own, so the content would move twice.
//
// Every notification is sent without asking for a reply, on a connection of our own, so posting
// never waits on the compositor; only making a session waits, bounded. The session belongs to that
// connection: mutter ends it when the connection closes, and with it anything held down. When
// mutter ends the session, or leaves the bus, the output says so once, drops events, and makes a
// new session as soon as mutter is there again.
#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "events/WheelOutput.h"
#include "mapping/Geometry.h"
#include "platform/linux/MonitorStreams.h"

struct DBusConnection;
struct DBusMessage;
class QSocketNotifier;

namespace quorvia {

// A monitor as the desktop names and places it.
struct MonitorOutline {
    std::string connector;  // the name mutter knows it by: "DP-1", "eDP-1", "Meta-0"
    Rect points;            // in global points
};

class MutterEventOutput final : public WheelOutput {
public:
    // Mutter answers in milliseconds; one that does not must not hold the start for long.
    static constexpr int callTimeoutMs = 1000;

    // A running session over the bus at `busAddress` (the session bus; see sessionBusAddress()).
    // Nothing, with one log line saying why, when there is no bus, the bus has no remote desktop,
    // or the session does not start. With a Qt application, the bus is read on its event loop;
    // otherwise call dispatch().
    // `layoutHas` tells whether the active keyboard layout has a keysym; without it every keysym
    // counts as there.
    using LayoutHas = std::function<bool(std::uint32_t keysym)>;
    static std::unique_ptr<MutterEventOutput> create(const std::string& busAddress,
                                                     std::vector<MonitorOutline> monitors, LayoutHas layoutHas = {});
    // Lets go of what it holds and ends the session.
    ~MutterEventOutput() override;
    MutterEventOutput(const MutterEventOutput&) = delete;
    MutterEventOutput& operator=(const MutterEventOutput&) = delete;

    void move(Point p) override;
    // Mutter counts clicks itself, from time and place.
    void press(MouseButton button, Point p, int clicks) override;
    void release(MouseButton button, Point p, int clicks) override;
    void drag(Point p, int clicks) override;
    void shortcut(const Shortcut& shortcut, bool down) override;
    void key(std::uint32_t keysym, bool down) override;
    void text(std::string_view utf8) override;

    // The displays changed: what is held goes up, and a new session records the new monitors
    // (mutter records a session's monitors before it starts).
    void setMonitors(std::vector<MonitorOutline> monitors);
    // Reads what the bus has sent (a session closed, mutter leaving or coming back) and acts on it.
    void dispatch();

    // Whether a session takes events now.
    bool live() const { return !session_.empty(); }
    // Where the pointer was last sent: a Wayland client cannot ask the compositor.
    std::optional<Point> lastPoint() const { return lastPoint_; }
    // The monitors with their streams, for tests and the log.
    const std::vector<MonitorStream>& monitors() const { return monitors_; }

private:
    MutterEventOutput(DBusConnection* connection, std::vector<MonitorOutline> monitors, LayoutHas layoutHas);

    // Scroll steps go as smooth finger scrolls where the pointer is, moved to the step's point.
    void wheel(const ScrollStep& step, const WheelTurn& turn) override;
    // Discrete wheel steps at `at`, with Ctrl held.
    void zoom(std::int32_t detents, Point at) override;
    // Ctrl is held for the whole pinch: mutter hands a key and a wheel step sent together to the
    // application in either order, and a step that arrives first scrolls instead of zooming.
    void pinchBegan(Point at) override;
    void pinchEnded() override;

    // Makes and starts a session; the reason it failed otherwise.
    std::optional<std::string> startSession();
    // Waits, bounded, until mutter has made every recorded stream's PipeWire node.
    void awaitStreams();
    void stopSession();
    void releaseHeld();
    // Sends a notification to the session without waiting: one append per argument.
    template <typename... Args>
    void notify(const char* method, const Args&... args);
    void motion(Point p);
    void button(MouseButton button, bool down);
    // A shortcut's key may go by its evdev code where the layout lacks the keysym.
    void keysym(std::uint32_t keysym, bool down, bool shortcutKey = false);
    // The filter of incoming messages (inside, as it needs libdbus's types): notes what happened,
    // and dispatch() acts on it afterwards.
    struct Filter;
    // Runs the filter over what was read, then acts on what it noted.
    void handle();
    void lost(std::string_view line);

    DBusConnection* connection_;
    std::unique_ptr<QSocketNotifier> notifier_;
    // On while messages wait for room in the socket: a release must not wait for the next event.
    std::unique_ptr<QSocketNotifier> writable_;
    std::vector<MonitorOutline> outlines_;
    std::vector<MonitorStream> monitors_;
    std::string session_;     // the remote-desktop session's object path; empty while none runs
    std::string screenCast_;  // its screen-cast session's
    std::vector<std::string> streamsAdded_;  // streams whose PipeWire node mutter has made
    std::optional<Point> lastPoint_;

    LayoutHas layoutHas_;
    std::bitset<2> buttonsHeld_;
    struct HeldKey {
        std::uint32_t keysym = 0;
        std::optional<std::uint16_t> code;  // sent by its evdev code
    };
    std::vector<HeldKey> keysHeld_;  // in the order they went down

    // Set by the filter while dispatching.
    bool sessionClosed_ = false;
    bool mutterLeft_ = false;
    bool mutterBack_ = false;
    bool busLost_ = false;
    bool waitingForMutter_ = false;  // a loss was said; silent until mutter is back
};

}  // namespace quorvia
