#include "hid/Contact.h"

#include <algorithm>
#include <cstdint>

namespace quorvia {

std::size_t keepFirstOfEachID(std::span<Contact> frame) {
    // Runs on every decoded frame: a 64-bit filter of the identifiers' low bits answers "new" for
    // almost every contact, and only a hit in it pays for a search of the kept contacts.
    std::uint64_t seen = 0;
    std::size_t kept = 0;
    for (const Contact& contact : frame) {
        const std::uint64_t bit = std::uint64_t{1} << (static_cast<std::uint64_t>(contact.id) & 63);
        if ((seen & bit) != 0) {
            const auto end = frame.begin() + static_cast<std::ptrdiff_t>(kept);
            if (std::find_if(frame.begin(), end, [&](const Contact& c) { return c.id == contact.id; }) != end) continue;
        }
        seen |= bit;
        frame[kept++] = contact;
    }
    return kept;
}

}  // namespace quorvia
