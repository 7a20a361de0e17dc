#include "hid/TouchLayout.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <unordered_map>
#include <utility>

namespace quorvia {

namespace {

constexpr std::uint32_t touchScreenCollection = HIDUsage::digitizer << 16 | HIDUsage::touchScreen;
// A pen's X and Y are not a finger's, even inside a Touch Screen collection.
constexpr std::uint32_t stylusCollection = HIDUsage::digitizer << 16 | 0x20;
constexpr std::uint32_t puckCollection = HIDUsage::digitizer << 16 | 0x21;

// The usages that a slot reads; every other usage is none.
enum class SlotUsage { none, x, y, tip, inRange, confidence, contactID };

SlotUsage slotUsageOf(const HIDField& f) {
    if (f.usagePage == HIDUsage::genericDesktop) {
        if (f.usage == HIDUsage::x) return SlotUsage::x;
        if (f.usage == HIDUsage::y) return SlotUsage::y;
    } else if (f.usagePage == HIDUsage::digitizer) {
        if (f.usage == HIDUsage::tipSwitch) return SlotUsage::tip;
        if (f.usage == HIDUsage::inRange) return SlotUsage::inRange;
        if (f.usage == HIDUsage::confidence) return SlotUsage::confidence;
        if (f.usage == HIDUsage::contactID) return SlotUsage::contactID;
    }
    return SlotUsage::none;
}

bool inPen(const HIDField& f) {
    return std::any_of(f.collections.begin(), f.collections.end(),
                       [](const HIDCollection& c) { return c.usage == stylusCollection || c.usage == puckCollection; });
}

// Indices into the descriptor's fields of the first field of each slot usage within one finger.
struct SlotFields {
    std::array<std::optional<std::size_t>, 7> first;  // by SlotUsage; none's entry stays empty

    std::optional<std::size_t>& operator[](SlotUsage usage) { return first[static_cast<std::size_t>(usage)]; }
    const std::optional<std::size_t>& operator[](SlotUsage usage) const {
        return first[static_cast<std::size_t>(usage)];
    }
    // Whether another field of this usage belongs to the next finger: this one has the usage
    // already, and its X and Y.
    bool endsBefore(SlotUsage usage) const { return (*this)[usage] && (*this)[SlotUsage::x] && (*this)[SlotUsage::y]; }
};

void keepFirst(std::optional<std::size_t>& slot, std::size_t index) {
    if (!slot) slot = index;
}

bool hasRange(const HIDField& f) {
    return f.logicalMin < f.logicalMax;
}

std::optional<HIDField> fieldAt(const std::vector<HIDField>& fields, const std::optional<std::size_t>& index) {
    if (!index) return std::nullopt;
    return fields[*index];
}

// The fingers of one report, from its candidate fields (indices in descriptor order). A Finger
// collection is one finger. Many screens name the Finger usage on their first contact only and
// put the others in collections without a usage, or in none; outside every Finger collection a
// repeated slot usage therefore starts the next finger, once the current one has its X and Y.
std::vector<SlotFields> fingersOfReport(const std::vector<HIDField>& fields, std::span<const std::size_t> candidates) {
    std::vector<SlotFields> groups;
    std::unordered_map<std::int32_t, std::size_t> groupOfFinger;
    std::optional<std::size_t> outside;           // the group being filled outside Finger collections
    SlotUsage previousOutside = SlotUsage::none;  // usage of the field walked before it, outside
    for (std::size_t index : candidates) {
        const HIDField& f = fields[index];
        const SlotUsage usage = slotUsageOf(f);
        if (const std::optional<std::int32_t> finger = f.inCollection(HIDUsage::digitizer, HIDUsage::finger)) {
            auto [it, added] = groupOfFinger.try_emplace(*finger, groups.size());
            if (added) groups.emplace_back();
            if (usage != SlotUsage::none) keepFirst(groups[it->second][usage], index);
            continue;
        }
        const SlotUsage previous = std::exchange(previousOutside, usage);
        // Other usages (vendor, width, pressure, the contact count) belong to no finger.
        if (usage == SlotUsage::none) continue;
        // A Report Count of 2 on X or Y: the second value is the contact's centre point, and the
        // first stays its position.
        if ((usage == SlotUsage::x || usage == SlotUsage::y) && usage == previous) continue;
        if (!outside || groups[*outside].endsBefore(usage)) {
            outside = groups.size();
            groups.emplace_back();
        }
        keepFirst(groups[*outside][usage], index);
    }
    return groups;
}

// The layout of one report from its candidate fields (indices in descriptor order), or nothing
// when no finger of it has a usable X and Y.
std::optional<TouchLayout> layoutOfReport(const HIDDescriptor& descriptor, std::uint8_t reportID,
                                          std::span<const std::size_t> candidates) {
    const std::vector<HIDField>& fields = descriptor.fields;
    TouchLayout layout;
    layout.reportID = reportID;
    layout.usesReportIDs = descriptor.usesReportIDs;
    for (const SlotFields& g : fingersOfReport(fields, candidates)) {
        // Only the group's first X and first Y are considered; a second pair is not a fallback.
        if (!g[SlotUsage::x] || !g[SlotUsage::y]) continue;
        const HIDField& x = fields[*g[SlotUsage::x]];
        const HIDField& y = fields[*g[SlotUsage::y]];
        if (!hasRange(x) || !hasRange(y)) continue;
        layout.slots.push_back(TouchLayout::Slot{
            fieldAt(fields, g[SlotUsage::tip]), fieldAt(fields, g[SlotUsage::inRange]),
            fieldAt(fields, g[SlotUsage::confidence]), fieldAt(fields, g[SlotUsage::contactID]), x, y});
    }
    if (layout.slots.empty()) return std::nullopt;
    const auto contactCount = std::find_if(candidates.begin(), candidates.end(), [&](std::size_t index) {
        return fields[index].isUsage(HIDUsage::digitizer, HIDUsage::contactCount);
    });
    if (contactCount != candidates.end()) layout.contactCount = fields[*contactCount];
    layout.physicalWidthMM = layout.slots.front().x.physicalMillimetres();
    layout.physicalHeightMM = layout.slots.front().y.physicalMillimetres();
    return layout;
}

}  // namespace

std::optional<TouchLayout> TouchLayout::from(const HIDDescriptor& descriptor) {
    const std::vector<HIDField>& fields = descriptor.fields;

    std::optional<HIDField> deviceMode;
    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const HIDField& f = fields[i];
        if (!deviceMode && f.kind == HIDField::Kind::feature && f.isUsage(HIDUsage::digitizer, HIDUsage::deviceMode)) {
            deviceMode = f;
        }
        if (f.kind == HIDField::Kind::input && !f.collections.empty() &&
            f.collections.front().usage == touchScreenCollection && !inPen(f)) {
            candidates.push_back(i);
        }
    }
    // Report IDs ascending; within one report the fields stay in descriptor order.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&](std::size_t a, std::size_t b) { return fields[a].reportID < fields[b].reportID; });

    std::optional<TouchLayout> best;
    for (std::size_t start = 0; start < candidates.size();) {
        const std::uint8_t reportID = fields[candidates[start]].reportID;
        std::size_t end = start;
        while (end < candidates.size() && fields[candidates[end]].reportID == reportID) ++end;
        std::optional<TouchLayout> layout =
            layoutOfReport(descriptor, reportID, std::span(candidates).subspan(start, end - start));
        // Strictly more slots wins, so on a tie the lower report ID stays.
        if (layout && (!best || layout->slots.size() > best->slots.size())) best = std::move(layout);
        start = end;
    }
    if (best) best->deviceMode = deviceMode;
    return best;
}

std::string TouchLayout::summary() const {
    std::string text = "report " + std::to_string(reportID) + ": " + std::to_string(slots.size()) + " finger slot";
    if (slots.size() != 1) text += "s";
    if (!slots.empty()) {
        const HIDField& x = slots.front().x;
        const HIDField& y = slots.front().y;
        text += ", x " + std::to_string(x.logicalMin) + "..." + std::to_string(x.logicalMax) + " (" +
                std::to_string(x.bitSize) + " bits), y " + std::to_string(y.logicalMin) + "..." +
                std::to_string(y.logicalMax);
    }
    text += contactCount ? ", contact count" : ", no contact count";
    if (physicalWidthMM && physicalHeightMM) {
        char size[720];  // room for two doubles of any magnitude
        std::snprintf(size, sizeof size, ", %.0f x %.0f mm", *physicalWidthMM, *physicalHeightMM);
        text += size;
    }
    if (deviceMode) text += ", device mode switch";
    return text;
}

}  // namespace quorvia
