// Tells udev whether a hidraw or input event node belongs to a touch screen that this build
// drives, so that the user at the seat is given exactly those nodes.
//
// udev runs the helper as root on every hidraw and input event, so it reads only small sysfs
// files, the HID device's report_descriptor and an input device's capabilities, each with a bound
// on its size, and it never writes anything. The verdict is the device manager's own: a touch
// screen report the driver can decode, and a vendor and product the build's allow-list admits.
// The bus and the kernel driver do not matter.
//
// The kernel makes one input device per application collection of a HID device, so a touch
// screen that also has a keyboard or a mouse collection has event nodes for those too. Only the
// touch collection's event node is the driver's: the others stay the desktop's.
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
    // with a usable touch screen report that the allow-list admits; for an event node, also when
    // its input device is the touch collection's (isTouchCollection).
    bool drives(std::string_view syspath) const;

    // True for the input device the kernel made from a touch screen collection: it has the
    // multi-touch position axes (or, from hid-generic, ABS_X, ABS_Y and BTN_TOUCH without a pen's
    // buttons), and no keyboard keys or relative axes, which would belong to a keyboard or mouse
    // collection merged into the same device. The arguments are the device's
    // capabilities/abs, key and rel as sysfs writes them: hexadecimal words of the kernel's
    // unsigned long, most significant first, separated by spaces.
    static bool isTouchCollection(std::string_view abs, std::string_view key, std::string_view rel);

    // The nearest ancestor of `syspath` that is a HID device, found from the path alone. Nothing
    // for a relative path, one with "." or ".." components, or one without such an ancestor.
    static std::optional<HidSysfsDevice> hidDeviceOf(std::string_view syspath);

    // The bytes of `hidDevicePath`/report_descriptor; nothing unless it is a regular file (not a
    // link, FIFO or device) that reads completely within maxDescriptorBytes.
    static std::optional<std::vector<std::uint8_t>> readReportDescriptor(const std::string& hidDevicePath);

    // The bytes of the regular file `path` (not a link, FIFO or device) when it reads completely
    // within `maxBytes`; nothing otherwise.
    static std::optional<std::vector<std::uint8_t>> readSmallFile(const std::string& path, std::size_t maxBytes);

private:
    Brand::AllowList allowList_;
};

}  // namespace quorvia
