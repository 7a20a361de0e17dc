// Fuzz target for the feature report that switches a touch screen into multi-touch mode
// (input/ModeReport), built from the offsets a descriptor declares. The input is the descriptor.
//
// The report is built for the touch layout's Device Mode field, as the device manager does, and for
// every other field of the descriptor too (the offsets a hostile descriptor can declare are what
// matters, not the usage), and for a field whose offset and size are taken from the input as they
// are. Each report is checked: no report only when its data would pass
// maxModeReportBytes; the report ID first when it is not 0; the data exactly as long as the field
// needs; the field reading back as 2 (0 for a one-bit field) and every other bit 0.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

#include "hid/HIDDescriptor.h"
#include "hid/TouchLayout.h"
#include "input/ModeReport.h"

namespace {

using namespace quorvia;

// Fields checked per descriptor besides the Device Mode field; each report may be 4 KiB.
constexpr std::size_t maxFieldsChecked = 256;

void check(bool ok) {
    if (!ok) std::abort();
}

void checkReport(const HIDField& field) {
    const std::optional<std::vector<std::uint8_t>> report = multiTouchModeReport(field);
    const std::int64_t offset = std::max(field.bitOffset, 0);
    const std::int64_t bits = std::max(field.bitSize, 0);
    const std::int64_t needed = std::max<std::int64_t>(1, (offset + bits + 7) / 8);
    if (needed > static_cast<std::int64_t>(maxModeReportBytes)) {
        check(!report);
        return;
    }
    check(report.has_value());
    std::span<const std::uint8_t> data(*report);
    if (field.reportID != 0) {
        check(!data.empty() && data[0] == field.reportID);
        data = data.subspan(1);
    }
    check(static_cast<std::int64_t>(data.size()) == needed);

    int ones = 0;
    for (const std::uint8_t byte : data) ones += std::popcount(byte);
    if (bits >= 2) {
        const std::int64_t bit = offset + 1;
        check(ones == 1 && (data[static_cast<std::size_t>(bit / 8)] >> (bit % 8) & 1) == 1);
    } else {
        check(ones == 0);
    }

    // The same as the decoder reads it (unsigned: a 2-bit field with a negative minimum reads -2).
    HIDField unsignedField = field;
    unsignedField.logicalMin = 0;
    if (const std::optional<std::int64_t> value = unsignedField.value(data)) check(*value == (bits >= 2 ? 2 : 0));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const HIDDescriptor descriptor(std::span<const std::uint8_t>(bytes, size));
    if (const std::optional<TouchLayout> layout = TouchLayout::from(descriptor); layout && layout->deviceMode) {
        checkReport(*layout->deviceMode);
    }
    const std::size_t n = std::min(descriptor.fields.size(), maxFieldsChecked);
    for (std::size_t k = 0; k < n; ++k) checkReport(descriptor.fields[k]);

    // Offsets and sizes the parser never gives (negative, far past any report), from the first
    // bytes: [report ID][bit offset, 4 bytes][bit size, 4 bytes], little-endian.
    if (size >= 9) {
        auto word = [&](std::size_t at) {
            return static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes[at]) | std::uint32_t{bytes[at + 1]} << 8 |
                                             std::uint32_t{bytes[at + 2]} << 16 | std::uint32_t{bytes[at + 3]} << 24);
        };
        HIDField raw;
        raw.kind = HIDField::Kind::feature;
        raw.reportID = bytes[0];
        raw.bitOffset = word(1);
        raw.bitSize = word(5);
        checkReport(raw);
    }
    return 0;
}
