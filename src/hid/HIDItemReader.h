// Reads a HID report descriptor one short item at a time: its prefix, data size, type, tag and
// data. Long items are skipped (nothing we read defines one); an item cut short by the end of the
// bytes ends the reading, so that whatever follows a malformed item is never looked at.
//
// Every reader of descriptor bytes goes through this one, so that all of them agree on where an
// item starts and ends.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace quorvia {

enum class HIDItemType : std::uint8_t { main = 0, global = 1, local = 2, reserved = 3 };

enum class HIDMainTag : std::uint8_t { input = 8, output = 9, collection = 10, feature = 11, endCollection = 12 };

enum class HIDGlobalTag : std::uint8_t {
    usagePage = 0,
    logicalMin = 1,
    logicalMax = 2,
    physicalMin = 3,
    physicalMax = 4,
    unitExponent = 5,
    unit = 6,
    reportSize = 7,
    reportID = 8,
    reportCount = 9,
    push = 10,
    pop = 11,
};

// Designators, strings and delimiters (tags 3 to 10) are not read by anyone here.
enum class HIDLocalTag : std::uint8_t { usage = 0, usageMin = 1, usageMax = 2 };

struct HIDItem {
    std::uint8_t prefix = 0;  // tag << 4 | type << 2 | size code
    std::uint8_t size = 0;    // bytes of data: 0, 1, 2 or 4
    std::uint32_t data = 0;   // little-endian, zero-extended

    HIDItemType type() const { return static_cast<HIDItemType>(prefix >> 2 & 3); }
    std::uint8_t tag() const { return static_cast<std::uint8_t>(prefix >> 4); }
    // Type and tag together, the prefix without its size code: one switch over kind() reaches any
    // item in a single step (see hidItemKind).
    std::uint8_t kind() const { return static_cast<std::uint8_t>(prefix >> 2); }

    // The data sign-extended from its size; 0 when there is none.
    std::int32_t signedData() const {
        switch (size) {
            case 1:
                return static_cast<std::int8_t>(data);
            case 2:
                return static_cast<std::int16_t>(data);
            case 4:
                return static_cast<std::int32_t>(data);
            default:
                return 0;
        }
    }

    // A usage of four bytes names its own page; a shorter one is an id on the page given.
    std::uint32_t extendedUsage(std::uint32_t usagePage) const { return size == 4 ? data : usagePage << 16 | data; }
};

// The kind() of an item of each tag, its type told by the tag's enum.
constexpr std::uint8_t hidItemKind(HIDMainTag tag) {
    return static_cast<std::uint8_t>(static_cast<unsigned>(tag) << 2 | static_cast<unsigned>(HIDItemType::main));
}
constexpr std::uint8_t hidItemKind(HIDGlobalTag tag) {
    return static_cast<std::uint8_t>(static_cast<unsigned>(tag) << 2 | static_cast<unsigned>(HIDItemType::global));
}
constexpr std::uint8_t hidItemKind(HIDLocalTag tag) {
    return static_cast<std::uint8_t>(static_cast<unsigned>(tag) << 2 | static_cast<unsigned>(HIDItemType::local));
}

class HIDItemReader {
public:
    static constexpr std::uint8_t longItemPrefix = 0xFE;

    explicit HIDItemReader(std::span<const std::uint8_t> bytes)
        : at_(bytes.data()), end_(at_ + bytes.size()), wholeEnd_(bytes.size() >= 5 ? end_ - 4 : at_) {}

    // The next short item into `item`; false once the bytes are used up or an item is cut short.
    bool next(HIDItem& item) {
        // The usual case: a short item with four bytes after its prefix, so that its data can be
        // loaded whole and masked to its size.
        if (at_ < wholeEnd_ && *at_ != longItemPrefix) [[likely]] {
            const unsigned code = *at_ & 3u;
            item.prefix = *at_;
            item.size = dataSizes[code];
            item.data = fourBytesAfter(at_) & dataMasks[code];
            at_ += 1 + item.size;
            return true;
        }
        return nextLongOrNearEnd(item);
    }

private:
    // By size code: the bytes of data, and the mask that keeps them from the four bytes loaded
    // after the prefix.
    static constexpr std::uint8_t dataSizes[4] = {0, 1, 2, 4};
    static constexpr std::uint32_t dataMasks[4] = {0, 0xFF, 0xFFFF, 0xFFFFFFFF};

    // Long items, and the last few bytes, where an item may be cut short.
    bool nextLongOrNearEnd(HIDItem& item) {
        while (at_ < end_) {
            const std::size_t left = static_cast<std::size_t>(end_ - at_);
            if (*at_ == longItemPrefix) {
                // A size byte, a tag byte, then that many bytes of data.
                if (left < 3) break;
                const std::size_t length = 3 + std::size_t{at_[1]};
                at_ += length < left ? length : left;
                continue;
            }
            const std::uint8_t size = dataSizes[*at_ & 3u];
            if (left < 1u + size) break;
            std::uint32_t data = 0;
            for (std::size_t k = size; k > 0; --k) data = data << 8 | at_[k];
            item.prefix = *at_;
            item.size = size;
            item.data = data;
            at_ += 1 + size;
            return true;
        }
        // Cut short: nothing after it is read.
        at_ = end_;
        return false;
    }

    static std::uint32_t fourBytesAfter(const std::uint8_t* prefix) {
        const std::uint8_t* p = prefix + 1;
        if constexpr (std::endian::native == std::endian::little) {
            std::uint32_t word;
            std::memcpy(&word, p, sizeof word);
            return word;
        } else {
            return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
                   std::uint32_t{p[3]} << 24;
        }
    }

    const std::uint8_t* at_;  // the next item's prefix; at most end_
    const std::uint8_t* end_;
    const std::uint8_t* wholeEnd_;  // an item that starts before it is whole
};

}  // namespace quorvia
