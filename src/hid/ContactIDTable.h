// A set of contact identifiers, each with a small number, filled anew for every frame.
//
// Frames are usually a few fingers, but a corrupt device or a hand-written script can name tens of
// thousands of contacts; comparing each with every other would then take seconds per frame. Up to
// a hand's worth of identifiers sit in a short list searched in order, which costs least for the
// usual frame; past that they move to an open-addressed table that answers in constant expected
// time. The table is emptied by advancing a generation number instead of clearing, and grows only
// for a frame larger than every one before, so steady frames allocate nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace quorvia {

class ContactIDTable {
public:
    // Empties the table for a frame of up to `ids` identifiers.
    void reset(std::size_t ids) {
        count_ = 0;
        expected_ = ids;
        hashed_ = false;
    }

    // Adds id with its number unless it is there already; true when it was added. More
    // identifiers than the last reset named make the table grow.
    bool insert(std::int64_t id, std::uint32_t number = 0) {
        if (hashed_) return insertHashed(id, number);
        for (std::size_t i = 0; i < count_; ++i) {
            if (list_[i].id == id) return false;
        }
        if (count_ == listed) return moveToTableAndInsert(id, number);
        list_[count_++] = Entry{id, number, 0};
        return true;
    }

    // The number stored with id, or nothing when id is not in the table.
    std::optional<std::uint32_t> find(std::int64_t id) const {
        if (hashed_) return findHashed(id);
        for (std::size_t i = 0; i < count_; ++i) {
            if (list_[i].id == id) return list_[i].number;
        }
        return std::nullopt;
    }

private:
    // Identifiers kept in the short list before the table takes over.
    static constexpr std::size_t listed = 8;

    struct Entry {
        std::int64_t id = 0;
        std::uint32_t number = 0;
        std::uint32_t generation = 0;  // a table entry is in use only when this is generation_
    };

    std::size_t home(std::int64_t id) const;
    // Empties the table and sizes it for `ids` identifiers at most half filling it.
    void startTable(std::size_t ids);
    bool moveToTableAndInsert(std::int64_t id, std::uint32_t number);
    bool insertHashed(std::int64_t id, std::uint32_t number);
    std::optional<std::uint32_t> findHashed(std::int64_t id) const;

    std::array<Entry, listed> list_{};
    std::size_t count_ = 0;     // identifiers in the set now
    std::size_t expected_ = 0;  // what the last reset named
    bool hashed_ = false;       // the identifiers are in entries_, not in list_

    std::vector<Entry> entries_;
    std::size_t mask_ = 0;  // the part of entries_ in use: a power of two, less one
    std::uint32_t generation_ = 0;
};

}  // namespace quorvia
