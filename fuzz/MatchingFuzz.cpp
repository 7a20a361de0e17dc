// Fuzz target for the descriptor reading that device matching relies on: the top-level application
// collections of a descriptor (input/HidMatching). The input is the descriptor.
//
// Checked on every input:
// - the result equals a plain item-by-item reading of the same rules (below);
// - it is a function of what was read so far: a descriptor cut short gives a prefix of the result;
// - it agrees with the full parser (hid/HIDDescriptor): the collection that encloses each of its
//   fields at the top is a top-level Collection item of the plain reading, with the usage the full
//   parser gives it. The full parser keeps no collection type and sees only collections that hold
//   a field, so this is as far as the two can be compared; the plain reading links them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

#include "hid/HIDDescriptor.h"
#include "input/HidMatching.h"

namespace {

using namespace quorvia;

void check(bool ok) {
    if (!ok) std::abort();
}

// One Collection item as the plain reading saw it.
struct CollectionItem {
    bool topLevel = false;
    bool application = false;
    HidUsagePair matchingUsage;         // by the matching rules
    std::uint32_t fullParserUsage = 0;  // by the full parser's rules (extended usage)
};

// The matching rules written out one item at a time: a short Usage takes the Usage Page in force
// at the main item that ends it, a four-byte one carries its own page; Input, Output, Feature,
// Collection and End Collection end the local items, a reserved main item does not; Push and Pop
// save and restore the page, 32 deep, and a Pop with nothing pushed changes nothing; a truncated
// item or a Push too many ends the reading.
//
// Alongside, the usage the full parser gives each collection: the first Usage before it, with the
// page in force at that Usage.
struct PlainReading {
    std::vector<HidUsagePair> applications;
    std::vector<CollectionItem> collections;  // every Collection item, in order

    explicit PlainReading(std::span<const std::uint8_t> d) {
        std::uint32_t page = 0;
        std::vector<std::uint32_t> pushed;
        std::optional<std::uint32_t> usage;           // first Usage since the last main item that ends it
        bool usageExtended = false;
        std::optional<std::uint32_t> fullParserUsage;  // first Usage since the last data or collection item
        int depth = 0;
        std::size_t i = 0;
        while (i < d.size()) {
            const std::uint8_t prefix = d[i];
            if (prefix == 0xFE) {  // long item: size byte, tag byte, data
                if (d.size() - i < 3) return;
                i += 3 + std::size_t{d[i + 1]};
                continue;
            }
            const std::size_t size = prefix % 4 == 3 ? 4 : prefix % 4;
            if (d.size() - i < 1 + size) return;
            std::uint32_t data = 0;
            for (std::size_t b = size; b > 0; --b) data = data * 256 + d[i + b];
            i += 1 + size;
            const int type = prefix / 4 % 4;
            const int tag = prefix / 16;
            if (type == 1 && tag == 0) {
                page = data;
            } else if (type == 1 && tag == 10) {
                if (pushed.size() == 32) return;
                pushed.push_back(page);
            } else if (type == 1 && tag == 11) {
                if (!pushed.empty()) {
                    page = pushed.back();
                    pushed.pop_back();
                }
            } else if (type == 2 && tag == 0) {
                if (!usage) {
                    usage = data;
                    usageExtended = size == 4;
                }
                if (!fullParserUsage) fullParserUsage = size == 4 ? data : (page % 65536) * 65536 + data;
            } else if (type == 0) {
                if (tag == 10) {
                    CollectionItem item;
                    item.topLevel = depth == 0;
                    item.application = data == 1;
                    const std::uint32_t usagePage = usage && usageExtended ? *usage / 65536 : page;
                    item.matchingUsage = {static_cast<int>(usagePage % 65536), usage ? static_cast<int>(*usage % 65536) : 0};
                    item.fullParserUsage = fullParserUsage.value_or(0);
                    if (item.topLevel && item.application) applications.push_back(item.matchingUsage);
                    collections.push_back(item);
                    ++depth;
                } else if (tag == 12 && depth > 0) {
                    --depth;
                }
                if (tag >= 8 && tag <= 12) {
                    usage.reset();
                    fullParserUsage.reset();
                }
            }
        }
    }
};

bool isPrefix(const std::vector<HidUsagePair>& part, const std::vector<HidUsagePair>& whole) {
    if (part.size() > whole.size()) return false;
    for (std::size_t k = 0; k < part.size(); ++k) {
        if (!(part[k] == whole[k])) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::span<const std::uint8_t> descriptor(bytes, size);
    const std::vector<HidUsagePair> found = applicationCollections(descriptor);

    // An application Collection item takes at least two bytes.
    check(found.size() <= size / 2);
    for (const HidUsagePair& pair : found) {
        check(pair.usagePage >= 0 && pair.usagePage <= 0xFFFF && pair.usage >= 0 && pair.usage <= 0xFFFF);
    }

    const PlainReading plain(descriptor);
    check(found == plain.applications);

    if (size > 0) {
        const std::size_t cut = bytes[size - 1] * size / 256;
        check(isPrefix(applicationCollections(descriptor.first(cut)), found));
    }

    // The full parser may stop sooner than the matching rules (nesting, report size limits);
    // compare where both have read.
    const HIDDescriptor full(descriptor);
    for (const HIDField& field : full.fields) {
        if (field.collections.empty()) continue;
        const HIDCollection& top = field.collections.front();
        check(top.instance >= 1);
        const auto k = static_cast<std::size_t>(top.instance);
        if (k > plain.collections.size()) continue;
        const CollectionItem& item = plain.collections[k - 1];
        check(item.topLevel);
        check(item.fullParserUsage == top.usage);
    }
    return 0;
}
