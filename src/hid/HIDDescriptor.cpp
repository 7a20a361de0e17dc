#include "hid/HIDDescriptor.h"

#include <cmath>
#include <cstring>

namespace quorvia {

namespace {

// Bounds that keep the work and memory of any byte string small.
constexpr std::size_t maxCollectionDepth = HIDCollectionPath::capacity;
constexpr std::size_t maxPushes = 32;
constexpr std::size_t maxUsages = 4096;
constexpr std::size_t maxFields = 4096;
constexpr std::int64_t maxReportSizeBits = 256;
constexpr std::int64_t maxReportCount = 4096;
constexpr std::int64_t maxFieldBits = 32;            // wider fields only take up space
constexpr std::uint32_t maxUsageRangeSpan = 1023;    // Maximum - Minimum
constexpr std::int64_t maxReportBits = 1048576;      // 128 KiB of report data

// Global item state, saved whole by Push and restored by Pop.
struct Globals {
    std::uint32_t usagePage = 0;
    std::int64_t logicalMin = 0;
    std::int64_t logicalMax = 0;
    std::int64_t logicalMaxUnsigned = 0;
    std::int64_t physicalMin = 0;
    std::int64_t physicalMax = 0;
    std::int32_t unitExponent = 0;
    std::uint32_t unit = 0;
    std::int64_t reportSize = 0;
    std::int64_t reportCount = 0;
    std::uint8_t reportID = 0;
};

// Item types and the tags this parser acts on.
enum ItemType : std::uint8_t { mainItem = 0, globalItem = 1, localItem = 2, reservedItem = 3 };

constexpr std::uint8_t longItemPrefix = 0xFE;

class Parser {
public:
    explicit Parser(HIDDescriptor& out) : out_(out) {}

    void run(std::span<const std::uint8_t> bytes);

private:
    bool item(std::uint8_t type, std::uint8_t tag, std::size_t size, std::uint32_t u, std::int32_t s);
    bool mainItemFields(HIDField::Kind kind, std::uint32_t flags);
    std::uint32_t extendedUsage(std::size_t size, std::uint32_t u) const {
        return size == 4 ? u : (globals_.usagePage << 16) | u;
    }
    void clearLocals() {
        usageCount_ = 0;
        hasUsageMin_ = false;
        hasUsageMax_ = false;
    }

    HIDDescriptor& out_;
    Globals globals_;
    Globals saved_[maxPushes];
    std::size_t savedCount_ = 0;
    std::uint32_t usages_[maxUsages];  // only the first usageCount_ are meaningful
    std::size_t usageCount_ = 0;
    std::uint32_t usageMin_ = 0;
    std::uint32_t usageMax_ = 0;
    bool hasUsageMin_ = false;
    bool hasUsageMax_ = false;
    HIDCollectionPath collections_;
    std::int32_t instances_ = 0;
    // Running bit offsets per kind and report ID; bounded by maxReportBits * 2 so 32 bits suffice.
    std::int32_t offsets_[3][256] = {};
};

void Parser::run(std::span<const std::uint8_t> bytes) {
    const std::size_t n = bytes.size();
    const std::uint8_t* p = bytes.data();
    std::size_t i = 0;
    while (i < n) {
        const std::uint8_t b = p[i];
        if (b == longItemPrefix) {
            // A long item needs its size byte and tag byte; none is understood, so all are skipped.
            if (i + 2 >= n) return;
            i += static_cast<std::size_t>(p[i + 1]) + 3;
            continue;
        }
        static constexpr std::uint8_t sizes[4] = {0, 1, 2, 4};
        const std::size_t size = sizes[b & 3];
        if (i + size >= n) return;  // the data would run past the end
        const std::uint8_t* d = p + i + 1;
        std::uint32_t u = 0;
        std::int32_t s = 0;
        switch (size) {
            case 1:
                u = d[0];
                s = static_cast<std::int8_t>(d[0]);
                break;
            case 2:
                u = static_cast<std::uint32_t>(d[0]) | static_cast<std::uint32_t>(d[1]) << 8;
                s = static_cast<std::int16_t>(u);
                break;
            case 4:
                u = static_cast<std::uint32_t>(d[0]) | static_cast<std::uint32_t>(d[1]) << 8 |
                    static_cast<std::uint32_t>(d[2]) << 16 | static_cast<std::uint32_t>(d[3]) << 24;
                s = static_cast<std::int32_t>(u);
                break;
            default:
                break;
        }
        i += size + 1;
        if (!item(static_cast<std::uint8_t>((b >> 2) & 3), static_cast<std::uint8_t>(b >> 4), size, u, s)) return;
    }
}

// One short item; false ends the parse.
bool Parser::item(std::uint8_t type, std::uint8_t tag, std::size_t size, std::uint32_t u, std::int32_t s) {
    switch (type) {
        case globalItem:
            switch (tag) {
                case 0: globals_.usagePage = u; break;
                case 1: globals_.logicalMin = s; break;
                case 2:
                    globals_.logicalMax = s;
                    globals_.logicalMaxUnsigned = u;
                    break;
                case 3: globals_.physicalMin = s; break;
                case 4: globals_.physicalMax = s; break;
                case 5:
                    // Only the low nibble counts, as a four-bit two's-complement number.
                    globals_.unitExponent = (u & 8) ? static_cast<std::int32_t>(u & 0xF) - 16
                                                    : static_cast<std::int32_t>(u & 7);
                    break;
                case 6: globals_.unit = u; break;
                case 7: globals_.reportSize = u; break;
                case 8:
                    globals_.reportID = static_cast<std::uint8_t>(u);
                    out_.usesReportIDs = true;
                    break;
                case 9: globals_.reportCount = u; break;
                case 10:
                    if (savedCount_ == maxPushes) return false;
                    saved_[savedCount_++] = globals_;
                    break;
                case 11:
                    if (savedCount_ > 0) globals_ = saved_[--savedCount_];
                    break;
                default: break;
            }
            return true;
        case localItem:
            switch (tag) {
                case 0:
                    if (usageCount_ < maxUsages) usages_[usageCount_++] = extendedUsage(size, u);
                    break;
                case 1:
                    usageMin_ = extendedUsage(size, u);
                    hasUsageMin_ = true;
                    break;
                case 2:
                    usageMax_ = extendedUsage(size, u);
                    hasUsageMax_ = true;
                    break;
                default: break;
            }
            return true;
        case mainItem:
            switch (tag) {
                case 8: return mainItemFields(HIDField::Kind::input, u);
                case 9: return mainItemFields(HIDField::Kind::output, u);
                case 11: return mainItemFields(HIDField::Kind::feature, u);
                case 10: {
                    if (collections_.size() == maxCollectionDepth) return false;
                    // The collection type is not needed: the usage says what the collection holds.
                    ++instances_;
                    collections_.push({usageCount_ > 0 ? usages_[0] : 0, instances_});
                    clearLocals();
                    return true;
                }
                case 12:
                    collections_.pop();
                    clearLocals();
                    return true;
                default: return true;  // unknown main items leave the local state alone
            }
        default:
            return true;  // reserved short items: skipped by their size
    }
}

bool Parser::mainItemFields(HIDField::Kind kind, std::uint32_t flags) {
    const Globals& g = globals_;
    if (g.reportSize > maxReportSizeBits || g.reportCount < 0 || g.reportCount > maxReportCount) return false;
    std::int32_t& running = offsets_[static_cast<int>(kind)][g.reportID];
    const std::int64_t offset = running;
    const std::int64_t count = g.reportCount;
    const std::int64_t size = g.reportSize;

    // Data (bit 0 clear) and Variable (bit 1 set): one value per usage. Constants, arrays and wide
    // fields only take up room in the report.
    const bool variable = (flags & 3) == 2;
    if (variable && size <= maxFieldBits && out_.fields.size() + static_cast<std::size_t>(count) <= maxFields &&
        count > 0) {
        const std::uint32_t* usages = usages_;
        std::size_t usageCount = usageCount_;
        std::uint32_t rangeMin = 0;
        std::size_t rangeCount = 0;
        if (usageCount == 0 && hasUsageMin_ && hasUsageMax_ && usageMax_ >= usageMin_ &&
            usageMax_ - usageMin_ <= maxUsageRangeSpan) {
            rangeMin = usageMin_;
            rangeCount = usageMax_ - usageMin_ + 1;
        }

        HIDField proto;
        proto.kind = kind;
        proto.reportID = g.reportID;
        proto.bitSize = static_cast<std::int32_t>(size);
        proto.logicalMin = g.logicalMin;
        // A one-byte 0xFF after a minimum of 0 is read signed as -1 but meant as 255.
        proto.logicalMax = g.logicalMax < g.logicalMin ? g.logicalMaxUnsigned : g.logicalMax;
        proto.physicalMin = g.physicalMin;
        proto.physicalMax = g.physicalMax;
        proto.unit = g.unit;
        proto.unitExponent = g.unitExponent;
        proto.collections = collections_;

        for (std::int64_t j = 0; j < count; ++j) {
            std::uint32_t usage = 0;
            if (usageCount > 0) {
                usage = usages[static_cast<std::size_t>(j) < usageCount ? static_cast<std::size_t>(j) : usageCount - 1];
            } else if (rangeCount > 0) {
                usage = rangeMin + static_cast<std::uint32_t>(static_cast<std::size_t>(j) < rangeCount
                                                                  ? static_cast<std::size_t>(j)
                                                                  : rangeCount - 1);
            }
            proto.usagePage = usage >> 16;
            proto.usage = usage & 0xFFFF;
            proto.bitOffset = static_cast<std::int32_t>(offset + j * size);
            out_.fields.push_back(proto);
        }
    }

    clearLocals();
    const std::int64_t next = offset + size * count;
    if (next > maxReportBits) return false;
    running = static_cast<std::int32_t>(next);
    return true;
}

}  // namespace

HIDDescriptor::HIDDescriptor(std::span<const std::uint8_t> bytes) {
    // Most descriptors declare far fewer fields than they have bytes; a typical touch screen has
    // one field per 10 to 20 bytes, so this avoids regrowing the list on the common path.
    fields.reserve(bytes.size() / 8 + 8);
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
    const int power = unitExponent - 1;
    if (power >= 0) return tenths * std::pow(10.0, power);
    return tenths / std::pow(10.0, -power);
}

}  // namespace quorvia
