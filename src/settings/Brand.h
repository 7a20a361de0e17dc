// The product's identity and device allow-list, fixed when the program is built.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvia::Brand {

// Display name; names the log file and the settings folder.
const std::string& name();
// Reverse-domain identifier (single-instance lock, notifications, agent).
const std::string& id();
// Short version string, the project version.
const std::string& version();

// One allow-list entry: a USB vendor, and a product unless any product of the vendor is allowed.
struct DeviceEntry {
    int vendor = 0;
    std::optional<int> product;
    bool operator==(const DeviceEntry&) const = default;
};

// Entries from "VVVV" / "VVVV:PPPP" hex strings; strings that do not start with a number give none.
std::vector<DeviceEntry> parseDevices(const std::vector<std::string>& strings);

// The build's list (the QUORVIA_ALLOWED_DEVICES cache variable, split at ';'); read once.
const std::vector<DeviceEntry>& allowedDevices();

// An empty list allows everything; otherwise the vendor must match and the product too unless open.
bool allows(const std::vector<DeviceEntry>& list, int vendor, int product);
bool allows(int vendor, int product);

// "vvvv:pppp", or "vvvv:*" for an open product, as the device manager logs it.
std::string describe(const DeviceEntry& entry);

}  // namespace quorvia::Brand
