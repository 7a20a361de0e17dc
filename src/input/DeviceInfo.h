// What the system tells about a HID device when it is found, before anything is read from it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvia {

struct DeviceInfo {
    std::optional<int> vendor;   // USB vendor identifier, when the system knows it
    std::optional<int> product;  // USB product identifier, with the vendor
    std::optional<std::string> name;        // the product name the device gives
    std::vector<std::uint8_t> descriptor;  // its report descriptor; empty when it would not tell
    std::string path;                      // where it is opened (/dev/hidraw3 on Linux)
};

}  // namespace quorvia
