/*
 * Reads elements of other applications by sending D-Bus requests without waiting and collecting
 * each reply with a blocking wait. The reads of a single element go through answer(), which sends
 * the request unless expect() already did, waits, and hands the reply to AtspiReply. sent_ holds
 * the requests under way; an entry leaves it when it is answered or when settle() cancels it.
 * reachBus() opens the connection on demand, and disconnect() settles the pending requests before
 * closing it. applications() keeps its process id requests in a list of its own and caches the
 * answers by bus name.
 */
#include "platform/atspi/AtspiTree.h"

#include <dbus/dbus.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "platform/atspi/AtspiReply.h"
#include "settings/Clock.h"

namespace quorvia {

namespace {

constexpr const char* accessibleInterface = "org.a11y.atspi.Accessible";
constexpr const char* applicationInterface = "org.a11y.atspi.Application";
constexpr const char* componentInterface = "org.a11y.atspi.Component";
constexpr const char* collectionInterface = "org.a11y.atspi.Collection";
constexpr const char* propertiesInterface = "org.freedesktop.DBus.Properties";
constexpr const char* registry = "org.a11y.atspi.Registry";
constexpr const char* rootPath = "/org/a11y/atspi/accessible/root";
constexpr dbus_uint32_t screenCoordinates = 0;  // ATSPI_COORD_TYPE_SCREEN

// AtspiCollectionMatchType and AtspiCollectionSortOrder.
constexpr dbus_int32_t matchAll = 1;
constexpr dbus_uint32_t sortCanonical = 1;

// Bits of AT-SPI's state set (AtspiStateType).
constexpr unsigned stateActive = 1;
constexpr unsigned stateEditable = 7;
constexpr unsigned stateFocused = 12;
constexpr unsigned stateSelected = 23;
constexpr unsigned stateShowing = 25;

DBusMessage* methodCall(const std::string& service, const std::string& path, const char* interface,
                        const char* method) {
    // libdbus refuses (and would abort on) names and paths that are not valid: they come from
    // other applications' replies, so check them here.
    if (!dbus_validate_bus_name(service.c_str(), nullptr) || !dbus_validate_path(path.c_str(), nullptr)) {
        // A refused name and a failed allocation both give null; send() then records nothing and
        // the read ends without an answer.
        return nullptr;
    }
    return dbus_message_new_method_call(service.c_str(), path.c_str(), interface, method);
}

// A match rule of the focused state alone, asked for the first match in the whole subtree:
// (aiia{ss}iaiiasib) u i b.
void appendFocusRule(DBusMessage* message) {
    DBusMessageIter args;
    dbus_message_iter_init_append(message, &args);
    DBusMessageIter rule;
    // libdbus wants no content signature for a structure, whereas each array below must name its
    // element type, even when it stays empty.
    dbus_message_iter_open_container(&args, DBUS_TYPE_STRUCT, nullptr, &rule);
    DBusMessageIter list;
    dbus_message_iter_open_container(&rule, DBUS_TYPE_ARRAY, "i", &list);
    // The state set travels as two 32-bit words: bit 12 makes the first one 1 << 12 = 4096, and
    // the second stays 0.
    const dbus_int32_t words[2] = {static_cast<dbus_int32_t>(1u << stateFocused), 0};
    for (const dbus_int32_t word : words) dbus_message_iter_append_basic(&list, DBUS_TYPE_INT32, &word);
    dbus_message_iter_close_container(&rule, &list);
    dbus_message_iter_append_basic(&rule, DBUS_TYPE_INT32, &matchAll);
    // The attribute, role and interface lists add no condition, but each must still be opened and
    // closed in its place, or the message would not have the signature the method expects.
    dbus_message_iter_open_container(&rule, DBUS_TYPE_ARRAY, "{ss}", &list);
    dbus_message_iter_close_container(&rule, &list);
    dbus_message_iter_append_basic(&rule, DBUS_TYPE_INT32, &matchAll);
    dbus_message_iter_open_container(&rule, DBUS_TYPE_ARRAY, "i", &list);
    dbus_message_iter_close_container(&rule, &list);
    dbus_message_iter_append_basic(&rule, DBUS_TYPE_INT32, &matchAll);
    dbus_message_iter_open_container(&rule, DBUS_TYPE_ARRAY, "s", &list);
    dbus_message_iter_close_container(&rule, &list);
    dbus_message_iter_append_basic(&rule, DBUS_TYPE_INT32, &matchAll);
    const dbus_bool_t invert = FALSE;
    dbus_message_iter_append_basic(&rule, DBUS_TYPE_BOOLEAN, &invert);
    dbus_message_iter_close_container(&args, &rule);
    // The append calls read their value through a pointer, so constants need variables of the
    // exact D-Bus type.
    const dbus_int32_t count = 1;
    const dbus_bool_t traverse = TRUE;
    dbus_message_iter_append_basic(&args, DBUS_TYPE_UINT32, &sortCanonical);
    dbus_message_iter_append_basic(&args, DBUS_TYPE_INT32, &count);
    dbus_message_iter_append_basic(&args, DBUS_TYPE_BOOLEAN, &traverse);
}

// A private connection to the bus at this address, registered on it; null when there is none.
DBusConnection* openBus(const std::string& address) {
    // An empty address is how the two lookup functions below report that they found none.
    if (address.empty()) return nullptr;
    DBusError error;
    dbus_error_init(&error);
    // A private connection can be closed here without cutting off other users of the library in
    // this process. In return, it must be closed explicitly before its last reference is dropped.
    DBusConnection* bus = dbus_connection_open_private(address.c_str(), &error);
    // Freeing also puts the error back into its initial state, so the registration below can use
    // it again.
    dbus_error_free(&error);
    if (bus == nullptr) return nullptr;
    // A bus that goes away must not end the driver.
    dbus_connection_set_exit_on_disconnect(bus, FALSE);
    // The bus accepts no other calls from a connection that has not registered, so one that fails
    // here is of no use and is given up at once.
    if (!dbus_bus_register(bus, &error)) {
        dbus_error_free(&error);
        dbus_connection_close(bus);
        dbus_connection_unref(bus);
        return nullptr;
    }
    return bus;
}

// The session bus's address: the environment's, or the user's bus in the runtime folder. Never
// one that would start a bus of its own, as the library's default may.
std::string sessionBusAddress() {
    // A variable that is set but empty counts as unset and falls through to the runtime folder.
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address != nullptr && *address != '\0') {
        return address;
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0') return {};
    const std::string socket = std::string(runtime) + "/bus";
    // Tests only that the socket's path exists; whether a bus listens there shows when openBus()
    // connects.
    if (::access(socket.c_str(), F_OK) != 0) return {};
    // Some characters have a meaning in D-Bus addresses, so the path is escaped: a comma, which
    // would start another key, is written as %2c.
    char* escaped = dbus_address_escape_value(socket.c_str());
    if (escaped == nullptr) return {};
    std::string address = std::string("unix:path=") + escaped;
    dbus_free(escaped);
    return address;
}

// The accessibility bus's address: the environment's, or the one the session bus gives.
std::string accessibilityBusAddress() {
    if (const char* address = std::getenv("AT_SPI_BUS_ADDRESS"); address != nullptr && *address != '\0') {
        return address;
    }
    // This connection serves a single question and is closed again below, apart from the one kept
    // in bus_.
    DBusConnection* session = openBus(sessionBusAddress());
    if (session == nullptr) return {};
    DBusMessage* ask = dbus_message_new_method_call("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress");
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* reply =
        ask != nullptr ? dbus_connection_send_with_reply_and_block(session, ask, AtspiTree::findBusTimeoutMs, &error)
                       : nullptr;
    // The error's text is not needed: a failed call leaves reply null, AtspiReply reads that as no
    // text, and the result is an empty address.
    dbus_error_free(&error);
    std::string address = AtspiReply(reply).text().value_or(std::string{});
    if (reply != nullptr) dbus_message_unref(reply);
    if (ask != nullptr) dbus_message_unref(ask);
    dbus_connection_close(session);
    dbus_connection_unref(session);
    return address;
}

}  // namespace

// A reply owned until it is read.
struct AtspiTree::Reply {
    DBusMessage* message = nullptr;
    Reply() = default;
    explicit Reply(DBusMessage* m) : message(m) {}
    // The source is left null, so the message is released once, by the last holder. Moving is what
    // lets answer() return a Reply by value.
    Reply(Reply&& other) noexcept : message(std::exchange(other.message, nullptr)) {}
    Reply& operator=(Reply&&) = delete;
    ~Reply() {
        if (message) dbus_message_unref(message);
    }
    // The reader only borrows the message. It may be used in the same expression as a temporary
    // Reply, as the reads below do, but must not be kept beyond it.
    AtspiReply read() const { return AtspiReply(message); }
};

// Zero, a negative number and NaN all fail the comparison and become 1, so the division in
// extents() never meets a zero scale.
AtspiTree::AtspiTree(double pixelsPerPoint) : pixelsPerPoint_(pixelsPerPoint > 0 ? pixelsPerPoint : 1.0) {
    // Qt's own D-Bus thread uses the same library: make it safe for both.
    dbus_threads_init_default();
}

AtspiTree::~AtspiTree() { disconnect(); }

// The qualified name matters: a plain now() would call this method again without end.
double AtspiTree::now() { return quorvia::now(); }

void AtspiTree::disconnect() {
    // The pending requests belong to this connection, so they are cancelled and released while it
    // still exists.
    settle();
    if (bus_ == nullptr) return;
    dbus_connection_close(bus_);
    dbus_connection_unref(bus_);
    bus_ = nullptr;
}

bool AtspiTree::reachBus() {
    if (bus_ != nullptr) {
        // A connection that has dropped is cleaned up here; a new one is tried in the same call
        // only if an attempt is due.
        if (dbus_connection_get_is_connected(bus_)) return true;
        disconnect();
    }
    const double time = now();
    // The first call gets through because lastAttempt_ starts far in the past. After an attempt at
    // 100 s, calls before 105 s return false at once, which spares each read the cost of looking
    // for a missing bus. The time is stored before connecting, so a failed attempt counts as well.
    if (time - lastAttempt_ < reconnectSeconds) return false;
    lastAttempt_ = time;

    bus_ = openBus(accessibilityBusAddress());
    return bus_ != nullptr;
}

// The caller owns the returned message and has to drop its reference, as send() does once it is
// queued.
DBusMessage* AtspiTree::request(const AccessibleElement& e, Method method, Point at) const {
    DBusMessage* message = nullptr;
    switch (method) {
        case Method::children: return methodCall(e.owner, e.path, accessibleInterface, "GetChildren");
        case Method::role: return methodCall(e.owner, e.path, accessibleInterface, "GetRoleName");
        case Method::states: return methodCall(e.owner, e.path, accessibleInterface, "GetState");
        case Method::extents:
            message = methodCall(e.owner, e.path, componentInterface, "GetExtents");
            if (message) dbus_message_append_args(message, DBUS_TYPE_UINT32, &screenCoordinates, DBUS_TYPE_INVALID);
            return message;
        // These two are properties rather than methods, so they are fetched with the generic Get
        // call. Its reply wraps the value in a variant, which is why parent() and toolkit() use
        // the variant readers.
        case Method::parent:
        case Method::toolkit: {
            message = methodCall(e.owner, e.path, propertiesInterface, "Get");
            const char* interface = method == Method::parent ? accessibleInterface : applicationInterface;
            const char* property = method == Method::parent ? "Parent" : "ToolkitName";
            if (message) {
                dbus_message_append_args(message, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &property,
                                         DBUS_TYPE_INVALID);
            }
            return message;
        }
        case Method::childAt: {
            message = methodCall(e.owner, e.path, componentInterface, "GetAccessibleAtPoint");
            const double scale = pixelsPerPoint_;
            // Rounds down on both sides of zero, so a point left of or above the origin does not
            // slip into pixel 0: at scale 2, x = -0.25 becomes -0.5 and then pixel -1, where a
            // plain cast would give 0.
            const double x = std::floor(at.x * scale);
            const double y = std::floor(at.y * scale);
            // Converting a double outside the 32-bit range is undefined, so such points are
            // refused; the negated test also catches NaN. Leaving the switch here leads to the
            // release of the message below.
            if (!message || !(std::abs(x) < 2e9 && std::abs(y) < 2e9)) break;
            const dbus_int32_t px = static_cast<dbus_int32_t>(x);
            const dbus_int32_t py = static_cast<dbus_int32_t>(y);
            dbus_message_append_args(message, DBUS_TYPE_INT32, &px, DBUS_TYPE_INT32, &py, DBUS_TYPE_UINT32,
                                     &screenCoordinates, DBUS_TYPE_INVALID);
            return message;
        }
        case Method::focusSearch:
            message = methodCall(e.owner, e.path, collectionInterface, "GetMatches");
            if (message) appendFocusRule(message);
            return message;
    }
    if (message) dbus_message_unref(message);
    return nullptr;
}

// The position counts only for childAt, where it must be exactly equal: (10, 20) and (10, 21) are
// two requests, and announcing one does not serve the other.
std::vector<AtspiTree::Sent>::iterator AtspiTree::find(const AccessibleElement& e, Method method, Point at) {
    return std::find_if(sent_.begin(), sent_.end(), [&](const Sent& s) {
        return s.method == method && s.element == e && (method != Method::childAt || (s.at.x == at.x && s.at.y == at.y));
    });
}

void AtspiTree::send(const AccessibleElement& e, Method method, Point at) {
    if (find(e, method, at) != sent_.end()) return;
    // This may drop a dead connection and empty sent_ on the way, so no iterator from find() may
    // be kept across it.
    if (!reachBus()) return;
    DBusMessage* message = request(e, method, at);
    if (message == nullptr) return;
    DBusPendingCall* call = nullptr;
    const bool queued = dbus_connection_send_with_reply(bus_, message, &call, requestTimeout);
    // The connection holds its own reference to a queued message, so this one can go whether or
    // not sending worked.
    dbus_message_unref(message);
    // On a connection that has just been lost, libdbus can report success and still give no
    // pending call, so both are tested.
    if (!queued || call == nullptr) return;
    // The entry takes over the reference to the pending call; answer() or settle() releases it.
    sent_.push_back({e, method, at, call});
}

AtspiTree::Reply AtspiTree::answer(const AccessibleElement& e, Method method, Point at) {
    send(e, method, at);
    const auto it = find(e, method, at);
    // Nothing was sent, for lack of a bus or of a valid message, so an empty Reply goes back
    // without any wait.
    if (it == sent_.end()) return {};
    DBusPendingCall* call = it->call;
    // Removed before the wait, so settle() cannot release the same call twice and a later
    // identical read asks the application again.
    sent_.erase(it);
    // Writes out every request queued so far, then waits for this one's reply or its time-out.
    dbus_pending_call_block(call);
    // Stealing hands the message over to Reply, which releases it. After a time-out it is an error
    // message made by libdbus, which AtspiReply rejects like any other error.
    Reply reply(dbus_pending_call_steal_reply(call));
    dbus_pending_call_unref(call);
    drain();
    return reply;
}

void AtspiTree::drain() {
    // settle() also gets here without a connection, for instance when the tree is destroyed before
    // a bus was found.
    if (bus_ == nullptr) return;
    // Dispatching hands a queued reply to its pending request and drops the rest.
    while (dbus_connection_dispatch(bus_) == DBUS_DISPATCH_DATA_REMAINS) {
    }
}

void AtspiTree::expect(const AccessibleElement& e, unsigned reads, Point at) {
    // In the order they are read: the application answers them one after another.
    if ((reads & readsChildAt) != 0) send(e, Method::childAt, at);
    // This and the requests below leave the position at its default, since find() ignores it for
    // them.
    if ((reads & readsRole) != 0) send(e, Method::role);
    if ((reads & readsStates) != 0) send(e, Method::states);
    if ((reads & readsExtents) != 0) send(e, Method::extents);
    if ((reads & readsChildren) != 0) send(e, Method::children);
    if ((reads & readsParent) != 0) send(e, Method::parent);
}

void AtspiTree::settle() {
    for (const Sent& s : sent_) {
        // After cancelling, a reply that still arrives finds no one waiting and is dropped; the
        // unref then gives back the reference stored by send().
        dbus_pending_call_cancel(s.call);
        dbus_pending_call_unref(s.call);
    }
    sent_.clear();
    drain();
}

std::vector<AccessibilityTree::Application> AtspiTree::applications() {
    std::vector<Application> apps;
    // This read opens the connection when needed, so bus_ can only be tested after it.
    std::vector<AccessibleElement> roots = children(AccessibleElement{registry, rootPath});
    if (bus_ == nullptr) return apps;
    // The bus names not seen before, asked for their process ids all at once.
    std::vector<std::pair<std::string, DBusPendingCall*>> asked;
    for (const AccessibleElement& root : roots) {
        // Skips owners whose process id is cached and those already asked in this round, so
        // several roots of one owner cost one request.
        if (pids_.contains(root.owner) ||
            std::any_of(asked.begin(), asked.end(), [&](const auto& a) { return a.first == root.owner; })) {
            continue;
        }
        const char* name = root.owner.c_str();
        DBusMessage* message = dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                            "org.freedesktop.DBus", "GetConnectionUnixProcessID");
        if (message == nullptr) continue;
        DBusPendingCall* call = nullptr;
        // The name is checked before it is appended, because libdbus does not accept an invalid
        // one. Whichever step fails, the message is released below and the owner is simply not
        // asked.
        if (dbus_validate_bus_name(name, nullptr) &&
            dbus_message_append_args(message, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID) &&
            dbus_connection_send_with_reply(bus_, message, &call, requestTimeout) && call != nullptr) {
            asked.emplace_back(root.owner, call);
        }
        dbus_message_unref(message);
    }
    // All requests were queued before the first wait, so their round trips overlap instead of
    // adding up.
    for (const auto& [owner, call] : asked) {
        dbus_pending_call_block(call);
        const Reply reply(dbus_pending_call_steal_reply(call));
        dbus_pending_call_unref(call);
        // A failed request stores nothing: the application is missing from this list, and its
        // owner is asked again on the next call.
        if (const std::optional<std::uint32_t> pid = reply.read().number()) {
            pids_.emplace(owner, static_cast<std::int32_t>(*pid));
        }
    }
    drain();
    for (AccessibleElement& root : roots) {
        const auto pid = pids_.find(root.owner);
        // Roots without a known process id are left out; the others keep the registry's order.
        if (pid != pids_.end()) apps.push_back({std::move(root), pid->second});
    }
    return apps;
}

std::optional<AccessibleElement> AtspiTree::childAt(const AccessibleElement& e, Point p) {
    return answer(e, Method::childAt, p).read().reference();
}

std::optional<AccessibleElement> AtspiTree::parent(const AccessibleElement& e) {
    return answer(e, Method::parent).read().referenceInVariant();
}

std::vector<AccessibleElement> AtspiTree::children(const AccessibleElement& e) {
    return answer(e, Method::children).read().references();
}

std::string AtspiTree::role(const AccessibleElement& e) {
    return answer(e, Method::role).read().text().value_or(std::string{});
}

AccessibleStates AtspiTree::states(const AccessibleElement& e) {
    const std::optional<std::vector<std::uint32_t>> words = answer(e, Method::states).read().words();
    // No valid reply and an empty list both give the default states.
    if (!words || words->empty()) return {};
    // The bits asked for are all below 32, so the first word is enough. For example, 0x02001002
    // has bits 1, 12 and 25 set: active, focused and showing.
    const auto has = [&](unsigned bit) { return ((*words)[0] & (1u << bit)) != 0; };
    return {.active = has(stateActive), .editable = has(stateEditable), .focused = has(stateFocused),
            .showing = has(stateShowing), .selected = has(stateSelected)};
}

std::optional<Rect> AtspiTree::extents(const AccessibleElement& e) {
    const std::optional<std::array<std::int32_t, 4>> box = answer(e, Method::extents).read().box();
    if (!box) return std::nullopt;
    const double scale = pixelsPerPoint_;
    // Position and size are divided alike: at scale 2, a box of (200, 100, 50, 25) pixels becomes
    // (100, 50, 25, 12.5) points.
    return Rect{(*box)[0] / scale, (*box)[1] / scale, (*box)[2] / scale, (*box)[3] / scale};
}

// Qt offers no Collection interface and answers with an error: the probes then walk the tree.
AccessibilityTree::FocusSearch AtspiTree::focusedWithin(const AccessibleElement& e) {
    const Reply reply = answer(e, Method::focusSearch);
    // The type is tested here because references() gives an empty list both for an error and for a
    // search without a match, and the caller must be able to tell them apart.
    if (!reply.message || dbus_message_get_type(reply.message) != DBUS_MESSAGE_TYPE_METHOD_RETURN) return {};
    std::vector<AccessibleElement> found = reply.read().references();
    if (found.empty()) return {true, std::nullopt};
    return {true, std::move(found.front())};
}

std::string AtspiTree::toolkit(const AccessibleElement& application) {
    // No reply, an error and a property that is not a string all end as an empty name.
    return answer(application, Method::toolkit).read().textInVariant().value_or(std::string{});
}

// Applications on the accessibility bus build their whole trees, web content included, once the
// bus is on: there is nothing to ask them.
void AtspiTree::exposeFullTree(std::int32_t) {}

}  // namespace quorvia
