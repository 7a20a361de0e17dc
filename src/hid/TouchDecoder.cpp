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
    contactCount_ = readerFor(layout_.contactCount ? &*layout_.contactCount : nullptr);
    // Eight bytes from the first byte of every readable field.
    const auto widen = [this](const FieldReader& r) {
        if (r.need != unreadable) fastBytes_ = std::max(fastBytes_, r.first + 8);
    };
    widen(contactCount_);
    slotReaders_.reserve(layout_.slots.size());
    for (const TouchLayout::Slot& slot : layout_.slots) {
        SlotReader r;
        // The tip decides when there is one, even when it cannot be read; In Range stands in only
        // for a missing tip.
        const std::optional<HIDField>& touch = slot.tip ? slot.tip : slot.inRange;
        r.touch = readerFor(touch ? &*touch : nullptr);
        r.alwaysTouching = !touch;
        r.contactID = readerFor(slot.contactID ? &*slot.contactID : nullptr);
        r.hasContactID = slot.contactID.has_value();
        r.x = readerFor(&slot.x);
        r.y = readerFor(&slot.y);
        r.xMin = static_cast<double>(slot.x.logicalMin);
        r.xRange = static_cast<double>(slot.x.logicalMax) - r.xMin;
        r.yMin = static_cast<double>(slot.y.logicalMin);
        r.yRange = static_cast<double>(slot.y.logicalMax) - r.yMin;
        r.need =
            std::max({r.alwaysTouching ? 0 : r.touch.need, r.hasContactID ? r.contactID.need : 0, r.x.need, r.y.need});
        for (const FieldReader* f : {&r.touch, &r.contactID, &r.x, &r.y}) widen(*f);
        slotReaders_.push_back(r);
    }
    padded_.assign(fastBytes_, 0);
    // A frame never holds more contacts than slots were read for it: the slot count for a frame
    // without a count, at most maxContactCount for one with.
    const std::size_t capacity = std::max(layout_.slots.size(), static_cast<std::size_t>(maxContactCount));
    frame_.resize(capacity);
    done_.resize(capacity);
}

TouchDecoder::FieldReader TouchDecoder::readerFor(const HIDField* field) {
    FieldReader r;
    if (field == nullptr || field->bitSize < 1 || field->bitSize > 32 || field->bitOffset < 0) return r;
    const std::uint32_t offset = static_cast<std::uint32_t>(field->bitOffset);
    const std::uint32_t end = offset + static_cast<std::uint32_t>(field->bitSize);
    r.need = (end + 7) / 8;
    r.first = offset / 8;
    r.mask = (std::uint64_t{1} << field->bitSize) - 1;
    r.signBit = field->isSigned() ? std::uint64_t{1} << (field->bitSize - 1) : 0;
    r.shift = static_cast<std::uint8_t>(offset % 8);
    return r;
}

// The same value as HIDField::value. The caller has checked that the report holds reader.need
// bytes, and bytes holds at least eight from the field's first byte (past the report's end they
// are masked off).
inline std::int64_t TouchDecoder::read(const FieldReader& reader, const std::uint8_t* bytes) {
    std::uint64_t raw;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&raw, bytes + reader.first, sizeof raw);
    } else {
        raw = 0;
        for (std::size_t k = 8; k-- > 0;) raw = raw << 8 | bytes[reader.first + k];
    }
    raw = (raw >> reader.shift) & reader.mask;
    // Sign extension: flipping the sign bit and subtracting it again leaves an unsigned field
    // (signBit 0) alone.
    return static_cast<std::int64_t>(raw ^ reader.signBit) - static_cast<std::int64_t>(reader.signBit);
}

namespace {

// Scales a raw value into 0 ... 4095, rounding halves away from zero.
inline std::int64_t scaled(std::int64_t raw, double min, double range) {
    const double t = (static_cast<double>(raw) - min) / range;
    if (!(t > 0)) return 0;
    const double v = std::min(t, 1.0) * contactRange;
    // v is positive and below 2^52, so v - whole is exact.
    std::int64_t whole = static_cast<std::int64_t>(v);
    if (v - static_cast<double>(whole) >= 0.5) ++whole;
    return whole;
}

}  // namespace

void TouchDecoder::dropFrame() {
    frameSize_ = 0;
    expected_ = 0;
    seen_ = 0;
}

std::optional<FrameView> TouchDecoder::decode(std::span<const std::uint8_t> report) {
    const std::uint8_t* bytes = report.data();
    std::size_t size = report.size();
    if (layout_.usesReportIDs) {
        // Another report of the device (or garbage) must not disturb a frame in progress.
        if (size == 0 || report[0] != layout_.reportID) return std::nullopt;
        ++bytes;
        --size;
    }
    if (size < fastBytes_) {
        if (size > 0) std::memcpy(padded_.data(), bytes, size);
        bytes = padded_.data();
    }

    const int slotCount = static_cast<int>(slotReaders_.size());
    if (size >= contactCount_.need) {
        const std::int64_t count = read(contactCount_, bytes);
        if (count > maxContactCount || count < 0) {
            dropFrame();
            return std::nullopt;
        }
        if (count != 0) {
            // The first report of a frame announces its contacts; a frame still open is lost.
            frameSize_ = 0;
            expected_ = static_cast<int>(count);
            seen_ = 0;
        } else if (expected_ == 0) {
            expected_ = slotCount;
            seen_ = 0;
        }
        // A count of 0 during a frame marks a follow-up report of a hybrid frame.
    } else {
        frameSize_ = 0;
        expected_ = slotCount;
        seen_ = 0;
    }

    // Every slot read counts towards the frame, touching or not.
    const int toRead = std::min(slotCount, expected_ - seen_);
    seen_ += toRead;
    Contact* out = frame_.data() + frameSize_;
    for (int i = 0; i < toRead; ++i) {
        const SlotReader& slot = slotReaders_[static_cast<std::size_t>(i)];
        if (size >= slot.need) {
            // The usual case: the whole slot is in the report.
            if (!slot.alwaysTouching && read(slot.touch, bytes) == 0) continue;
            const std::int64_t id = slot.hasContactID ? read(slot.contactID, bytes) : i;
            *out++ = Contact{id, scaled(read(slot.x, bytes), slot.xMin, slot.xRange),
                             scaled(read(slot.y, bytes), slot.yMin, slot.yRange)};
            continue;
        }
        // A short report: unreadable fields count as absent.
        if (!slot.alwaysTouching && (size < slot.touch.need || read(slot.touch, bytes) == 0)) continue;
        if (size < slot.x.need || size < slot.y.need) continue;
        const std::int64_t id = size >= slot.contactID.need ? read(slot.contactID, bytes) : i;
        *out++ = Contact{id, scaled(read(slot.x, bytes), slot.xMin, slot.xRange),
                         scaled(read(slot.y, bytes), slot.yMin, slot.yRange)};
    }
    frameSize_ = static_cast<std::size_t>(out - frame_.data());

    if (seen_ < expected_) return std::nullopt;
    std::swap(frame_, done_);
    const std::size_t doneSize = frameSize_;
    dropFrame();
    return FrameView(done_.data(), doneSize);
}

}  // namespace quorvia
