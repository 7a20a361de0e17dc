// The feature report that switches a touch screen into multi-touch mode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "hid/HIDDescriptor.h"

namespace quorvia {

// Longest report data (after the report ID byte) that is ever built. A Device Mode report is a
// byte or two on real screens; the descriptor parser lets offsets run to 128 KiB, so without this
// a hostile descriptor could have us allocate and send that much.
inline constexpr std::size_t maxModeReportBytes = 4096;

// The feature report for the Device Mode field `mode`: the report ID first when it is not 0, then
// the report data with the field holding 2 (the Digitizers device mode for multi-input) and every
// other bit 0. A one-bit field cannot hold 2 and is sent as 0. Nothing when the data would be
// longer than maxModeReportBytes.
std::optional<std::vector<std::uint8_t>> multiTouchModeReport(const HIDField& mode);

}  // namespace quorvia
