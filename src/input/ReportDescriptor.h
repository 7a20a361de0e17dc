// Reading a connected device's report descriptor through the HID-manager port.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "input/HidManager.h"

namespace quorvia {

// The device's "ReportDescriptor" property when it is present and holds bytes, else nothing.
std::optional<std::vector<std::uint8_t>> reportDescriptor(const HidManager& manager, HidDevice device);

}  // namespace quorvia
