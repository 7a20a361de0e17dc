// Testing a device against the manager's matching dictionaries.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "input/HidManager.h"

namespace quorvia {

// A usage page and usage of a top-level application collection.
struct HidUsagePair {
    int usagePage = 0;
    int usage = 0;
    bool operator==(const HidUsagePair&) const = default;
};

// What a device is matched by: its top-level application collections and its identifiers.
struct HidDeviceFacts {
    std::vector<HidUsagePair> usages;
    std::optional<int> vendorID;
    std::optional<int> productID;
};

// The usage of each top-level application collection, in descriptor order. Reads only the items
// that matter for this and stops quietly at the first malformed or truncated item.
std::vector<HidUsagePair> applicationCollections(std::span<const std::uint8_t> descriptor);

// True when one of the device's usages and its identifiers satisfy the dictionary.
bool matches(const HidMatching& matching, const HidDeviceFacts& device);

// True when any dictionary of the list matches; an empty list matches nothing.
bool matchesAny(std::span<const HidMatching> list, const HidDeviceFacts& device);

}  // namespace quorvia
