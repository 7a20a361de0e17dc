#include "hid/TouchDecoder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace quorvia {

namespace {

// More fingers than any touch screen reports; a larger count is a corrupt report.
constexpr std::int64_t maxContactCount = 64;
// Every contact coordinate is scaled to 0 ... contactRange.
constexpr double contactRange = 4095.0;

}  // namespace

TouchDecoder::TouchDecoder(TouchLayout layout) : layout_(std::move(layout)) {
    slotReaders_.reserve(layout_.slots.size());
    for (const TouchLayout::Slot& slot : layout_.slots) {
        SlotReader r;
        r.tip = readerFor(slot.tip ? &*slot.tip : nullptr);
        r.inRange = readerFor(slot.inRange ? &*slot.inRange : nullptr);
        r.contactID = readerFor(slot.contactID ? &*slot.contactID : nullptr);
        r.x = readerFor(&slot.x);
        r.y = readerFor(&slot.y);
        r.hasTip = slot.tip.has_value();
        r.hasInRange = slot.inRange.has_value();
        slotReaders_.push_back(r);
    }
    contactCount_ = readerFor(layout_.contactCount ? &*layout_.contactCount : nullptr);
    // A frame never holds more contacts than slots read for it: at most the slot count for a
    // frame without a count, at most maxContactCount for one with. Reserving both up front keeps
    // decoding free of allocations.
    const std::size_t capacity = std::max(layout_.slots.size(), static_cast<std::size_t>(maxContactCount));
    frame_.reserve(capacity);
    done_.reserve(capacity);
}

TouchDecoder::FieldReader TouchDecoder::readerFor(const HIDField* field) {
    FieldReader r;
    if (field == nullptr) return r;
    r.logicalMin = field->logicalMin;
    r.range = static_cast<double>(field->logicalMax) - static_cast<double>(field->logicalMin);
    if (field->bitSize < 1 || field->bitSize > 32 || field->bitOffset < 0) return r;
    const std::uint32_t offset = static_cast<std::uint32_t>(field->bitOffset);
    const std::uint32_t end = offset + static_cast<std::uint32_t>(field->bitSize);
    r.readable = true;
    r.isSigned = field->isSigned();
    r.shift = static_cast<std::uint8_t>(offset % 8);
    r.first = offset / 8;
    r.need = (end + 7) / 8;
    r.mask = (std::uint64_t{1} << field->bitSize) - 1;
    return r;
}

// The same value as HIDField::value, read with the bounds worked out in advance.
std::optional<std::int64_t> TouchDecoder::read(const FieldReader& reader, std::span<const std::uint8_t> data) {
    if (!reader.readable || data.size() < reader.need) return std::nullopt;
    std::uint64_t raw = 0;
    if constexpr (std::endian::native == std::endian::little) {
        if (data.size() - reader.first >= sizeof raw) {
            // One load; the bytes beyond the field are masked off below.
            std::memcpy(&raw, data.data() + reader.first, sizeof raw);
        } else {
            for (std::size_t k = reader.need; k-- > reader.first;) raw = raw << 8 | data[k];
        }
    } else {
        for (std::size_t k = reader.need; k-- > reader.first;) raw = raw << 8 | data[k];
    }
    raw = (raw >> reader.shift) & reader.mask;
    if (reader.isSigned && (raw & ~(reader.mask >> 1))) raw |= ~reader.mask;
    return static_cast<std::int64_t>(raw);
}

std::int64_t TouchDecoder::scaled(std::int64_t raw, const FieldReader& reader) {
    const double t = (static_cast<double>(raw) - static_cast<double>(reader.logicalMin)) / reader.range;
    if (!(t > 0)) return 0;
    const double v = std::min(t, 1.0) * contactRange;
    // Round half away from zero; v is positive and small, so v - whole is exact.
    std::int64_t whole = static_cast<std::int64_t>(v);
    if (v - static_cast<double>(whole) >= 0.5) ++whole;
    return whole;
}

void TouchDecoder::dropFrame() {
    frame_.clear();
    expected_ = 0;
    seen_ = 0;
}

std::optional<FrameView> TouchDecoder::decode(std::span<const std::uint8_t> report) {
    std::span<const std::uint8_t> data = report;
    if (layout_.usesReportIDs) {
        // Another report of the device (or garbage) must not disturb a frame in progress.
        if (report.empty() || report[0] != layout_.reportID) return std::nullopt;
        data = report.subspan(1);
    }

    const int slotCount = static_cast<int>(slotReaders_.size());
    if (const std::optional<std::int64_t> count = read(contactCount_, data)) {
        if (*count > maxContactCount || *count < 0) {
            dropFrame();
            return std::nullopt;
        }
        if (*count != 0) {
            // The first report of a frame announces its contacts; a frame still open is lost.
            frame_.clear();
            expected_ = static_cast<int>(*count);
            seen_ = 0;
        } else if (expected_ == 0) {
            expected_ = slotCount;
            seen_ = 0;
        }
        // A count of 0 during a frame marks a follow-up report of a hybrid frame.
    } else {
        frame_.clear();
        expected_ = slotCount;
        seen_ = 0;
    }

    for (int i = 0; i < slotCount && seen_ < expected_; ++i) {
        ++seen_;  // every slot read counts towards the frame, touching or not
        const SlotReader& slot = slotReaders_[static_cast<std::size_t>(i)];
        bool touching = true;
        if (slot.hasTip) {
            const std::optional<std::int64_t> tip = read(slot.tip, data);
            touching = tip && *tip != 0;
        } else if (slot.hasInRange) {
            const std::optional<std::int64_t> inRange = read(slot.inRange, data);
            touching = inRange && *inRange != 0;
        }
        if (!touching) continue;
        const std::optional<std::int64_t> x = read(slot.x, data);
        const std::optional<std::int64_t> y = read(slot.y, data);
        if (!x || !y) continue;
        const std::optional<std::int64_t> id = read(slot.contactID, data);
        frame_.push_back(Contact{id ? *id : i, scaled(*x, slot.x), scaled(*y, slot.y)});
    }

    if (seen_ < expected_) return std::nullopt;
    std::swap(frame_, done_);
    dropFrame();
    return FrameView(done_);
}

}  // namespace quorvia
