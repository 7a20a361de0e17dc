// Fuzz target for the reading of accessibility-bus replies, which other applications write. The
// input is [signature length][signature][body]: it is framed as a method return with that
// signature, the bus library checks it as it would on arrival, and every reader is run on what it
// accepts. No reader may crash, and no element read may be the bus's null reference or lack an
// owner.
#include <dbus/dbus.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/atspi/AtspiReply.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

void checkElement(const std::optional<quorvia::AccessibleElement>& e) {
    if (e) check(!e->owner.empty() && !e->path.empty() && e->path != "/org/a11y/atspi/null");
}

void pad(std::vector<unsigned char>& out, std::size_t alignment) {
    while (out.size() % alignment != 0) out.push_back(0);
}

void put32(std::vector<unsigned char>& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// A little-endian method return, reply to serial 1, with this signature and body.
std::vector<unsigned char> frame(const std::uint8_t* signature, std::size_t signatureLength, const std::uint8_t* body,
                                 std::size_t bodyLength) {
    std::vector<unsigned char> out{'l', DBUS_MESSAGE_TYPE_METHOD_RETURN, 0, 1};
    put32(out, static_cast<std::uint32_t>(bodyLength));
    put32(out, 2);  // serial
    const std::size_t fieldsLength = out.size();
    put32(out, 0);  // the header fields' length, filled in below
    const std::size_t fieldsStart = out.size();
    out.insert(out.end(), {DBUS_HEADER_FIELD_REPLY_SERIAL, 1, 'u', 0});
    put32(out, 1);
    pad(out, 8);
    out.insert(out.end(), {DBUS_HEADER_FIELD_SIGNATURE, 1, 'g', 0});
    out.push_back(static_cast<unsigned char>(signatureLength));
    out.insert(out.end(), signature, signature + signatureLength);
    out.push_back(0);
    const std::uint32_t fields = static_cast<std::uint32_t>(out.size() - fieldsStart);
    for (int i = 0; i < 4; ++i) out[fieldsLength + i] = static_cast<unsigned char>(fields >> (8 * i));
    pad(out, 8);
    out.insert(out.end(), body, body + bodyLength);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || data[0] > size - 1) return 0;
    const std::size_t signatureLength = data[0];
    const std::vector<unsigned char> bytes =
        frame(data + 1, signatureLength, data + 1 + signatureLength, size - 1 - signatureLength);
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* message =
        dbus_message_demarshal(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()), &error);
    dbus_error_free(&error);
    if (message == nullptr) return 0;
    const quorvia::AtspiReply reply(message);
    checkElement(reply.reference());
    checkElement(reply.referenceInVariant());
    for (const quorvia::AccessibleElement& e : reply.references()) checkElement(e);
    (void)reply.text();
    (void)reply.number();
    (void)reply.words();
    (void)reply.box();
    dbus_message_unref(message);
    return 0;
}
