/*
 * Narrows a device property of varying type to optional bytes.
 */
#include "input/ReportDescriptor.h"

namespace quorvia {

std::optional<std::vector<std::uint8_t>> reportDescriptor(const HidManager& manager, HidDevice device) {
    HidProperty value = manager.property(device, HidKey::reportDescriptor);
    // An empty vector is still returned as present; moving from the local value avoids a copy.
    if (auto* bytes = std::get_if<std::vector<std::uint8_t>>(&value)) return std::move(*bytes);
    return std::nullopt;
}

}  // namespace quorvia
