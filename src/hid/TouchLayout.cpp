#include "hid/TouchLayout.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

namespace quorvia {

namespace {

constexpr std::uint32_t touchScreenCollection = HIDUsage::digitizer << 16 | HIDUsage::touchScreen;

// Indices into the descriptor's fields of the first field of each usage within one finger.
struct SlotFields {
    std::optional<std::size_t> x, y, tip, inRange, confidence, contactID;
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

// The layout of one report from its candidate fields (indices in descriptor order), or nothing
// when no finger of it has a usable X and Y.
std::optional<TouchLayout> layoutOfReport(const HIDDescriptor& descriptor, std::uint8_t reportID,
                                          std::span<const std::size_t> candidates) {
    const std::vector<HIDField>& fields = descriptor.fields;
    std::vector<SlotFields> groups;
    std::unordered_map<std::int32_t, std::size_t> groupOfKey;
    std::optional<std::size_t> contactCount;
    for (std::size_t index : candidates) {
        const HIDField& f = fields[index];
        if (!contactCount && f.isUsage(HIDUsage::digitizer, HIDUsage::contactCount)) contactCount = index;
        // A finger is the innermost Finger collection around a field; fields outside any Finger
        // collection make one group of their own (key 0; instances start at 1).
        const std::int32_t key = f.inCollection(HIDUsage::digitizer, HIDUsage::finger).value_or(0);
        auto [it, added] = groupOfKey.try_emplace(key, groups.size());
        if (added) groups.emplace_back();
        SlotFields& g = groups[it->second];
        if (f.usagePage == HIDUsage::genericDesktop) {
            if (f.usage == HIDUsage::x) keepFirst(g.x, index);
            if (f.usage == HIDUsage::y) keepFirst(g.y, index);
        } else if (f.usagePage == HIDUsage::digitizer) {
            if (f.usage == HIDUsage::tipSwitch) keepFirst(g.tip, index);
            if (f.usage == HIDUsage::inRange) keepFirst(g.inRange, index);
            if (f.usage == HIDUsage::confidence) keepFirst(g.confidence, index);
            if (f.usage == HIDUsage::contactID) keepFirst(g.contactID, index);
        }
    }

    TouchLayout layout;
    layout.reportID = reportID;
    layout.usesReportIDs = descriptor.usesReportIDs;
    for (const SlotFields& g : groups) {
        // Only the group's first X and first Y are considered; a second pair is not a fallback.
        if (!g.x || !g.y) continue;
        const HIDField& x = fields[*g.x];
        const HIDField& y = fields[*g.y];
        if (!hasRange(x) || !hasRange(y)) continue;
        layout.slots.push_back(TouchLayout::Slot{fieldAt(fields, g.tip), fieldAt(fields, g.inRange),
                                                 fieldAt(fields, g.confidence), fieldAt(fields, g.contactID), x, y});
    }
    if (layout.slots.empty()) return std::nullopt;
    layout.contactCount = fieldAt(fields, contactCount);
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
            f.collections.front().usage == touchScreenCollection) {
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
