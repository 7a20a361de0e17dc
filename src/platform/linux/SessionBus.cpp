#include "platform/linux/SessionBus.h"

#include <unistd.h>

#include <cstdlib>

namespace quorvia {

namespace {

// An address that names no transport: libdbus refuses it as an unknown address type, and with an
// address set it never tries to autolaunch a bus.
constexpr const char* noBusAddress = "disabled:";

// The characters a D-Bus address value may hold unescaped; any other byte is written %XX.
bool optionallyEscaped(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '/' || c == '\\' || c == '.' || c == '*';
}

}  // namespace

std::string sessionBusAddress() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address != nullptr && *address != '\0') {
        return address;
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime != '/') return {};
    const std::string socket = std::string(runtime) + "/bus";
    if (::access(socket.c_str(), F_OK) != 0) return {};
    std::string address = "unix:path=";
    for (const char c : socket) {
        if (optionallyEscaped(c)) {
            address += c;
        } else {
            constexpr const char* hex = "0123456789abcdef";
            const auto byte = static_cast<unsigned char>(c);
            address += {'%', hex[byte >> 4], hex[byte & 0xF]};
        }
    }
    return address;
}

bool forbidSessionBusAutolaunch() {
    if (!sessionBusAddress().empty()) return true;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", noBusAddress, 1);
    return false;
}

}  // namespace quorvia
