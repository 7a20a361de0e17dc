// Reads the answers of the accessibility bus's methods out of a D-Bus reply. A reply is outside
// input, written by whatever application owns the element: each read checks the reply's type and
// signature first and answers none (or empty) on anything else.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "probes/AccessibilityTree.h"

struct DBusMessage;

namespace quorvia {

class AtspiReply {
public:
    // Borrows the message (none for no reply at all); it must outlive this reader.
    explicit AtspiReply(DBusMessage* message) : message_(message) {}

    // (so): a reference to an element; none also for the bus's null reference.
    std::optional<AccessibleElement> reference() const;
    // v holding (so), as a property read answers.
    std::optional<AccessibleElement> referenceInVariant() const;
    // a(so); the null references in it are left out.
    std::vector<AccessibleElement> references() const;
    // s
    std::optional<std::string> text() const;
    // v holding s, as a property read answers.
    std::optional<std::string> textInVariant() const;
    // u
    std::optional<std::uint32_t> number() const;
    // au
    std::optional<std::vector<std::uint32_t>> words() const;
    // (iiii)
    std::optional<std::array<std::int32_t, 4>> box() const;

private:
    // Whether this is a method's return whose arguments have exactly this signature.
    bool returns(const char* signature) const;

    DBusMessage* message_;
};

}  // namespace quorvia
