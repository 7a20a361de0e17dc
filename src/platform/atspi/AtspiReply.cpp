/*
 * Turns one D-Bus reply into plain values. The public reads first pass through returns(), which
 * compares the whole signature, so the iterator code after it can rely on the argument types; what
 * a signature leaves open, such as the content of a variant, is checked before it is read. The
 * message stays the caller's: no reference to it is taken or dropped here.
 */
#include "platform/atspi/AtspiReply.h"

#include <dbus/dbus.h>

#include <cstring>

namespace quorvia {

namespace {

constexpr const char* nullPath = "/org/a11y/atspi/null";

// The iterator stands on a (so) structure.
std::optional<AccessibleElement> readReference(DBusMessageIter* structure) {
    DBusMessageIter fields;
    dbus_message_iter_recurse(structure, &fields);
    if (dbus_message_iter_get_arg_type(&fields) != DBUS_TYPE_STRING) return std::nullopt;
    const char* owner = nullptr;
    dbus_message_iter_get_basic(&fields, &owner);
    if (!dbus_message_iter_next(&fields) || dbus_message_iter_get_arg_type(&fields) != DBUS_TYPE_OBJECT_PATH) {
        return std::nullopt;
    }
    const char* path = nullptr;
    dbus_message_iter_get_basic(&fields, &path);
    // An empty owner or the null path counts as no reference. Both pointers lead into the
    // message's own memory and need no freeing.
    if (owner == nullptr || path == nullptr || *owner == '\0' || std::strcmp(path, nullPath) == 0) return std::nullopt;
    return AccessibleElement{owner, path};
}

bool isReference(DBusMessageIter* it) {
    if (dbus_message_iter_get_arg_type(it) != DBUS_TYPE_STRUCT) return false;
    // libdbus allocates this string, so it goes back through dbus_free once compared; it is null
    // when memory runs out, which then counts as no match.
    char* signature = dbus_message_iter_get_signature(it);
    const bool so = signature != nullptr && std::strcmp(signature, "(so)") == 0;
    dbus_free(signature);
    return so;
}

}  // namespace

bool AtspiReply::returns(const char* signature) const {
    // The null test comes first because libdbus must not be asked for the type of a null message.
    // An error reply fails the type test, even if its arguments happen to match.
    return message_ != nullptr && dbus_message_get_type(message_) == DBUS_MESSAGE_TYPE_METHOD_RETURN &&
           dbus_message_has_signature(message_, signature);
}

std::optional<AccessibleElement> AtspiReply::reference() const {
    if (!returns("(so)")) return std::nullopt;
    DBusMessageIter it;
    dbus_message_iter_init(message_, &it);
    return readReference(&it);
}

std::optional<AccessibleElement> AtspiReply::referenceInVariant() const {
    if (!returns("v")) return std::nullopt;
    DBusMessageIter it;
    dbus_message_iter_init(message_, &it);
    DBusMessageIter inside;
    dbus_message_iter_recurse(&it, &inside);
    // A variant's signature is just "v" whatever it holds, so returns() says nothing about the
    // content and it needs this test of its own.
    if (!isReference(&inside)) return std::nullopt;
    return readReference(&inside);
}

std::vector<AccessibleElement> AtspiReply::references() const {
    std::vector<AccessibleElement> all;
    if (!returns("a(so)")) return all;
    DBusMessageIter it;
    dbus_message_iter_init(message_, &it);
    DBusMessageIter items;
    dbus_message_iter_recurse(&it, &items);
    // Past the last item the type becomes invalid, which ends the loop; an empty array never
    // enters it. The iterator moves on even when an item is left out.
    while (dbus_message_iter_get_arg_type(&items) == DBUS_TYPE_STRUCT) {
        if (std::optional<AccessibleElement> e = readReference(&items)) all.push_back(std::move(*e));
        dbus_message_iter_next(&items);
    }
    return all;
}

std::optional<std::string> AtspiReply::text() const {
    if (!returns("s")) return std::nullopt;
    const char* value = nullptr;
    DBusMessageIter it;
    // The result can be ignored: the signature "s" has already shown that there is one argument to
    // stand on.
    dbus_message_iter_init(message_, &it);
    dbus_message_iter_get_basic(&it, &value);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

std::optional<std::string> AtspiReply::textInVariant() const {
    if (!returns("v")) return std::nullopt;
    DBusMessageIter it;
    dbus_message_iter_init(message_, &it);
    DBusMessageIter inside;
    dbus_message_iter_recurse(&it, &inside);
    if (dbus_message_iter_get_arg_type(&inside) != DBUS_TYPE_STRING) return std::nullopt;
    const char* value = nullptr;
    dbus_message_iter_get_basic(&inside, &value);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

std::optional<std::uint32_t> AtspiReply::number() const {
    if (!returns("u")) return std::nullopt;
    dbus_uint32_t value = 0;
    DBusMessageIter it;
    dbus_message_iter_init(message_, &it);
    dbus_message_iter_get_basic(&it, &value);
    return value;
}

// An empty array gives an empty vector, while a wrong or absent reply gives none, so a caller has
// to handle both.
std::optional<std::vector<std::uint32_t>> AtspiReply::words() const {
    if (!returns("au")) return std::nullopt;
    std::vector<std::uint32_t> all;
    DBusMessageIter it;
    dbus_message_iter_init(message_, &it);
    DBusMessageIter items;
    dbus_message_iter_recurse(&it, &items);
    while (dbus_message_iter_get_arg_type(&items) == DBUS_TYPE_UINT32) {
        dbus_uint32_t value = 0;
        dbus_message_iter_get_basic(&items, &value);
        all.push_back(value);
        dbus_message_iter_next(&items);
    }
    return all;
}

std::optional<std::array<std::int32_t, 4>> AtspiReply::box() const {
    if (!returns("(iiii)")) return std::nullopt;
    std::array<std::int32_t, 4> values{};
    DBusMessageIter it;
    dbus_message_iter_init(message_, &it);
    DBusMessageIter fields;
    dbus_message_iter_recurse(&it, &fields);
    // Keeps the order of the message: a reply of (10, 20, 300, 40) fills values[0] to values[3] in
    // that order.
    for (std::int32_t& value : values) {
        if (dbus_message_iter_get_arg_type(&fields) != DBUS_TYPE_INT32) return std::nullopt;
        dbus_int32_t read = 0;
        dbus_message_iter_get_basic(&fields, &read);
        value = read;
        dbus_message_iter_next(&fields);
    }
    return values;
}

}  // namespace quorvia
