/*
 * Compacts a frame in place, dropping repeated identifiers.
 */
#include "hid/Contact.h"

namespace quorvia {

std::size_t keepFirstOfEachID(std::span<Contact> frame, ContactIDTable& seen) {
    seen.reset(frame.size());
    std::size_t kept = 0;
    for (const Contact& contact : frame) {
        // The write index never passes the read position, so unread contacts stay intact.
        if (seen.insert(contact.id)) frame[kept++] = contact;
    }
    return kept;
}

}  // namespace quorvia
