// HID report descriptor parser: a flat list of report fields from the descriptor's items.
// Never fails: malformed bytes end the parse quietly with what was read so far.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <span>
#include <vector>

namespace quorvia {

namespace HIDUsage {
inline constexpr std::uint32_t genericDesktop = 0x01;
inline constexpr std::uint32_t digitizer = 0x0D;
inline constexpr std::uint32_t x = 0x30;
inline constexpr std::uint32_t y = 0x31;
inline constexpr std::uint32_t touchScreen = 0x04;
inline constexpr std::uint32_t finger = 0x22;
inline constexpr std::uint32_t tipSwitch = 0x42;
inline constexpr std::uint32_t inRange = 0x32;
inline constexpr std::uint32_t confidence = 0x47;
inline constexpr std::uint32_t contactID = 0x51;
inline constexpr std::uint32_t deviceMode = 0x52;
inline constexpr std::uint32_t contactCount = 0x54;
}  // namespace HIDUsage

// One enclosing collection: extended usage (page << 16 | id) and its running number.
struct HIDCollection {
    std::uint32_t usage = 0;
    std::int32_t instance = 0;
    bool operator==(const HIDCollection&) const = default;
};

// The stack of collections around a field, outermost first (at most 32 deep), held inline so
// that making a field allocates nothing. Only the entries in use are written and copied: real
// descriptors nest three or four deep, and every field carries its own copy of the path.
class HIDCollectionPath {
public:
    static constexpr std::size_t capacity = 32;

    // User-provided, so that value-initialisation leaves the storage alone.
    HIDCollectionPath() noexcept {}
    HIDCollectionPath(const HIDCollectionPath& other) noexcept : size_(other.size_) { copyItems(other); }
    HIDCollectionPath& operator=(const HIDCollectionPath& other) noexcept {
        if (this != &other) {
            size_ = other.size_;
            copyItems(other);
        }
        return *this;
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const HIDCollection& operator[](std::size_t i) const { return items()[i]; }
    const HIDCollection* begin() const { return items(); }
    const HIDCollection* end() const { return items() + size_; }
    const HIDCollection& front() const { return items()[0]; }
    const HIDCollection& back() const { return items()[size_ - 1]; }
    bool push(HIDCollection c) {
        if (size_ == capacity) return false;
        items()[size_++] = c;
        return true;
    }
    void pop() {
        if (size_ > 0) --size_;
    }
    bool operator==(const HIDCollectionPath& other) const {
        return size_ == other.size_ && std::equal(begin(), end(), other.begin());
    }

private:
    // Raw storage: an array of HIDCollection (an implicit-lifetime type) lives in it without
    // being initialised; only the first size_ entries are ever read.
    HIDCollection* items() noexcept { return std::launder(reinterpret_cast<HIDCollection*>(storage_)); }
    const HIDCollection* items() const noexcept {
        return std::launder(reinterpret_cast<const HIDCollection*>(storage_));
    }
    // The first four entries are copied as one block whether used or not (bytes of raw storage may
    // be copied unset), the rest only when in use.
    void copyItems(const HIDCollectionPath& other) noexcept {
        constexpr std::size_t block = 4 * sizeof(HIDCollection);
        std::memcpy(storage_, other.storage_, block);
        if (size_ > 4) std::memcpy(storage_ + block, other.storage_ + block, (size_ - 4) * sizeof(HIDCollection));
    }

    alignas(HIDCollection) unsigned char storage_[capacity * sizeof(HIDCollection)];
    std::uint32_t size_ = 0;
};

struct HIDField {
    enum class Kind { input, output, feature };

    Kind kind = Kind::input;
    std::uint8_t reportID = 0;    // 0 when the descriptor declares no report IDs
    std::uint32_t usagePage = 0;  // high 16 bits of the extended usage
    std::uint32_t usage = 0;      // low 16 bits
    std::int32_t bitOffset = 0;   // of the least significant bit, in the data after the report ID byte
    std::int32_t bitSize = 0;
    std::int64_t logicalMin = 0;
    std::int64_t logicalMax = 0;
    std::int64_t physicalMin = 0;  // as declared; 0 and 0 when none
    std::int64_t physicalMax = 0;
    std::uint32_t unit = 0;
    std::int32_t unitExponent = 0;  // power of ten, -8 ... 7
    HIDCollectionPath collections;

    bool isSigned() const { return logicalMin < 0; }

    // The field's value in report data (without the report ID byte); nothing when the data is
    // too short or the field is wider than 32 bits.
    std::optional<std::int64_t> value(std::span<const std::uint8_t> data) const;

    bool isUsage(std::uint32_t page, std::uint32_t id) const { return usagePage == page && usage == id; }

    // Instance of the innermost enclosing collection with this usage, if any.
    std::optional<std::int32_t> inCollection(std::uint32_t page, std::uint32_t id) const;

    // Physical extent in millimetres, for SI or English linear length units only.
    std::optional<double> physicalMillimetres() const;

    bool operator==(const HIDField&) const = default;
};

struct HIDDescriptor {
    std::vector<HIDField> fields;  // descriptor order
    bool usesReportIDs = false;

    HIDDescriptor() = default;
    explicit HIDDescriptor(std::span<const std::uint8_t> bytes);
};

}  // namespace quorvia
