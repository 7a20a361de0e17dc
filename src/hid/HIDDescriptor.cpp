#include "hid/HIDDescriptor.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace quorvia {

namespace {

// Bounds that keep the work and memory of any byte string small.
constexpr std::size_t maxCollectionDepth = HIDCollectionPath::capacity;
constexpr std::size_t maxPushes = 32;
constexpr std::size_t maxUsages = 4096;
constexpr std::size_t maxFields = 4096;
constexpr std::uint32_t maxReportSizeBits = 256;
constexpr std::uint32_t maxReportCount = 4096;
constexpr std::int64_t maxFieldBits = 32;          // wider fields only take up space
constexpr std::uint32_t maxUsageRangeSpan = 1023;  // Maximum - Minimum
constexpr std::int64_t maxReportBits = 1048576;    // 128 KiB of report data

// The global items that fields do not carry as they are; the others live in the parser's field
// template (Parser::proto_), so that making a field copies them without a step in between.
struct Globals {
    std::uint32_t usagePageHigh;       // the Usage Page, already in the high half of a usage
    std::int32_t logicalMax;           // as read, sign-extended
    std::uint32_t logicalMaxUnsigned;  // as read, zero-extended
    std::uint32_t reportCount;
};

// The whole global state, saved by Push and restored by Pop.
struct SavedGlobals {
    Globals globals;
    std::int32_t reportSize;
    std::int32_t unitExponent;
    std::uint32_t unit;
    std::uint8_t reportID;
    std::int64_t logicalMin;
    std::int64_t physicalMin;
    std::int64_t physicalMax;
};

// Short item prefixes with the size bits clear: tag << 4 | type << 2.
enum Prefix : std::uint8_t {
    // Main items (type 0).
    inputItem = 0x80,
    outputItem = 0x90,
    collectionItem = 0xA0,
    featureItem = 0xB0,
    endCollectionItem = 0xC0,
    // Global items (type 1).
    usagePageItem = 0x04,
    logicalMinItem = 0x14,
    logicalMaxItem = 0x24,
    physicalMinItem = 0x34,
    physicalMaxItem = 0x44,
    unitExponentItem = 0x54,
    unitItem = 0x64,
    reportSizeItem = 0x74,
    reportIDItem = 0x84,
    reportCountItem = 0x94,
    pushItem = 0xA4,
    popItem = 0xB4,
    // Local items (type 2).
    usageItem = 0x08,
    usageMinItem = 0x18,
    usageMaxItem = 0x28,
};

constexpr std::uint8_t longItemPrefix = 0xFE;

[[gnu::noinline]] void appendGrowing(std::vector<HIDField>& fields, const HIDField& field) {
    fields.push_back(field);
}

// Appends a field. The vector's growth path is kept out of line so that the usual path needs no
// saved registers.
inline void append(std::vector<HIDField>& fields, const HIDField& field) {
    if (fields.size() != fields.capacity()) [[likely]] {
        fields.push_back(field);
    } else {
        appendGrowing(fields, field);
    }
}

// The parse state; lives on the stack for one parse. The large arrays are deliberately left
// uninitialised: only entries below their counts (or marked in reportIDSeen_) are read.
class Parser {
public:
    explicit Parser(HIDDescriptor& out) : out_(out) {
        for (std::int32_t* kind : offsets_) kind[0] = 0;
    }

    void run(std::span<const std::uint8_t> bytes);

private:
    template <bool whole>
    bool item(const std::uint8_t* p, std::size_t& i, std::uint32_t word);
    bool mainItem(HIDField::Kind kind, std::uint32_t flags);
    void addFields(HIDField::Kind kind, std::int32_t offset);
    void addFieldsInTurn(std::size_t count);
    // A report ID in force for the first time gets running offsets of 0. Every report ID in the
    // globals (after a Pop too) was set here first, so main items can use offsets_ directly.
    void useReportID(std::uint8_t reportID) {
        const std::uint64_t bit = std::uint64_t{1} << (reportID % 64);
        if (!(reportIDSeen_[reportID / 64] & bit)) {
            reportIDSeen_[reportID / 64] |= bit;
            for (std::int32_t* kind : offsets_) kind[reportID] = 0;
        }
        proto_.reportID = reportID;
    }
    void push() {
        SavedGlobals& to = saved_[savedCount_++];
        to.globals = globals_;
        to.reportSize = proto_.bitSize;
        to.unitExponent = proto_.unitExponent;
        to.unit = proto_.unit;
        to.reportID = proto_.reportID;
        to.logicalMin = proto_.logicalMin;
        to.physicalMin = proto_.physicalMin;
        to.physicalMax = proto_.physicalMax;
    }
    void pop() {
        const SavedGlobals& from = saved_[--savedCount_];
        globals_ = from.globals;
        proto_.bitSize = from.reportSize;
        proto_.unitExponent = from.unitExponent;
        proto_.unit = from.unit;
        proto_.reportID = from.reportID;
        proto_.logicalMin = from.logicalMin;
        proto_.physicalMin = from.physicalMin;
        proto_.physicalMax = from.physicalMax;
    }
    void clearLocals() {
        usageCount_ = 0;
        hasUsageMin_ = false;
        hasUsageMax_ = false;
    }

    HIDDescriptor& out_;
    Globals globals_{};
    std::size_t savedCount_ = 0;
    std::size_t usageCount_ = 0;
    std::uint32_t usageMin_ = 0;
    std::uint32_t usageMax_ = 0;
    bool hasUsageMin_ = false;
    bool hasUsageMax_ = false;
    std::int32_t instances_ = 0;
    std::size_t fieldsLeft_ = maxFields;  // fields that may still be made
    // The template of the next field. Its report ID, bit size (the Report Size, unchecked until a
    // main item uses it), logical minimum, physical range, unit and exponent are the global items in
    // force; its path is the collection stack itself.
    HIDField proto_;
    // Running bit offsets per kind and report ID, valid for the report IDs marked in
    // reportIDSeen_; bounded by twice maxReportBits, so 32 bits suffice.
    std::uint64_t reportIDSeen_[256 / 64] = {1};  // report ID 0 is in force from the start
    std::int32_t offsets_[3][256];
    SavedGlobals saved_[maxPushes];
    std::uint32_t usages_[maxUsages];
};

// The cases of one item prefix, one per size code, so that each knows its data size: `u` is the
// data zero-extended, `s` sign-extended, `extended` says whether it is four bytes long. Each case
// then steps past the item. Dispatching on the whole prefix byte keeps the per-item work small;
// a descriptor is hundreds of items.
#define QUORVIA_ITEM_CASE(prefix, code, data, signedData, length, ...) \
    case (prefix) | (code): {                                          \
        [[maybe_unused]] const std::uint32_t u = (data);               \
        [[maybe_unused]] const std::int32_t s = (signedData);          \
        [[maybe_unused]] constexpr bool extended = (code) == 3;        \
        __VA_ARGS__;                                                   \
        i += (length);                                                 \
        break;                                                         \
    }
#define QUORVIA_ITEM_CASE_0(prefix, ...) QUORVIA_ITEM_CASE(prefix, 0, 0, 0, 1, __VA_ARGS__)
#define QUORVIA_ITEM_CASE_1(prefix, ...) \
    QUORVIA_ITEM_CASE(prefix, 1, word & 0xFF, static_cast<std::int8_t>(word), 2, __VA_ARGS__)
#define QUORVIA_ITEM_CASE_2(prefix, ...) \
    QUORVIA_ITEM_CASE(prefix, 2, word & 0xFFFF, static_cast<std::int16_t>(word), 3, __VA_ARGS__)
#define QUORVIA_ITEM_CASE_3(prefix, ...) \
    QUORVIA_ITEM_CASE(prefix, 3, word, static_cast<std::int32_t>(word), 5, __VA_ARGS__)
#define QUORVIA_ITEM_CASES(prefix, ...)      \
    QUORVIA_ITEM_CASE_0(prefix, __VA_ARGS__) \
    QUORVIA_ITEM_CASE_1(prefix, __VA_ARGS__) \
    QUORVIA_ITEM_CASE_2(prefix, __VA_ARGS__) \
    QUORVIA_ITEM_CASE_3(prefix, __VA_ARGS__)

// One item at p[i], with the four bytes after its prefix in word (little-endian; bytes past the
// item are ignored, and past the end of the descriptor they are 0). Moves i past the item;
// false ends the parse.
template <bool whole>
[[gnu::always_inline]] inline bool Parser::item(const std::uint8_t* p, std::size_t& i, std::uint32_t word) {
    static constexpr std::size_t dataSizes[4] = {0, 1, 2, 4};  // by size code
    const std::uint8_t b = p[i];
    Globals& g = globals_;
    // A usage of four bytes is extended (page and id); a shorter one takes the page in force.
#define QUORVIA_USAGE (extended ? u : g.usagePageHigh | u)
    // clang-format off: one line per item, which the formatter cannot see through the macros
    switch (b) {
        QUORVIA_ITEM_CASES(usagePageItem, g.usagePageHigh = u << 16)
        QUORVIA_ITEM_CASES(logicalMinItem, proto_.logicalMin = s)
        QUORVIA_ITEM_CASES(logicalMaxItem, g.logicalMax = s; g.logicalMaxUnsigned = u)
        QUORVIA_ITEM_CASES(physicalMinItem, proto_.physicalMin = s)
        QUORVIA_ITEM_CASES(physicalMaxItem, proto_.physicalMax = s)
        // Only the low nibble counts, as a four-bit two's-complement number.
        QUORVIA_ITEM_CASES(unitExponentItem, proto_.unitExponent = (u & 8) ? static_cast<std::int32_t>(u & 0xF) - 16
                                                                           : static_cast<std::int32_t>(u & 7))
        QUORVIA_ITEM_CASES(unitItem, proto_.unit = u)
        QUORVIA_ITEM_CASES(reportSizeItem, proto_.bitSize = static_cast<std::int32_t>(u))
        QUORVIA_ITEM_CASES(reportIDItem, useReportID(static_cast<std::uint8_t>(u)); out_.usesReportIDs = true)
        QUORVIA_ITEM_CASE_0(reportCountItem, g.reportCount = u)
        QUORVIA_ITEM_CASE_2(reportCountItem, g.reportCount = u)
        QUORVIA_ITEM_CASE_3(reportCountItem, g.reportCount = u)
        case reportCountItem | 1:
            g.reportCount = word & 0xFF;
            i += 2;
            // A Report Count is nearly always followed by the Input item that it counts; taking a
            // one-byte Input here saves a dispatch. It lies within word only when word is whole.
            if (whole && (word >> 8 & 0xFF) == (inputItem | 1)) {
                i += 2;
                if (!mainItem(HIDField::Kind::input, word >> 16 & 0xFF)) return false;
            }
            break;
            QUORVIA_ITEM_CASES(pushItem, if (savedCount_ == maxPushes) return false; push())
            QUORVIA_ITEM_CASES(popItem, if (savedCount_ > 0) pop())

            QUORVIA_ITEM_CASES(usageItem, if (usageCount_ < maxUsages) usages_[usageCount_++] = QUORVIA_USAGE)
            QUORVIA_ITEM_CASES(usageMinItem, usageMin_ = QUORVIA_USAGE; hasUsageMin_ = true)
            QUORVIA_ITEM_CASES(usageMaxItem, usageMax_ = QUORVIA_USAGE; hasUsageMax_ = true)

            QUORVIA_ITEM_CASES(inputItem, if (!mainItem(HIDField::Kind::input, u)) return false)
            QUORVIA_ITEM_CASES(outputItem, if (!mainItem(HIDField::Kind::output, u)) return false)
            QUORVIA_ITEM_CASES(featureItem, if (!mainItem(HIDField::Kind::feature, u)) return false)
            // The collection type is not needed: the usage says what the collection holds.
            QUORVIA_ITEM_CASES(collectionItem, if (proto_.collections.size() == maxCollectionDepth) return false;
                               ++instances_; proto_.collections.push({usageCount_ > 0 ? usages_[0] : 0, instances_});
                               clearLocals())
            QUORVIA_ITEM_CASES(endCollectionItem, proto_.collections.pop(); clearLocals())

        case longItemPrefix:
            // No long item is understood; skip its data, size byte and tag byte.
            i += (word & 0xFF) + 3;
            break;
        // Other global and local tags, designators, strings, delimiters and reserved items are
        // skipped by their size; unknown main items leave the local state alone. The prefixes at
        // both ends are spelled out so that the jump table spans every byte without a range check.
        case 0x00:
            i += 1;
            break;
        case 0x01:
            i += 2;
            break;
        case 0x02:
            i += 3;
            break;
        case 0x03:
            i += 5;
            break;
        case 0xFF:
            i += 5;
            break;
        default:
            i += dataSizes[b & 3] + 1;
            break;
    }
        // clang-format on
#undef QUORVIA_USAGE
    return true;
}

void Parser::run(std::span<const std::uint8_t> bytes) {
    static constexpr std::size_t dataSizes[4] = {0, 1, 2, 4};  // by size code
    const std::size_t n = bytes.size();
    const std::uint8_t* p = bytes.data();
    std::size_t i = 0;
    // While four bytes follow the prefix, every item (a long item's size byte included) is whole.
    const std::size_t wholeItems = n >= 5 ? n - 4 : 0;
    while (i < wholeItems) {
        std::uint32_t word;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(&word, p + i + 1, sizeof word);
        } else {
            word = static_cast<std::uint32_t>(p[i + 1]) | static_cast<std::uint32_t>(p[i + 2]) << 8 |
                   static_cast<std::uint32_t>(p[i + 3]) << 16 | static_cast<std::uint32_t>(p[i + 4]) << 24;
        }
        if (!item<true>(p, i, word)) return;
    }
    // The last few bytes: a long item needs its size and tag bytes, a short item all its data.
    while (i < n) {
        const std::uint8_t b = p[i];
        if (b == longItemPrefix ? i + 2 >= n : i + dataSizes[b & 3] >= n) return;
        std::uint32_t word = 0;
        for (std::size_t k = n - i - 1; k > 0; --k) word = word << 8 | p[i + k];
        if (!item<false>(p, i, word)) return;
    }
}

#undef QUORVIA_ITEM_CASES
#undef QUORVIA_ITEM_CASE_3
#undef QUORVIA_ITEM_CASE_2
#undef QUORVIA_ITEM_CASE_1
#undef QUORVIA_ITEM_CASE_0
#undef QUORVIA_ITEM_CASE

// An Input, Output or Feature item; false ends the parse.
[[gnu::always_inline]] inline bool Parser::mainItem(HIDField::Kind kind, std::uint32_t flags) {
    const std::uint32_t size = static_cast<std::uint32_t>(proto_.bitSize);
    const std::uint32_t count = globals_.reportCount;
    if (size > maxReportSizeBits || count > maxReportCount) return false;
    std::int32_t& running = offsets_[static_cast<int>(kind)][proto_.reportID];
    const std::int32_t offset = running;
    const std::int64_t next = offset + std::int64_t{size} * count;
    // Data (bit 0 clear) and Variable (bit 1 set): one value per usage. Constants, arrays, wide
    // fields and fields past the limit only take up room in the report. A running offset past the
    // limit still keeps this item's fields, then ends the parse.
    // (count - 1 < fieldsLeft_ is count != 0 && count <= fieldsLeft_ in one test.)
    if ((flags & 3) == 2 && count - 1 < fieldsLeft_ && size <= maxFieldBits) addFields(kind, offset);
    clearLocals();
    if (next > maxReportBits) return false;
    running = static_cast<std::int32_t>(next);
    return true;
}

[[gnu::noinline]] void Parser::addFields(HIDField::Kind kind, std::int32_t offset) {
    HIDField& f = proto_;
    f.kind = kind;
    // A one-byte 0xFF after a minimum of 0 is read signed as -1 but meant as 255.
    f.logicalMax = globals_.logicalMax < f.logicalMin ? std::int64_t{globals_.logicalMaxUnsigned}
                                                      : std::int64_t{globals_.logicalMax};
    f.bitOffset = offset;
    const std::size_t count = globals_.reportCount;
    fieldsLeft_ -= count;
    if (count == 1 && usageCount_ != 0) {
        // The usual item: one field with a usage of its own.
        f.usagePage = usages_[0] >> 16;
        f.usage = usages_[0] & 0xFFFF;
        append(out_.fields, f);
        return;
    }
    addFieldsInTurn(count);
}

// The fields of an item with several values, or with its usages from a range or none.
[[gnu::noinline]] void Parser::addFieldsInTurn(std::size_t count) {
    // The usages: the list, else a sane Minimum...Maximum range written out as a list (no more of
    // it than the count needs), else none (usage 0). Past the end, the last one repeats.
    std::size_t usageCount = usageCount_;
    if (usageCount == 0) {
        if (hasUsageMin_ && hasUsageMax_ && usageMax_ >= usageMin_ && usageMax_ - usageMin_ <= maxUsageRangeSpan) {
            usageCount = std::min<std::size_t>(usageMax_ - usageMin_ + 1, count);
            for (std::size_t k = 0; k < usageCount; ++k) usages_[k] = usageMin_ + static_cast<std::uint32_t>(k);
        } else {
            usages_[0] = 0;
            usageCount = 1;
        }
    }
    HIDField& f = proto_;
    std::vector<HIDField>& fields = out_.fields;
    for (std::size_t j = 0; j < count; ++j) {
        const std::uint32_t usage = usages_[std::min(j, usageCount - 1)];
        f.usagePage = usage >> 16;
        f.usage = usage & 0xFFFF;
        append(fields, f);
        f.bitOffset += f.bitSize;
    }
}

}  // namespace

HIDDescriptor::HIDDescriptor(std::span<const std::uint8_t> bytes) {
    // A typical touch screen declares one field per 10 to 20 bytes of descriptor, so this room
    // avoids regrowing the list on the common path.
    fields.reserve(std::min(bytes.size() / 8 + 8, maxFields));
    Parser parser(*this);
    parser.run(bytes);
}

std::optional<std::int64_t> HIDField::value(std::span<const std::uint8_t> data) const {
    if (bitSize < 1 || bitSize > 32 || bitOffset < 0) return std::nullopt;
    const std::int64_t end = static_cast<std::int64_t>(bitOffset) + bitSize;
    if (static_cast<std::int64_t>(data.size()) < (end + 7) / 8) return std::nullopt;
    const std::size_t first = static_cast<std::size_t>(bitOffset) / 8;
    const std::size_t last = static_cast<std::size_t>(end - 1) / 8;
    std::uint64_t raw = 0;
    for (std::size_t k = last + 1; k-- > first;) raw = raw << 8 | data[k];
    raw >>= static_cast<unsigned>(bitOffset) % 8;
    const std::uint64_t mask = (std::uint64_t{1} << bitSize) - 1;
    raw &= mask;
    if (isSigned() && (raw >> (bitSize - 1)) & 1) return static_cast<std::int64_t>(raw | ~mask);
    return static_cast<std::int64_t>(raw);
}

std::optional<std::int32_t> HIDField::inCollection(std::uint32_t page, std::uint32_t id) const {
    const std::uint32_t wanted = page << 16 | id;
    for (std::size_t k = collections.size(); k-- > 0;) {
        if (collections[k].usage == wanted) return collections[k].instance;
    }
    return std::nullopt;
}

std::optional<double> HIDField::physicalMillimetres() const {
    if (physicalMin >= physicalMax) return std::nullopt;
    if (((unit >> 4) & 0xF) != 1) return std::nullopt;  // length to the first power only
    const std::uint32_t system = unit & 0xF;
    if (system != 1 && system != 3) return std::nullopt;
    // Centimetres are 100 tenths of a millimetre, inches 254; keeping the factor integral and
    // dividing by an exact power of ten gives 220.0 rather than 220.00000000000003.
    const double tenths =
        (static_cast<double>(physicalMax) - static_cast<double>(physicalMin)) * (system == 1 ? 100.0 : 254.0);
    const double power = static_cast<double>(unitExponent) - 1;
    if (power >= 0) return tenths * std::pow(10.0, power);
    return tenths / std::pow(10.0, -power);
}

}  // namespace quorvia
