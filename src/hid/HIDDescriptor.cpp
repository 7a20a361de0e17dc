#include "hid/HIDDescriptor.h"

#include <algorithm>
#include <cmath>

#include "hid/HIDGlobalStack.h"
#include "hid/HIDItemReader.h"

namespace quorvia {

namespace {

// Bounds that keep the work and memory of any byte string small.
constexpr std::size_t maxCollectionDepth = HIDCollectionPath::capacity;
constexpr std::size_t maxUsages = 4096;
constexpr std::size_t maxFields = 4096;
constexpr std::uint32_t maxReportSizeBits = 256;
constexpr std::uint32_t maxReportCount = 4096;
constexpr std::int64_t maxFieldBits = 32;          // wider fields only take up space
constexpr std::uint32_t maxUsageRangeSpan = 1023;  // Maximum - Minimum
constexpr std::int64_t maxReportBits = 1048576;    // 128 KiB of report data

// The global item state, saved whole by Push and restored by Pop. Data of up to four bytes is
// kept as read: sign-extended or zero-extended to 32 bits.
struct Globals {
    std::uint32_t usagePage;
    std::int32_t logicalMin;
    std::int32_t logicalMax;
    std::uint32_t logicalMaxUnsigned;
    std::int32_t physicalMin;
    std::int32_t physicalMax;
    std::int32_t unitExponent;
    std::uint32_t unit;
    std::uint32_t reportSize;
    std::uint32_t reportCount;
    std::uint8_t reportID;
};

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
    bool take(HIDItem item);
    bool dataItem(HIDField::Kind kind, std::uint32_t flags);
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
        globals_.reportID = reportID;
    }
    void clearLocals() {
        usageCount_ = 0;
        hasUsageMin_ = false;
        hasUsageMax_ = false;
    }

    HIDDescriptor& out_;
    Globals globals_{};
    HIDGlobalStack<Globals> saved_;
    std::size_t usageCount_ = 0;
    std::uint32_t usageMin_ = 0;
    std::uint32_t usageMax_ = 0;
    bool hasUsageMin_ = false;
    bool hasUsageMax_ = false;
    std::int32_t instances_ = 0;
    std::size_t fieldsLeft_ = maxFields;  // fields that may still be made
    // The template of the next field: its path is the collection stack itself, the rest is filled
    // in from the globals when a main item makes fields.
    HIDField proto_;
    // Running bit offsets per kind and report ID, valid for the report IDs marked in
    // reportIDSeen_; bounded by twice maxReportBits, so 32 bits suffice.
    std::uint64_t reportIDSeen_[256 / 64] = {1};  // report ID 0 is in force from the start
    std::int32_t offsets_[3][256];
    std::uint32_t usages_[maxUsages];
};

void Parser::run(std::span<const std::uint8_t> bytes) {
    HIDItemReader reader(bytes);
    HIDItem item;
    while (reader.next(item)) {
        if (!take(item)) return;
    }
}

// One item; false ends the parse. One switch on type and tag together: a descriptor is hundreds of
// items, and a switch on the type and then on the tag costs each of them a second jump.
inline bool Parser::take(HIDItem item) {
    Globals& g = globals_;
    switch (item.kind()) {
        // Main items.
        case hidItemKind(HIDMainTag::input):
            return dataItem(HIDField::Kind::input, item.data);
        case hidItemKind(HIDMainTag::output):
            return dataItem(HIDField::Kind::output, item.data);
        case hidItemKind(HIDMainTag::feature):
            return dataItem(HIDField::Kind::feature, item.data);
        case hidItemKind(HIDMainTag::collection):
            // The collection type is not needed: the usage says what the collection holds.
            if (proto_.collections.size() == maxCollectionDepth) return false;
            ++instances_;
            proto_.collections.push({usageCount_ > 0 ? usages_[0] : 0, instances_});
            clearLocals();
            break;
        case hidItemKind(HIDMainTag::endCollection):
            proto_.collections.pop();
            clearLocals();
            break;

        // Global items.
        case hidItemKind(HIDGlobalTag::usagePage):
            g.usagePage = item.data;
            break;
        case hidItemKind(HIDGlobalTag::logicalMin):
            g.logicalMin = item.signedData();
            break;
        case hidItemKind(HIDGlobalTag::logicalMax):
            g.logicalMax = item.signedData();
            g.logicalMaxUnsigned = item.data;
            break;
        case hidItemKind(HIDGlobalTag::physicalMin):
            g.physicalMin = item.signedData();
            break;
        case hidItemKind(HIDGlobalTag::physicalMax):
            g.physicalMax = item.signedData();
            break;
        case hidItemKind(HIDGlobalTag::unitExponent):
            // Only the low nibble counts, as a four-bit two's-complement number.
            g.unitExponent = (item.data & 8) ? static_cast<std::int32_t>(item.data & 0xF) - 16
                                             : static_cast<std::int32_t>(item.data & 7);
            break;
        case hidItemKind(HIDGlobalTag::unit):
            g.unit = item.data;
            break;
        case hidItemKind(HIDGlobalTag::reportSize):
            g.reportSize = item.data;
            break;
        case hidItemKind(HIDGlobalTag::reportID):
            useReportID(static_cast<std::uint8_t>(item.data));
            out_.usesReportIDs = true;
            break;
        case hidItemKind(HIDGlobalTag::reportCount):
            g.reportCount = item.data;
            break;
        case hidItemKind(HIDGlobalTag::push):
            return saved_.push(g);
        case hidItemKind(HIDGlobalTag::pop):
            saved_.pop(g);
            break;

        // Local items.
        case hidItemKind(HIDLocalTag::usage):
            if (usageCount_ < maxUsages) usages_[usageCount_++] = item.extendedUsage(g.usagePage);
            break;
        case hidItemKind(HIDLocalTag::usageMin):
            usageMin_ = item.extendedUsage(g.usagePage);
            hasUsageMin_ = true;
            break;
        case hidItemKind(HIDLocalTag::usageMax):
            usageMax_ = item.extendedUsage(g.usagePage);
            hasUsageMax_ = true;
            break;

        // Reserved main items (the local state stays), the other global and local tags
        // (designators, strings, delimiters) and reserved types.
        default:
            break;
    }
    return true;
}

// An Input, Output or Feature item; false ends the parse.
bool Parser::dataItem(HIDField::Kind kind, std::uint32_t flags) {
    const std::uint32_t size = globals_.reportSize;
    const std::uint32_t count = globals_.reportCount;
    if (size > maxReportSizeBits || count > maxReportCount) return false;
    std::int32_t& running = offsets_[static_cast<int>(kind)][globals_.reportID];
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
    const Globals& g = globals_;
    HIDField& f = proto_;
    f.kind = kind;
    f.reportID = g.reportID;
    f.bitOffset = offset;
    f.bitSize = static_cast<std::int32_t>(g.reportSize);
    f.logicalMin = g.logicalMin;
    // A one-byte 0xFF after a minimum of 0 is read signed as -1 but meant as 255.
    f.logicalMax = g.logicalMax < g.logicalMin ? std::int64_t{g.logicalMaxUnsigned} : std::int64_t{g.logicalMax};
    f.physicalMin = g.physicalMin;
    f.physicalMax = g.physicalMax;
    f.unit = g.unit;
    f.unitExponent = g.unitExponent;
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
