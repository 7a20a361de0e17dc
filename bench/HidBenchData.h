// Descriptors and reports shared by the HID benchmarks and the instruction-count program.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hid/HIDDescriptor.h"
#include "hid/TouchLayout.h"
#include "support/TestData.h"

namespace quorvia::bench {

using testing::fixtureBytes;
using testing::fixtureNames;

inline const char* const touch10 = "touch10_bench.rdesc.hex";
inline const char* const hybridFixture = "advanced_silicon_2149_2306.rdesc.hex";

// Writes the low bits of value into the field's place in the report data.
inline void put(std::vector<std::uint8_t>& data, const HIDField& field, std::int64_t value) {
    for (int bit = 0; bit < field.bitSize; ++bit) {
        const std::size_t at = static_cast<std::size_t>(field.bitOffset + bit);
        if (at / 8 >= data.size()) data.resize(at / 8 + 1);
        if ((static_cast<std::uint64_t>(value) >> bit) & 1) {
            data[at / 8] = static_cast<std::uint8_t>(data[at / 8] | 1u << (at % 8));
        }
    }
}

inline std::size_t endByte(const std::optional<HIDField>& f) {
    return f ? static_cast<std::size_t>(f->bitOffset + f->bitSize + 7) / 8 : 0;
}

// A report of the layout with every slot touching at distinct positions, and the given count.
inline std::vector<std::uint8_t> touchingReport(const TouchLayout& layout, int count, int firstID = 0) {
    std::vector<std::uint8_t> data;
    std::size_t size = endByte(layout.contactCount);
    for (const TouchLayout::Slot& s : layout.slots) {
        size = std::max({size, endByte(s.tip), endByte(s.inRange), endByte(s.contactID), endByte(s.x), endByte(s.y)});
    }
    data.resize(size);
    int i = 0;
    for (const TouchLayout::Slot& s : layout.slots) {
        if (s.tip) put(data, *s.tip, 1);
        if (s.inRange) put(data, *s.inRange, 1);
        if (s.confidence) put(data, *s.confidence, 1);
        if (s.contactID) put(data, *s.contactID, firstID + i);
        put(data, s.x, s.x.logicalMin + (s.x.logicalMax - s.x.logicalMin) * (i + 1) / 12);
        put(data, s.y, s.y.logicalMin + (s.y.logicalMax - s.y.logicalMin) * (11 - i) / 12);
        ++i;
    }
    if (layout.contactCount) put(data, *layout.contactCount, count);
    if (layout.usesReportIDs) data.insert(data.begin(), layout.reportID);
    return data;
}

}  // namespace quorvia::bench
