#include "hid/ContactIDTable.h"

#include <algorithm>
#include <bit>

namespace quorvia {

void ContactIDTable::startTable(std::size_t ids) {
    // At most half full, so a probe ends after a couple of steps.
    const std::size_t size = std::bit_ceil(std::max<std::size_t>(2 * ids, 4 * listed));
    if (entries_.size() < size) {
        entries_.assign(size, Entry{});
        generation_ = 0;
    }
    mask_ = size - 1;
    count_ = 0;
    hashed_ = true;
    if (++generation_ == 0) {
        // After 2^32 tables: stale entries could pass for current ones.
        std::fill(entries_.begin(), entries_.end(), Entry{});
        generation_ = 1;
    }
}

std::size_t ContactIDTable::home(std::int64_t id) const {
    // Identifiers are often small and evenly spaced; mixing every bit into the low ones keeps
    // such runs from piling up in one stretch of the table.
    auto h = static_cast<std::uint64_t>(id);
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return static_cast<std::size_t>(h) & mask_;
}

bool ContactIDTable::moveToTableAndInsert(std::int64_t id, std::uint32_t number) {
    // A frame of more than a hand: the list moves into the table.
    startTable(std::max(expected_, 2 * listed));
    for (const Entry& entry : list_) insertHashed(entry.id, entry.number);
    return insertHashed(id, number);
}

bool ContactIDTable::insertHashed(std::int64_t id, std::uint32_t number) {
    if (2 * (count_ + 1) > mask_ + 1) {
        // More than the reset named: twice the room, the identifiers so far carried over.
        std::vector<Entry> kept;
        kept.reserve(count_);
        for (std::size_t i = 0; i <= mask_; ++i) {
            if (entries_[i].generation == generation_) kept.push_back(entries_[i]);
        }
        startTable(mask_ + 1);
        for (const Entry& entry : kept) insertHashed(entry.id, entry.number);
    }
    for (std::size_t i = home(id);; i = (i + 1) & mask_) {
        Entry& entry = entries_[i];
        if (entry.generation != generation_) {
            entry = Entry{id, number, generation_};
            ++count_;
            return true;
        }
        if (entry.id == id) return false;
    }
}

std::optional<std::uint32_t> ContactIDTable::findHashed(std::int64_t id) const {
    for (std::size_t i = home(id);; i = (i + 1) & mask_) {
        const Entry& entry = entries_[i];
        if (entry.generation != generation_) return std::nullopt;
        if (entry.id == id) return entry.number;
    }
}

}  // namespace quorvia
