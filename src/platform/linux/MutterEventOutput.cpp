#include "platform/linux/MutterEventOutput.h"

#include <dbus/dbus.h>
#include <linux/input-event-codes.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

#include "events/CodePoints.h"
#include "events/EvdevKeys.h"
#include "settings/Log.h"

namespace quorvia {

namespace {

constexpr const char* remoteDesktopName = "org.gnome.Mutter.RemoteDesktop";
constexpr const char* remoteDesktopPath = "/org/gnome/Mutter/RemoteDesktop";
constexpr const char* remoteDesktopSession = "org.gnome.Mutter.RemoteDesktop.Session";
constexpr const char* screenCastName = "org.gnome.Mutter.ScreenCast";
constexpr const char* screenCastPath = "/org/gnome/Mutter/ScreenCast";
constexpr const char* screenCastSession = "org.gnome.Mutter.ScreenCast.Session";
constexpr const char* screenCastStream = "org.gnome.Mutter.ScreenCast.Stream";
constexpr const char* properties = "org.freedesktop.DBus.Properties";

// NotifyPointerAxis flags.
constexpr std::uint32_t axisFinish = 1;        // the fingers are lifted: the scroll is over
constexpr std::uint32_t axisSourceFinger = 4;  // as a touchpad's: clients may glide after it
// The axis value of a point of finger travel. Clients scale a finger scroll's value by far more
// than a pixel a unit: GTK 3 takes a tenth of pow(page height, 2/3) pixels (9 in a screen-high text
// view, 5 in a 400-pixel one), Qt three lines per ten units (4 pixels with 14-pixel lines). A sixth
// puts the two on either side of the fingers' travel: Qt's plain text a little short of it, GTK
// a little past it in a tall view.
constexpr double axisValuePerPoint = 1.0 / 6;
// NotifyPointerAxisDiscrete's vertical axis; a positive step turns the wheel down.
constexpr std::uint32_t verticalAxis = 0;

struct MessageUnref {
    void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
using Message = std::unique_ptr<DBusMessage, MessageUnref>;

// One append per argument type of the notifications.
// libdbus ends the process on a string that is not UTF-8: such a name is refused here.
bool append(DBusMessageIter& it, const char* value) {
    return dbus_validate_utf8(value, nullptr) && dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &value) != 0;
}
bool append(DBusMessageIter& it, const std::string& value) {
    return append(it, value.c_str());
}
bool append(DBusMessageIter& it, double value) {
    return dbus_message_iter_append_basic(&it, DBUS_TYPE_DOUBLE, &value) != 0;
}
bool append(DBusMessageIter& it, std::int32_t value) {
    return dbus_message_iter_append_basic(&it, DBUS_TYPE_INT32, &value) != 0;
}
bool append(DBusMessageIter& it, std::uint32_t value) {
    return dbus_message_iter_append_basic(&it, DBUS_TYPE_UINT32, &value) != 0;
}
bool append(DBusMessageIter& it, bool value) {
    const dbus_bool_t flag = value ? TRUE : FALSE;
    return dbus_message_iter_append_basic(&it, DBUS_TYPE_BOOLEAN, &flag) != 0;
}

// An a{sv} with at most one string entry.
bool appendOptions(DBusMessageIter& it, const char* key = nullptr, const char* value = nullptr) {
    DBusMessageIter dict;
    if (!dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "{sv}", &dict)) return false;
    bool ok = true;
    if (key != nullptr) {
        DBusMessageIter entry;
        DBusMessageIter variant;
        ok = dbus_message_iter_open_container(&dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry) &&
             dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key) &&
             dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "s", &variant) &&
             dbus_message_iter_append_basic(&variant, DBUS_TYPE_STRING, &value) &&
             dbus_message_iter_close_container(&entry, &variant) && dbus_message_iter_close_container(&dict, &entry);
    }
    return dbus_message_iter_close_container(&it, &dict) && ok;
}

// A method call that waits for its answer, at most callTimeoutMs; the reply, or nothing with the
// error in `why`. `arguments` appends the call's arguments.
template <typename Arguments>
Message call(DBusConnection* connection, const char* destination, const std::string& path, const char* interface,
             const char* method, Arguments arguments, std::string& why) {
    Message message(dbus_message_new_method_call(destination, path.c_str(), interface, method));
    if (!message) {
        why = "out of memory";
        return nullptr;
    }
    // A desktop without mutter must not have the bus start anything in its place.
    dbus_message_set_auto_start(message.get(), FALSE);
    DBusMessageIter it;
    dbus_message_iter_init_append(message.get(), &it);
    if (!arguments(it)) {
        why = "out of memory";
        return nullptr;
    }
    DBusError error;
    dbus_error_init(&error);
    Message reply(
        dbus_connection_send_with_reply_and_block(connection, message.get(), MutterEventOutput::callTimeoutMs, &error));
    if (!reply) {
        why = std::string(method) + ": " + (error.message != nullptr ? error.message : "no answer");
        dbus_error_free(&error);
    }
    return reply;
}

const auto noArguments = [](DBusMessageIter&) { return true; };

// The reply's first argument, an object path; empty when it is none.
std::string objectPath(DBusMessage* reply) {
    const char* path = nullptr;
    DBusMessageIter it;
    if (!dbus_message_iter_init(reply, &it) || dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_OBJECT_PATH) return {};
    dbus_message_iter_get_basic(&it, &path);
    return path != nullptr ? path : "";
}

// Properties.Get's variant, opened into `value`.
bool openVariant(DBusMessage* reply, DBusMessageIter& it, DBusMessageIter& value) {
    if (!dbus_message_iter_init(reply, &it) || dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_VARIANT) return false;
    dbus_message_iter_recurse(&it, &value);
    return true;
}

// The "size" (width, height) in a stream's Parameters, in pixels.
std::optional<std::pair<std::int32_t, std::int32_t>> streamSize(DBusMessage* reply) {
    DBusMessageIter it;
    DBusMessageIter dict;
    if (!openVariant(reply, it, dict) || dbus_message_iter_get_arg_type(&dict) != DBUS_TYPE_ARRAY) return std::nullopt;
    DBusMessageIter entry;
    for (dbus_message_iter_recurse(&dict, &entry); dbus_message_iter_get_arg_type(&entry) == DBUS_TYPE_DICT_ENTRY;
         dbus_message_iter_next(&entry)) {
        DBusMessageIter field;
        dbus_message_iter_recurse(&entry, &field);
        const char* key = nullptr;
        if (dbus_message_iter_get_arg_type(&field) != DBUS_TYPE_STRING) continue;
        dbus_message_iter_get_basic(&field, &key);
        if (std::strcmp(key, "size") != 0 || !dbus_message_iter_next(&field)) continue;
        DBusMessageIter variant;
        DBusMessageIter pair;
        dbus_message_iter_recurse(&field, &variant);
        if (dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_STRUCT) return std::nullopt;
        dbus_message_iter_recurse(&variant, &pair);
        std::int32_t size[2] = {0, 0};
        for (std::int32_t& value : size) {
            if (dbus_message_iter_get_arg_type(&pair) != DBUS_TYPE_INT32) return std::nullopt;
            dbus_message_iter_get_basic(&pair, &value);
            dbus_message_iter_next(&pair);
        }
        return std::pair{size[0], size[1]};
    }
    return std::nullopt;
}

// A private connection to the bus at `address`; null with the reason in `why`.
DBusConnection* openBus(const std::string& address, std::string& why) {
    if (address.empty()) {
        why = "no session bus";
        return nullptr;
    }
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* connection = dbus_connection_open_private(address.c_str(), &error);
    if (connection != nullptr) {
        // A bus that goes away must not end the driver.
        dbus_connection_set_exit_on_disconnect(connection, FALSE);
        if (dbus_bus_register(connection, &error)) return connection;
        dbus_connection_close(connection);
        dbus_connection_unref(connection);
    }
    why = error.message != nullptr ? error.message : "cannot connect to the session bus";
    dbus_error_free(&error);
    return nullptr;
}

// A scroll's points as the axis counts them, the other way round; no zero is negative.
double against(std::int32_t points) {
    return points == 0 ? 0.0 : -points * axisValuePerPoint;
}

int buttonCode(MouseButton button) {
    return button == MouseButton::left ? BTN_LEFT : BTN_RIGHT;
}
std::size_t buttonIndex(MouseButton button) {
    return button == MouseButton::left ? 0 : 1;
}

}  // namespace

// ---- the session ------------------------------------------------------------------------------

struct MutterEventOutput::Filter {
    static DBusHandlerResult heard(DBusConnection* connection, DBusMessage* message, void* self);
};

std::unique_ptr<MutterEventOutput> MutterEventOutput::create(const std::string& busAddress,
                                                             std::vector<MonitorOutline> monitors, LayoutHas layoutHas) {
    dbus_threads_init_default();  // Qt's D-Bus thread uses the same library
    std::string why;
    DBusConnection* connection = openBus(busAddress, why);
    if (connection == nullptr) {
        log("cannot post through GNOME's remote desktop (" + why + ")");
        return nullptr;
    }
    std::unique_ptr<MutterEventOutput> output(new MutterEventOutput(connection, std::move(monitors), std::move(layoutHas)));
    if (const std::optional<std::string> failed = output->startSession()) {
        log("cannot post through GNOME's remote desktop (" + *failed + ")");
        return nullptr;
    }
    output->dispatch();
    return output;
}

MutterEventOutput::MutterEventOutput(DBusConnection* connection, std::vector<MonitorOutline> monitors,
                                     LayoutHas layoutHas)
    : WheelOutput("rotation has no GNOME remote desktop event; rotate gestures are skipped"),
      connection_(connection),
      outlines_(std::move(monitors)),
      layoutHas_(std::move(layoutHas)) {
    dbus_connection_add_filter(connection_, &Filter::heard, this, nullptr);
    // Watched before the first session exists, so that no loss goes unseen; the rules are sent
    // without waiting for the bus to confirm them.
    dbus_bus_add_match(connection_, "type='signal',interface='org.gnome.Mutter.RemoteDesktop.Session',member='Closed'",
                       nullptr);
    dbus_bus_add_match(connection_,
                       "type='signal',interface='org.gnome.Mutter.ScreenCast.Stream',member='PipeWireStreamAdded'",
                       nullptr);
    dbus_bus_add_match(connection_,
                       "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
                       "member='NameOwnerChanged',arg0='org.gnome.Mutter.RemoteDesktop'",
                       nullptr);
    int fd = -1;
    if (QCoreApplication::instance() != nullptr && dbus_connection_get_unix_fd(connection_, &fd)) {
        notifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { dispatch(); });
        writable_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
        writable_->setEnabled(false);
        QObject::connect(writable_.get(), &QSocketNotifier::activated, [this] {
            dbus_connection_read_write(connection_, 0);
            writable_->setEnabled(dbus_connection_has_messages_to_send(connection_) != 0);
        });
    }
}

MutterEventOutput::~MutterEventOutput() {
    notifier_.reset();
    writable_.reset();
    releaseHeld();
    stopSession();
    dbus_connection_flush(connection_);
    dbus_connection_remove_filter(connection_, &Filter::heard, this);
    dbus_connection_close(connection_);
    dbus_connection_unref(connection_);
}

std::optional<std::string> MutterEventOutput::startSession() {
    streamsAdded_.clear();
    std::string why;
    Message created =
        call(connection_, remoteDesktopName, remoteDesktopPath, remoteDesktopName, "CreateSession", noArguments, why);
    if (!created) return why;
    // An empty path is a malformed answer; libdbus would end the process on any call to it.
    const std::string session = objectPath(created.get());
    if (session.empty()) return std::string("CreateSession: no session in the answer");
    // From here on a failure ends the half-made session; mutter would end it with the connection.
    const auto abandon = [&](std::string reason) {
        Message stop(dbus_message_new_method_call(remoteDesktopName, session.c_str(), remoteDesktopSession, "Stop"));
        if (stop) {
            dbus_message_set_no_reply(stop.get(), TRUE);
            dbus_connection_send(connection_, stop.get(), nullptr);
        }
        return std::optional<std::string>(std::move(reason));
    };
    Message id = call(
        connection_, remoteDesktopName, session, properties, "Get",
        [](DBusMessageIter& it) { return append(it, remoteDesktopSession) && append(it, "SessionId"); }, why);
    DBusMessageIter it;
    DBusMessageIter value;
    const char* sessionId = nullptr;
    if (!id || !openVariant(id.get(), it, value) || dbus_message_iter_get_arg_type(&value) != DBUS_TYPE_STRING) {
        return abandon(id ? "SessionId: not a string" : why);
    }
    dbus_message_iter_get_basic(&value, &sessionId);
    Message cast = call(
        connection_, screenCastName, screenCastPath, screenCastName, "CreateSession",
        [&](DBusMessageIter& args) { return appendOptions(args, "remote-desktop-session-id", sessionId); }, why);
    const std::string screenCast = cast ? objectPath(cast.get()) : std::string();
    if (screenCast.empty()) return abandon(cast ? "CreateSession: no screen-cast session in the answer" : why);

    std::vector<MonitorStream> monitors;
    for (const MonitorOutline& outline : outlines_) {
        MonitorStream monitor{outline.connector, outline.points, {}, 1};
        Message recorded = call(
            connection_, screenCastName, screenCast, screenCastSession, "RecordMonitor",
            [&](DBusMessageIter& args) { return append(args, outline.connector) && appendOptions(args); }, why);
        if (recorded) monitor.stream = objectPath(recorded.get());
        if (monitor.stream.empty()) {
            log("cannot record display " + outline.connector + " (" + (recorded ? "no stream in the answer" : why) +
                "); the pointer does not reach it");
        } else {
            // The stream's pixels are the monitor's physical ones where the desktop scales.
            Message parameters = call(
                connection_, screenCastName, monitor.stream, properties, "Get",
                [](DBusMessageIter& args) { return append(args, screenCastStream) && append(args, "Parameters"); },
                why);
            const auto size = parameters ? streamSize(parameters.get()) : std::nullopt;
            if (size && size->first > 0 && outline.points.width > 0) {
                monitor.pixelsPerPoint = size->first / outline.points.width;
            }
        }
        monitors.push_back(std::move(monitor));
    }
    if (!call(connection_, remoteDesktopName, session, remoteDesktopSession, "Start", noArguments, why)) {
        return abandon(why);
    }
    session_ = session;
    screenCast_ = screenCast;
    monitors_ = std::move(monitors);
    waitingForMutter_ = false;
    awaitStreams();
    return std::nullopt;
}

// Mutter places absolute motion only in a stream whose PipeWire node exists; before that it drops
// the motion, and a click that follows lands wherever the pointer was. The nodes come within
// milliseconds of the start, so the start waits for them, bounded.
void MutterEventOutput::awaitStreams() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(callTimeoutMs);
    const auto allAdded = [this] {
        return std::all_of(monitors_.begin(), monitors_.end(), [this](const MonitorStream& m) {
            return m.stream.empty() ||
                   std::find(streamsAdded_.begin(), streamsAdded_.end(), m.stream) != streamsAdded_.end();
        });
    };
    while (!allAdded() && !busLost_) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            log("GNOME's remote desktop has not started every display's stream yet; motion there may be lost "
                "until it has");
            return;
        }
        if (!dbus_connection_read_write_dispatch(connection_, static_cast<int>(left.count()))) busLost_ = true;
    }
}

void MutterEventOutput::stopSession() {
    if (session_.empty()) return;
    Message stop(dbus_message_new_method_call(remoteDesktopName, session_.c_str(), remoteDesktopSession, "Stop"));
    if (stop) {
        dbus_message_set_no_reply(stop.get(), TRUE);
        dbus_connection_send(connection_, stop.get(), nullptr);
    }
    session_.clear();
    screenCast_.clear();
    for (MonitorStream& monitor : monitors_) monitor.stream.clear();
}

void MutterEventOutput::setMonitors(std::vector<MonitorOutline> monitors) {
    releaseHeld();
    stopSession();
    outlines_ = std::move(monitors);
    if (waitingForMutter_) return;  // the new monitors are recorded when mutter is back
    if (const std::optional<std::string> failed = startSession()) {
        log("cannot make a GNOME remote desktop session for the new displays (" + *failed +
            "); events are dropped until mutter is back");
        waitingForMutter_ = true;
    }
    dispatch();
}

// ---- what the bus says ------------------------------------------------------------------------

DBusHandlerResult MutterEventOutput::Filter::heard(DBusConnection*, DBusMessage* message, void* data) {
    auto& self = *static_cast<MutterEventOutput*>(data);
    if (dbus_message_is_signal(message, remoteDesktopSession, "Closed")) {
        const char* path = dbus_message_get_path(message);
        if (path != nullptr && path == self.session_) self.sessionClosed_ = true;
    } else if (dbus_message_is_signal(message, "org.freedesktop.DBus", "NameOwnerChanged")) {
        const char* name = nullptr;
        const char* oldOwner = nullptr;
        const char* newOwner = nullptr;
        if (dbus_message_get_args(message, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING, &oldOwner,
                                  DBUS_TYPE_STRING, &newOwner, DBUS_TYPE_INVALID) &&
            std::strcmp(name, remoteDesktopName) == 0) {
            if (*newOwner == '\0') {
                self.mutterLeft_ = true;
                self.mutterBack_ = false;
            } else {
                self.mutterBack_ = true;
            }
        }
    } else if (dbus_message_is_signal(message, screenCastStream, "PipeWireStreamAdded")) {
        if (const char* path = dbus_message_get_path(message)) self.streamsAdded_.emplace_back(path);
    } else if (dbus_message_is_signal(message, DBUS_INTERFACE_LOCAL, "Disconnected")) {
        self.busLost_ = true;
    }
    return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
}

void MutterEventOutput::lost(std::string_view line) {
    // Mutter let go of what the session held when it ended it.
    buttonsHeld_.reset();
    keysHeld_.clear();
    session_.clear();
    screenCast_.clear();
    for (MonitorStream& monitor : monitors_) monitor.stream.clear();
    if (!waitingForMutter_) log(line);
    waitingForMutter_ = true;
}

void MutterEventOutput::dispatch() {
    if (busLost_) return;
    if (!dbus_connection_read_write(connection_, 0)) busLost_ = true;
    handle();
    // Signals that came while a new session was being made were read with its answers, and the
    // socket will not say so again.
    while (!busLost_ && dbus_connection_get_dispatch_status(connection_) == DBUS_DISPATCH_DATA_REMAINS) handle();
}

void MutterEventOutput::handle() {
    while (dbus_connection_dispatch(connection_) == DBUS_DISPATCH_DATA_REMAINS) {
    }
    if (busLost_) {
        notifier_.reset();  // a closed socket stays readable
        writable_.reset();
        lost("the session bus is gone; GNOME remote desktop events are dropped");
        return;
    }
    if (std::exchange(mutterLeft_, false)) {
        lost("mutter left the session bus; events are dropped until it is back");
    } else if (std::exchange(sessionClosed_, false) && !session_.empty()) {
        // Mutter ends a session when the user stops sharing, or when it quits: try a new one at once.
        session_.clear();
        if (const std::optional<std::string> failed = startSession()) {
            lost("the GNOME remote desktop session was closed, and no new one starts (" + *failed +
                 "); events are dropped until mutter is back");
        } else {
            buttonsHeld_.reset();
            keysHeld_.clear();
            log("the GNOME remote desktop session was closed; posting through a new one");
        }
    }
    if (std::exchange(mutterBack_, false) && waitingForMutter_) {
        if (const std::optional<std::string> failed = startSession()) {
            log("mutter is back, but no GNOME remote desktop session starts (" + *failed + ")");
        } else {
            log("mutter is back; posting through a new GNOME remote desktop session");
        }
    }
}

// ---- notifications ----------------------------------------------------------------------------

template <typename... Args>
void MutterEventOutput::notify(const char* method, const Args&... args) {
    if (session_.empty()) return;
    Message message(dbus_message_new_method_call(remoteDesktopName, session_.c_str(), remoteDesktopSession, method));
    if (!message) return;
    dbus_message_set_no_reply(message.get(), TRUE);
    dbus_message_set_auto_start(message.get(), FALSE);
    DBusMessageIter it;
    dbus_message_iter_init_append(message.get(), &it);
    if (!(append(it, args) && ...)) return;
    // Queued and written as far as the socket takes it now, never waiting: the rest goes with the
    // next message or the next read of the bus.
    dbus_connection_send(connection_, message.get(), nullptr);
    if (writable_ && !writable_->isEnabled() && dbus_connection_has_messages_to_send(connection_)) {
        writable_->setEnabled(true);
    }
}

void MutterEventOutput::motion(Point p) {
    // The pointer stays where it was sent: a motion to the same point would reach the window as one.
    if (lastPoint_ == p) return;
    const std::optional<StreamPoint> at = streamPoint(monitors_, p);
    if (!at) return;
    notify("NotifyPointerMotionAbsolute", monitors_[at->monitor].stream, at->x, at->y);
    lastPoint_ = p;
}

void MutterEventOutput::button(MouseButton which, bool down) {
    if (session_.empty() || buttonsHeld_.test(buttonIndex(which)) == down) return;
    notify("NotifyPointerButton", static_cast<std::int32_t>(buttonCode(which)), down);
    buttonsHeld_.set(buttonIndex(which), down);
}

void MutterEventOutput::keysym(std::uint32_t keysym, bool down, bool shortcutKey) {
    if (session_.empty()) return;
    const auto held =
        std::find_if(keysHeld_.begin(), keysHeld_.end(), [keysym](const HeldKey& k) { return k.keysym == keysym; });
    if ((held != keysHeld_.end()) == down) return;  // pairs only: nothing goes down twice or up unheld
    if (down) {
        HeldKey key{keysym, std::nullopt};
        if (shortcutKey && layoutHas_ && !layoutHas_(keysym)) key.code = evdevKey(keysym);
        if (key.code) {
            notify("NotifyKeyboardKeycode", static_cast<std::uint32_t>(*key.code), true);
        } else {
            notify("NotifyKeyboardKeysym", keysym, true);
        }
        keysHeld_.push_back(key);
    } else {
        // Up the way it went down, whatever the layout is now.
        if (held->code) {
            notify("NotifyKeyboardKeycode", static_cast<std::uint32_t>(*held->code), false);
        } else {
            notify("NotifyKeyboardKeysym", keysym, false);
        }
        keysHeld_.erase(held);
    }
}

void MutterEventOutput::releaseHeld() {
    while (!keysHeld_.empty()) keysym(keysHeld_.back().keysym, false);
    for (const MouseButton which : {MouseButton::left, MouseButton::right}) button(which, false);
    buttonsHeld_.reset();
}

void MutterEventOutput::move(Point p) {
    motion(p);
}

void MutterEventOutput::press(MouseButton which, Point p, int) {
    motion(p);
    button(which, true);
}

void MutterEventOutput::release(MouseButton which, Point p, int) {
    motion(p);
    button(which, false);
}

void MutterEventOutput::drag(Point p, int) {
    motion(p);
}

void MutterEventOutput::wheel(const ScrollStep& step, const WheelTurn&) {
    const bool ends =
        step.phase == ScrollPhase::ended || step.phase == ScrollPhase::cancelled || step.momentum == MomentumPhase::end;
    if (step.dx == 0 && step.dy == 0 && !ends) return;
    motion(step.at);
    // Fingers moving down pull the content down: the view scrolls up, a negative axis value.
    notify("NotifyPointerAxis", against(step.dx), against(step.dy), axisSourceFinger | (ends ? axisFinish : 0u));
}

void MutterEventOutput::zoom(std::int32_t detents, Point at) {
    motion(at);
    // Outside a pinch (none began), Control goes down and up around the batch.
    const bool inPinch = std::any_of(keysHeld_.begin(), keysHeld_.end(),
                                     [](const HeldKey& k) { return k.keysym == keysym::controlL; });
    if (!inPinch) keysym(keysym::controlL, true);
    notify("NotifyPointerAxisDiscrete", verticalAxis, -detents);
    if (!inPinch) keysym(keysym::controlL, false);
}

void MutterEventOutput::pinchBegan(Point at) {
    motion(at);
    keysym(keysym::controlL, true);
}

void MutterEventOutput::pinchEnded() {
    keysym(keysym::controlL, false);
}

// ---- keys -------------------------------------------------------------------------------------

void MutterEventOutput::shortcut(const Shortcut& shortcut, bool down) {
    const KeyChord& chord = shortcut.keys;
    const std::size_t count = std::min<std::size_t>(chord.count, chord.keysyms.size());
    if (down) {
        for (std::size_t i = 0; i < count; ++i) keysym(chord.keysyms[i], true, true);
    } else {
        for (std::size_t i = count; i > 0; --i) keysym(chord.keysyms[i - 1], false, true);
    }
}

void MutterEventOutput::key(std::uint32_t sym, bool down) {
    keysym(sym, down);
}

void MutterEventOutput::text(std::string_view utf8) {
    forEachCodePoint(utf8, [this](char32_t cp) {
        if (cp < 0x20 || (cp >= 0x7f && cp < 0xa0)) return;  // control characters have keys of their own
        // Latin-1 keysyms are the code points; the others are 0x01000000 plus the code point.
        const std::uint32_t sym =
            cp < 0x100 ? static_cast<std::uint32_t>(cp) : 0x01000000u | static_cast<std::uint32_t>(cp);
        keysym(sym, true);
        keysym(sym, false);
    });
}

}  // namespace quorvia
