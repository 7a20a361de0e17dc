// Fuzz target for everything a device's bytes reach: the descriptor parser, the touch layout, its
// summary and the decoder. The input is a descriptor followed by reports:
//
//   [descriptor length, 2 bytes little-endian][descriptor][report]...
//   report = [header][header & 0x7F bytes]; header bit 7 makes the first byte the layout's
//            report ID, so that most reports reach the decoder's slot logic.
//
// The descriptor parser is checked against a plain reading of the same bytes (PlainDescriptor.h):
// the same fields, with the same usages, bit offsets and sizes, ranges, units and collection
// paths. The decoder is checked against a plain reading of the same reports with HIDField::value:
// the same frames, contacts within 0...4095, never more contacts than the frame can hold.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "PlainDescriptor.h"
#include "hid/Contact.h"
#include "hid/HIDDescriptor.h"
#include "hid/TouchDecoder.h"
#include "hid/TouchLayout.h"

namespace {

using namespace quorvia;

// Aborts directly instead of using assert, so a broken rule still stops the run in a build with
// NDEBUG defined.
void check(bool ok) {
    if (!ok) std::abort();
}

void printField(const char* who, const HIDField& f) {
    // The 64-bit ranges are cast because %lld needs long long, while std::int64_t is plain long on
    // some platforms.
    std::fprintf(stderr,
                 "  %s: kind %d, report %u, usage %x:%x, bits %d+%d, logical %lld...%lld, physical %lld...%lld, "
                 "unit %x, exponent %d, collections",
                 who, static_cast<int>(f.kind), f.reportID, f.usagePage, f.usage, f.bitOffset, f.bitSize,
                 static_cast<long long>(f.logicalMin), static_cast<long long>(f.logicalMax),
                 static_cast<long long>(f.physicalMin), static_cast<long long>(f.physicalMax), f.unit, f.unitExponent);
    for (const HIDCollection& c : f.collections) std::fprintf(stderr, " %x#%d", c.usage, c.instance);
    std::fprintf(stderr, "\n");
}

// The tuned parser's result against the plain reading, naming the first difference.
void checkSameDescriptor(const HIDDescriptor& fast, const plain::Descriptor& plain) {
    if (fast.usesReportIDs != plain.usesReportIDs) {
        std::fprintf(stderr, "usesReportIDs: parser %d, plain reading %d\n", fast.usesReportIDs, plain.usesReportIDs);
        std::abort();
    }
    // A differing count does not abort yet: the shared fields are compared first, so that the
    // output names the field where the two readings part. With 5 fields against 6 and the first 5
    // equal, only the check at the end stops the run.
    if (fast.fields.size() != plain.fields.size()) {
        std::fprintf(stderr, "fields: parser %zu, plain reading %zu\n", fast.fields.size(), plain.fields.size());
    }
    const std::size_t common = std::min(fast.fields.size(), plain.fields.size());
    for (std::size_t k = 0; k < common; ++k) {
        if (fast.fields[k] == plain.fields[k]) continue;
        std::fprintf(stderr, "field %zu differs\n", k);
        printField("parser", fast.fields[k]);
        printField("plain reading", plain.fields[k]);
        std::abort();
    }
    check(fast.fields.size() == plain.fields.size());
}

bool inPen(const HIDField& f) {
    // A collection's usage carries its page in the upper 16 bits. A match at any depth of the path
    // counts, not just at its first entry.
    return std::any_of(f.collections.begin(), f.collections.end(),
                       [](const HIDCollection& c) { return c.usage == 0x000D0020 || c.usage == 0x000D0021; });
}

// A slot field is of its own usage, in the layout's report, inside the Touch Screen collection and
// never a pen's.
void checkSlotField(const TouchLayout& layout, const HIDField& f, std::uint32_t page, std::uint32_t usage) {
    check(f.kind == HIDField::Kind::input && f.isUsage(page, usage) && f.reportID == layout.reportID);
    // The test for an empty path has to come first, as front() on an empty container is undefined.
    check(!f.collections.empty() && f.collections.front().usage == 0x000D0004 && !inPen(f));
}

// The decoder's rules written out directly, one field value at a time.
class PlainDecoder {
public:
    explicit PlainDecoder(const TouchLayout& layout) : layout_(layout) {}

    // Gathers one frame from one or more reports and returns nothing while slots are still owed.
    // With 2 slots and a count of 5, followed by two reports counting 0, seen_ goes 2, 4, 5: the
    // third report reads only its first slot and delivers the frame.
    std::optional<Frame> decode(std::span<const std::uint8_t> report) {
        std::span<const std::uint8_t> data = report;
        if (layout_.usesReportIDs) {
            // A report with another ID leaves a half-gathered frame as it is, so such reports may
            // arrive between the parts of a frame.
            if (report.empty() || report[0] != layout_.reportID) return std::nullopt;
            data = report.subspan(1);
        }
        const int slots = static_cast<int>(layout_.slots.size());
        const std::optional<std::int64_t> n = layout_.contactCount ? layout_.contactCount->value(data) : std::nullopt;
        if (n) {
            // A count outside 0...64 also drops whatever earlier reports had gathered, so a
            // following zero count starts afresh.
            if (*n > 64 || *n < 0) {
                frame_.clear();
                expected_ = seen_ = 0;
                return std::nullopt;
            }
            // A nonzero count starts a new frame even when the last one is incomplete. A zero
            // count continues a pending frame, and with none pending it expects every slot, which
            // is how a report with no finger down yields an empty frame.
            if (*n != 0) {
                frame_.clear();
                expected_ = static_cast<int>(*n);
                seen_ = 0;
            } else if (expected_ == 0) {
                frame_.clear();
                expected_ = slots;
                seen_ = 0;
            }
        } else {
            // Without a readable count each report is a whole frame of its own.
            frame_.clear();
            expected_ = slots;
            seen_ = 0;
        }
        for (int i = 0; i < slots; ++i) {
            if (seen_ >= expected_) break;
            // Counted before the touch test: a lifted or unreadable contact still uses up one of
            // the announced ones, or the frame would never complete.
            ++seen_;
            const TouchLayout::Slot& slot = layout_.slots[static_cast<std::size_t>(i)];
            bool touching = true;
            // The tip switch decides alone where there is one, and in-range only stands in for it.
            // A slot with neither counts as touching; a switch that cannot be read counts as not
            // touching.
            if (slot.tip) {
                const std::optional<std::int64_t> tip = slot.tip->value(data);
                touching = tip && *tip != 0;
            } else if (slot.inRange) {
                const std::optional<std::int64_t> inRange = slot.inRange->value(data);
                touching = inRange && *inRange != 0;
            }
            if (!touching) continue;
            const std::optional<std::int64_t> x = slot.x.value(data);
            const std::optional<std::int64_t> y = slot.y.value(data);
            if (!x || !y) continue;
            std::optional<std::int64_t> id = slot.contactID ? slot.contactID->value(data) : std::nullopt;
            frame_.push_back(Contact{id ? *id : i, scale(*x, slot.x), scale(*y, slot.y)});
        }
        if (seen_ < expected_) return std::nullopt;
        Frame done;
        // The swap leaves frame_ empty, and zeroing both counters marks that no frame is pending.
        done.swap(frame_);
        expected_ = seen_ = 0;
        return done;
    }

private:
    static std::int64_t scale(std::int64_t v, const HIDField& f) {
        // Subtracting as doubles avoids integer overflow. In a range of 0...1000, 500 gives 0.5 *
        // 4095 = 2047.5, rounded to 2048.
        const double t = (static_cast<double>(v) - static_cast<double>(f.logicalMin)) /
                         (static_cast<double>(f.logicalMax) - static_cast<double>(f.logicalMin));
        // Written as a negation so that NaN also ends up at 0.
        if (!(t > 0)) return 0;
        return static_cast<std::int64_t>(std::round(std::min(t, 1.0) * 4095));
    }

    // Held by reference, so the layout must outlive the decoder.
    const TouchLayout& layout_;
    Frame frame_;
    // Both are 0 between frames; a nonzero expected_ after a report means that more parts are due.
    int expected_ = 0;
    int seen_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    std::span<const std::uint8_t> input(bytes, size);
    std::size_t length = input.size();
    if (input.size() >= 2) {
        // The length is cut to what the input holds: 10 bytes starting 05 00 give a 5-byte
        // descriptor and 3 bytes of reports. An input under 2 bytes is all descriptor.
        length = std::min<std::size_t>(input[0] | input[1] << 8, input.size() - 2);
        input = input.subspan(2);
    }
    const HIDDescriptor descriptor(input.first(length));
    checkSameDescriptor(descriptor, plain::DescriptorReader::read(input.first(length)));
    std::span<const std::uint8_t> rest = input.subspan(length);

    for (const HIDField& field : descriptor.fields) {
        check(field.bitSize >= 0 && field.bitSize <= 32 && field.bitOffset >= 0);
        check(field.collections.size() <= HIDCollectionPath::capacity);
        // The bytes after the descriptor serve here as raw report data for every field, including
        // fields that no layout would pick.
        if (const std::optional<std::int64_t> v = field.value(rest)) {
            check(field.isSigned() ? *v >= INT32_MIN && *v <= INT32_MAX : *v >= 0 && *v <= UINT32_MAX);
        }
        (void)field.inCollection(HIDUsage::digitizer, HIDUsage::finger);
        (void)field.physicalMillimetres();
    }
    check(descriptor.fields.size() <= 4096);

    const std::optional<TouchLayout> layout = TouchLayout::from(descriptor);
    if (!layout) return 0;
    check(!layout->slots.empty());
    check(layout->summary().starts_with("report "));
    for (const TouchLayout::Slot& slot : layout->slots) {
        checkSlotField(*layout, slot.x, HIDUsage::genericDesktop, HIDUsage::x);
        checkSlotField(*layout, slot.y, HIDUsage::genericDesktop, HIDUsage::y);
        // A strictly increasing range keeps the division in scale away from zero.
        check(slot.x.logicalMin < slot.x.logicalMax && slot.y.logicalMin < slot.y.logicalMax);
        if (slot.tip) checkSlotField(*layout, *slot.tip, HIDUsage::digitizer, HIDUsage::tipSwitch);
        if (slot.inRange) checkSlotField(*layout, *slot.inRange, HIDUsage::digitizer, HIDUsage::inRange);
        if (slot.confidence) checkSlotField(*layout, *slot.confidence, HIDUsage::digitizer, HIDUsage::confidence);
        if (slot.contactID) checkSlotField(*layout, *slot.contactID, HIDUsage::digitizer, HIDUsage::contactID);
    }

    // Both decoders carry state from report to report, so they must be fed the same reports in the
    // same order.
    TouchDecoder decoder(*layout);
    PlainDecoder plain(*layout);
    // 64 is the largest count accepted, but a layout with more slots can fill them all when the
    // count is zero or absent.
    const std::size_t capacity = std::max<std::size_t>(layout->slots.size(), 64);
    std::vector<std::uint8_t> report;
    while (!rest.empty()) {
        const std::uint8_t header = rest[0];
        // Header 0x83 takes 3 bytes, fewer if the input ends. Even a zero length consumes the
        // header, so the loop always ends.
        const std::size_t n = std::min<std::size_t>(header & 0x7F, rest.size() - 1);
        report.assign(rest.begin() + 1, rest.begin() + 1 + static_cast<std::ptrdiff_t>(n));
        rest = rest.subspan(1 + n);
        if ((header & 0x80) && !report.empty() && layout->usesReportIDs) report[0] = layout->reportID;

        const std::optional<FrameView> frame = decoder.decode(report);
        const std::optional<Frame> expected = plain.decode(report);
        // Checked on every report, so neither decoder may finish a frame earlier or later than the
        // other.
        check(frame.has_value() == expected.has_value());
        if (!frame) continue;
        check(frame->size() <= capacity);
        check(Frame(frame->begin(), frame->end()) == *expected);
        for (const Contact& c : *frame) check(c.x >= 0 && c.x <= 4095 && c.y >= 0 && c.y <= 4095);
    }
    return 0;
}
