#include "platform/linux/SystemdUserManager.h"

#include <dbus/dbus.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/linux/SessionBus.h"

namespace quorvia {

namespace {

// A private connection to `address`; on a bus it says hello first, a direct connection to the
// manager has no bus to greet. Null when either fails.
DBusConnection* open(const std::string& address, bool bus) {
    if (address.empty()) return nullptr;
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* connection = dbus_connection_open_private(address.c_str(), &error);
    dbus_error_free(&error);
    if (connection == nullptr) return nullptr;
    // A manager or bus that goes away must not end the driver.
    dbus_connection_set_exit_on_disconnect(connection, FALSE);
    if (bus && !dbus_bus_register(connection, &error)) {
        dbus_error_free(&error);
        dbus_connection_close(connection);
        dbus_connection_unref(connection);
        return nullptr;
    }
    return connection;
}

std::string privateSocketAddress() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime != '/') return {};
    const std::string socket = std::string(runtime) + "/systemd/private";
    if (::access(socket.c_str(), F_OK) != 0) return {};
    char* escaped = dbus_address_escape_value(socket.c_str());
    if (escaped == nullptr) return {};
    std::string address = std::string("unix:path=") + escaped;
    dbus_free(escaped);
    return address;
}

}  // namespace

SystemdUserManager::SystemdUserManager() {
    // Qt's D-Bus thread and the probes use the same library.
    dbus_threads_init_default();
}

SystemdUserManager::~SystemdUserManager() { disconnect(); }

bool SystemdUserManager::connect() {
    if (connection_ != nullptr && dbus_connection_get_is_connected(connection_)) return true;
    disconnect();
    connection_ = open(privateSocketAddress(), false);
    if (connection_ == nullptr) connection_ = open(sessionBusAddress(), true);
    return connection_ != nullptr;
}

void SystemdUserManager::disconnect() {
    if (connection_ == nullptr) return;
    dbus_connection_close(connection_);
    dbus_connection_unref(connection_);
    connection_ = nullptr;
}

std::optional<std::string> SystemdUserManager::unitFileState(const std::string& unit) {
    if (!connect()) return std::nullopt;
    DBusMessage* ask = dbus_message_new_method_call("org.freedesktop.systemd1", "/org/freedesktop/systemd1",
                                                    "org.freedesktop.systemd1.Manager", "GetUnitFileState");
    if (ask == nullptr) return std::nullopt;
    // Where no manager runs, the bus must not start one (or anything else) to answer.
    dbus_message_set_auto_start(ask, FALSE);
    const char* name = unit.c_str();
    std::optional<std::string> state;
    if (dbus_validate_utf8(name, nullptr) &&
        dbus_message_append_args(ask, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID)) {
        DBusError error;
        dbus_error_init(&error);
        DBusMessage* reply = dbus_connection_send_with_reply_and_block(connection_, ask, timeoutMs, &error);
        const char* text = nullptr;
        if (reply != nullptr && dbus_message_get_args(reply, &error, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID)) {
            state = text;
        }
        // A manager that did not answer in time is dropped; the next question connects again.
        if (dbus_error_has_name(&error, DBUS_ERROR_NO_REPLY) || dbus_error_has_name(&error, DBUS_ERROR_TIMEOUT)) {
            disconnect();
        }
        dbus_error_free(&error);
        if (reply != nullptr) dbus_message_unref(reply);
    }
    dbus_message_unref(ask);
    return state;
}

}  // namespace quorvia
