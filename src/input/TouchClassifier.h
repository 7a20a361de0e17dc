// Tells udev whether a hidraw or input event node belongs to a touch screen that this build
// drives, so that the user at the seat is given exactly those nodes.
//
// udev runs the helper as root on every hidraw and input event, so it reads one file only, the
// HID device's report_descriptor, with a bound on its size, and it never writes anything. The
// verdict is the device manager's own: a touch screen report the driver can decode, and a vendor
// and product the build's allow-list admits. The bus and the kernel driver do not matter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/Brand.h"

namespace quorvia {

// A HID device in sysfs: its directory, named "BBBB:VVVV:PPPP.NNNN" (bus, vendor, product, then
// an instance number, all hex) by the kernel.
struct HidSysfsDevice {
    std::string path;
    int bus = 0;
    int vendor = 0;
    int product = 0;
    bool operator==(const HidSysfsDevice&) const = default;
};

class TouchClassifier {
public:
    // The kernel's limit for a report descriptor (HID_MAX_DESCRIPTOR_SIZE), in bytes.
    static constexpr std::size_t maxDescriptorBytes = 4096;

    explicit TouchClassifier(Brand::AllowList allowList = Brand::allowedDevices());

    // True when `syspath`, the sysfs path of a hidraw or input event node, belongs to a HID device
    // with a usable touch screen report that the allow-list admits.
    bool drives(std::string_view syspath) const;

    // The nearest ancestor of `syspath` that is a HID device, found from the path alone. Nothing
    // for a relative path, one with "." or ".." components, or one without such an ancestor.
    static std::optional<HidSysfsDevice> hidDeviceOf(std::string_view syspath);

    // The bytes of `hidDevicePath`/report_descriptor; nothing unless it is a regular file (not a
    // link, FIFO or device) that reads completely within maxDescriptorBytes.
    static std::optional<std::vector<std::uint8_t>> readReportDescriptor(const std::string& hidDevicePath);

private:
    Brand::AllowList allowList_;
};

}  // namespace quorvia
