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

// An allow-list as configured. Any configured string restricts it, even one that is not an entry:
// a mistyped entry must never open the build to every touch screen.
struct AllowList {
    std::vector<DeviceEntry> entries;
    // The configured strings that are not entries, as written; each allows nothing. Kept for the
    // device manager to log (Brand itself never logs: the udev helper links it).
    std::vector<std::string> malformed;

    // False only when no string at all was configured: then every device is allowed.
    bool restricted() const { return !entries.empty() || !malformed.empty(); }
    bool operator==(const AllowList&) const = default;
};

// One entry from exactly "VVVV" or "VVVV:PPPP": 1 to 4 hex digits each, either case, no "0x", no
// sign, surrounding white space ignored. Anything else gives nothing.
std::optional<DeviceEntry> parseDevice(std::string_view text);

// Each string as one entry, or as a malformed one.
AllowList parseDevices(const std::vector<std::string>& strings);

// A USB identifier as the allow-list and the kernel's device names write it: 1 to 4 hex digits in
// either case, nothing else (no sign, no "0x").
std::optional<int> readUsbID(std::string_view text);

// The build's list (the QUORVIA_ALLOWED_DEVICES cache variable, split at ';', empty pieces
// dropped); read once.
const AllowList& allowedDevices();

// An unrestricted list allows everything; otherwise an entry must have the vendor, and the
// product too unless it leaves the product open. Malformed strings match nothing.
bool allows(const AllowList& list, int vendor, int product);
bool allows(int vendor, int product);

// "vvvv:pppp", or "vvvv:*" for an open product, as the device manager logs it.
std::string describe(const DeviceEntry& entry);

}  // namespace quorvia::Brand
