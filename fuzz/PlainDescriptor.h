// A plain reading of a HID report descriptor, written for clarity rather than speed: one item at a
// time, a switch on its type and tag, every bound checked where it applies. The fuzz target
// compares HIDDescriptor's tuned parser with it on every input.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "hid/HIDDescriptor.h"

namespace quorvia::plain {

// Turns the bytes of a report descriptor into a flat list of fields with their bit positions, in
// one forward pass. The bytes are split into items, and each item's handler updates shared state:
// global items set values that last until changed, local items gather usages for the next main
// item, and an Input, Output or Feature item combines both with the open collections to emit
// fields. The order of items therefore decides the result. A truncated item or a handler returning
// false ends the pass, and whatever was emitted by then is still the result.
struct Descriptor {
    std::vector<HIDField> fields;
    bool usesReportIDs = false;
};

// Holds the state of one parse. Each read starts from a fresh reader, so no globals, usages or bit
// offsets carry over between descriptors.
class DescriptorReader {
public:
    static Descriptor read(std::span<const std::uint8_t> bytes) {
        DescriptorReader reader;
        reader.readItems(bytes);
        return std::move(reader.out_);
    }

private:
    // The limits act in different ways: too deep a nesting, too many pushes, or an oversized
    // report size, count or total ends the parse; surplus usages are dropped; an item that would
    // pass maxFields or maxFieldBits adds no fields but still takes up its bits.
    static constexpr std::size_t maxCollectionDepth = 32;
    static constexpr std::size_t maxPushes = 32;
    static constexpr std::size_t maxUsages = 4096;
    static constexpr std::size_t maxFields = 4096;
    static constexpr std::int64_t maxReportSize = 256;
    static constexpr std::int64_t maxReportCount = 4096;
    static constexpr std::int64_t maxFieldBits = 32;
    // This is maximum minus minimum, so a range may hold up to 1024 usages.
    static constexpr std::uint32_t maxUsageRangeSpan = 1023;
    static constexpr std::int64_t maxReportBits = 1048576;

    enum ItemType { mainType = 0, globalType = 1, localType = 2, reservedType = 3 };
    enum MainTag { inputTag = 8, outputTag = 9, collectionTag = 10, featureTag = 11, endCollectionTag = 12 };
    enum GlobalTag {
        usagePageTag = 0,
        logicalMinTag = 1,
        logicalMaxTag = 2,
        physicalMinTag = 3,
        physicalMaxTag = 4,
        unitExponentTag = 5,
        unitTag = 6,
        reportSizeTag = 7,
        reportIDTag = 8,
        reportCountTag = 9,
        pushTag = 10,
        popTag = 11,
    };
    enum LocalTag { usageTag = 0, usageMinTag = 1, usageMaxTag = 2 };

    // Push saves this whole struct and Pop restores it, report ID included. Usages and the running
    // bit offsets lie outside it and are not affected.
    struct Globals {
        std::uint32_t usagePage = 0;
        std::int64_t logicalMin = 0;
        std::int64_t logicalMax = 0;
        std::int64_t logicalMaxUnsigned = 0;
        std::int64_t physicalMin = 0;
        std::int64_t physicalMax = 0;
        std::int64_t unitExponent = 0;
        std::uint32_t unit = 0;
        std::int64_t reportSize = 0;
        std::int64_t reportCount = 0;
        std::uint8_t reportID = 0;
    };

    // One short item's data: zero-extended, sign-extended, and its size in bytes.
    struct Data {
        // Both readings are kept because the item's tag decides which applies: one byte 0xFF gives
        // u = 255 and s = -1. With no data bytes both stay 0.
        std::uint32_t u = 0;
        std::int64_t s = 0;
        std::size_t size = 0;
    };

    void readItems(std::span<const std::uint8_t> bytes) {
        const std::size_t n = bytes.size();
        std::size_t i = 0;
        while (i < n) {
            const std::uint8_t prefix = bytes[i];
            if (prefix == 0xFE) {
                // A long item: a size byte, a tag byte and its data, none of it understood.
                if (i + 2 >= n) return;
                // The jump may land past the end, which simply ends the loop.
                i += bytes[i + 1] + 3;
                continue;
            }
            Data data;
            // The low two bits give sizes 0, 1, 2 and 4, so the value 3 means four bytes.
            data.size = prefix % 4 == 3 ? 4 : prefix % 4;
            if (i + data.size >= n) return;  // the data would run past the end
            for (std::size_t k = 0; k < data.size; ++k) data.u |= std::uint32_t{bytes[i + 1 + k]} << (8 * k);
            if (data.size == 1) data.s = static_cast<std::int8_t>(data.u);
            if (data.size == 2) data.s = static_cast<std::int16_t>(data.u);
            if (data.size == 4) data.s = static_cast<std::int32_t>(data.u);
            i += data.size + 1;

            // For example, prefix 0x95 has one data byte, type 1 and tag 9, a Report Count.
            const int type = (prefix >> 2) & 3;
            const int tag = prefix >> 4;
            bool goOn = true;
            switch (type) {
                case mainType:
                    goOn = mainItem(tag, data);
                    break;
                case globalType:
                    goOn = globalItem(tag, data);
                    break;
                case localType:
                    localItem(tag, data);
                    break;
                case reservedType:
                    break;
            }
            if (!goOn) return;
        }
    }

    bool globalItem(int tag, const Data& d) {
        Globals& g = globals_;
        switch (tag) {
            case usagePageTag:
                g.usagePage = d.u;
                break;
            case logicalMinTag:
                g.logicalMin = d.s;
                break;
            // Both readings are stored because the minimum may still change; the choice between
            // them waits for the data item.
            case logicalMaxTag:
                g.logicalMax = d.s;
                g.logicalMaxUnsigned = d.u;
                break;
            case physicalMinTag:
                g.physicalMin = d.s;
                break;
            case physicalMaxTag:
                g.physicalMax = d.s;
                break;
            case unitExponentTag:
                // A four-bit two's-complement number; higher bits are ignored.
                g.unitExponent = (d.u & 8) ? static_cast<std::int64_t>(d.u & 0xF) - 16 : d.u & 7;
                break;
            case unitTag:
                g.unit = d.u;
                break;
            // Size and count are stored unchecked. An excessive value ends the parse only if it is
            // still in force at a data item.
            case reportSizeTag:
                g.reportSize = d.u;
                break;
            case reportIDTag:
                g.reportID = static_cast<std::uint8_t>(d.u & 0xFF);
                // Set by any Report ID item, even one with value 0, and not undone by Pop.
                out_.usesReportIDs = true;
                break;
            case reportCountTag:
                g.reportCount = d.u;
                break;
            case pushTag:
                if (saved_.size() == maxPushes) return false;
                saved_.push_back(g);
                break;
            case popTag:
                if (!saved_.empty()) {
                    g = saved_.back();
                    saved_.pop_back();
                }
                break;
            default:
                break;
        }
        return true;
    }

    // A usage of four bytes names its page; a shorter one takes the Usage Page in force.
    std::uint32_t extendedUsage(const Data& d) const { return d.size == 4 ? d.u : globals_.usagePage << 16 | d.u; }

    void localItem(int tag, const Data& d) {
        switch (tag) {
            case usageTag:
                // The page is fixed here, so a Usage Page item that follows does not change usages
                // already listed.
                if (usages_.size() < maxUsages) usages_.push_back(extendedUsage(d));
                break;
            case usageMinTag:
                usageMin_ = extendedUsage(d);
                break;
            case usageMaxTag:
                usageMax_ = extendedUsage(d);
                break;
            default:
                break;
        }
    }

    void clearLocals() {
        usages_.clear();
        usageMin_.reset();
        usageMax_.reset();
    }

    bool mainItem(int tag, const Data& d) {
        switch (tag) {
            case inputTag:
                return dataItem(HIDField::Kind::input, d.u);
            case outputTag:
                return dataItem(HIDField::Kind::output, d.u);
            case featureTag:
                return dataItem(HIDField::Kind::feature, d.u);
            case collectionTag:
                // The 33rd collection open at once ends the parse.
                if (collections_.size() == maxCollectionDepth) return false;
                ++instances_;
                // Only the first listed usage names the collection; a Usage Minimum and Maximum
                // alone leave it 0. Instances count from 1 in order of appearance and are not
                // reused after End Collection.
                collections_.push_back(HIDCollection{usages_.empty() ? 0 : usages_.front(), instances_});
                clearLocals();
                return true;
            case endCollectionTag:
                // A surplus End Collection closes nothing, but still clears the local items.
                if (!collections_.empty()) collections_.pop_back();
                clearLocals();
                return true;
            default:
                return true;  // an unknown main item leaves the local state alone
        }
    }

    // An Input, Output or Feature item; false ends the parse.
    bool dataItem(HIDField::Kind kind, std::uint32_t flags) {
        const Globals& g = globals_;
        if (g.reportSize > maxReportSize || g.reportCount < 0 || g.reportCount > maxReportCount) return false;
        // Input, Output and Feature reports with the same ID each have their own offset. The
        // reference stays valid to the end, where the new offset is written through it.
        std::int64_t& running = reportBits_[{kind, g.reportID}];
        const std::int64_t offset = running;

        // Flags 2 gives fields; 3 (constant) and 0 (array) give none, yet their bits still move
        // the offset so that later fields land correctly.
        const bool dataVariable = (flags & 1) == 0 && (flags & 2) != 0;
        const bool fits = out_.fields.size() + static_cast<std::size_t>(g.reportCount) <= maxFields;
        if (dataVariable && g.reportSize <= maxFieldBits && fits) {
            // The usage list, else a Minimum...Maximum range written out, else none.
            std::vector<std::uint32_t> range;
            // The order test comes before the subtraction because unsigned values would wrap.
            // Listed usages take precedence over a range.
            if (usages_.empty() && usageMin_ && usageMax_ && *usageMax_ >= *usageMin_ &&
                *usageMax_ - *usageMin_ <= maxUsageRangeSpan) {
                for (std::uint32_t k = 0; k <= *usageMax_ - *usageMin_; ++k) range.push_back(*usageMin_ + k);
            }
            const std::vector<std::uint32_t>& usages = usages_.empty() ? range : usages_;
            for (std::int64_t j = 0; j < g.reportCount; ++j) {
                std::uint32_t usage = 0;
                // When there are fewer usages than fields, the last one repeats: with two usages
                // and a count of 4, fields 2 and 3 both take the second.
                if (!usages.empty())
                    usage = usages[std::min<std::size_t>(static_cast<std::size_t>(j), usages.size() - 1)];
                HIDField f;
                f.kind = kind;
                f.reportID = g.reportID;
                f.usagePage = usage >> 16;
                f.usage = usage & 0xFFFF;
                // With offset 8 and size 16, the fields start at bits 8, 24, 40. An offset past
                // maxReportBits has already ended the parse, so the sum fits 32 bits.
                f.bitOffset = static_cast<std::int32_t>(offset + j * g.reportSize);
                f.bitSize = static_cast<std::int32_t>(g.reportSize);
                f.logicalMin = g.logicalMin;
                // A maximum below the minimum is taken as unsigned: minimum 0 with the one-byte
                // maximum 0xFF reads as -1, so 255 is used.
                f.logicalMax = g.logicalMax < g.logicalMin ? g.logicalMaxUnsigned : g.logicalMax;
                f.physicalMin = g.physicalMin;
                f.physicalMax = g.physicalMax;
                f.unit = g.unit;
                f.unitExponent = static_cast<std::int32_t>(g.unitExponent);
                // Outermost collection first, so the front entry is the top-level one.
                for (const HIDCollection& c : collections_) f.collections.push(c);
                out_.fields.push_back(f);
            }
        }
        // Must follow the loop, since usages may refer to usages_ itself.
        clearLocals();
        running = offset + g.reportSize * g.reportCount;
        // One item of 256 bits times 4096 reaches the limit exactly and is accepted. Past it the
        // parse ends, but this item's fields remain.
        return running <= maxReportBits;
    }

    Descriptor out_;
    Globals globals_;
    std::vector<Globals> saved_;
    std::vector<std::uint32_t> usages_;
    std::optional<std::uint32_t> usageMin_;
    std::optional<std::uint32_t> usageMax_;
    std::vector<HIDCollection> collections_;
    std::int32_t instances_ = 0;
    // The running bit offset of each report, by kind and report ID; 0 for a report not seen yet.
    std::map<std::pair<HIDField::Kind, std::uint8_t>, std::int64_t> reportBits_;
};

}  // namespace quorvia::plain
