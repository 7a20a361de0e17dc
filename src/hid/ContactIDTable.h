// A set of contact identifiers, each with a small number, filled anew for every frame.
//
// Frames are usually a few fingers, but a corrupt device or a hand-written script can name tens of
// thousands of contacts; comparing each with every other would then take seconds per frame. This
// open-addressed table answers in constant expected time, is emptied by advancing a generation
// number instead of clearing, and grows only for a frame larger than every one before, so steady
// frames allocate nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace quorvia {

class ContactIDTable {
public:
    // Empties the table for a frame of up to `ids` identifiers.
    void reset(std::size_t ids);

    // Adds id with its number unless it is there already; true when it was added. More
    // identifiers than the last reset named make the table grow.
    bool insert(std::int64_t id, std::uint32_t number = 0);

    // The number stored with id, or nothing when id is not in the table.
    std::optional<std::uint32_t> find(std::int64_t id) const;

private:
    struct Entry {
        std::int64_t id = 0;
        std::uint32_t number = 0;
        std::uint32_t generation = 0;  // the entry is in the table only when this is generation_
    };

    std::size_t home(std::int64_t id) const;
    void grow();

    std::vector<Entry> entries_;
    std::size_t mask_ = 0;  // the part of entries_ in use: a power of two, less one
    std::uint32_t generation_ = 0;
    std::size_t count_ = 0;  // identifiers in the table now
};

}  // namespace quorvia
