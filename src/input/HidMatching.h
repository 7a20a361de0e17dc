// What a device declares itself to be: the usages of its top-level application collections.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace quorvia {

// A usage page and usage of a top-level application collection.
struct HidUsagePair {
    int usagePage = 0;
    int usage = 0;
    bool operator==(const HidUsagePair&) const = default;
};

// The usage of each top-level application collection, in descriptor order. Reads only the items
// that matter for this and stops quietly at the first malformed or truncated item.
std::vector<HidUsagePair> applicationCollections(std::span<const std::uint8_t> descriptor);

}  // namespace quorvia
