#include "input/ModeReport.h"

#include <algorithm>

namespace quorvia {

std::optional<std::vector<std::uint8_t>> multiTouchModeReport(const HIDField& mode) {
    const std::int64_t offset = std::max<std::int32_t>(mode.bitOffset, 0);
    const std::int64_t size = std::max<std::int32_t>(mode.bitSize, 0);
    const std::int64_t length = std::max<std::int64_t>(1, (offset + size + 7) / 8);
    if (length > static_cast<std::int64_t>(maxModeReportBytes)) return std::nullopt;

    std::vector<std::uint8_t> report;
    report.reserve(static_cast<std::size_t>(length) + 1);
    if (mode.reportID != 0) report.push_back(mode.reportID);
    const std::size_t dataStart = report.size();
    report.resize(dataStart + static_cast<std::size_t>(length), 0);
    if (size >= 2) {
        // Value 2 is bit 1 of the field; bit k of the data is bit k % 8 of byte k / 8.
        const std::int64_t bit = offset + 1;
        report[dataStart + static_cast<std::size_t>(bit / 8)] |= static_cast<std::uint8_t>(1u << (bit % 8));
    }
    return report;
}

}  // namespace quorvia
