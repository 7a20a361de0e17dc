// What udev and sysfs tell about one hidraw device: its node, its HID parent and that parent's
// name, identifiers, report descriptor and input event nodes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "input/DeviceInfo.h"

struct udev;
struct udev_device;

namespace quorvia {

struct HidrawDevice {
    std::string syspath;     // of the hidraw device
    std::string hidSyspath;  // of its HID parent
    // path: the node, /dev/hidrawN; name: the parent's HID_NAME; vendor and product: from its
    // HID_ID; descriptor: its report_descriptor, empty when unreadable.
    DeviceInfo info;
};

// Reads a hidraw device; nothing when it has no usable node, no HID parent, or paths outside
// /dev and /sys.
std::optional<HidrawDevice> readHidrawDevice(udev_device* hidraw);

// The /dev/input/event* nodes of the touch collection's input devices that the kernel made from
// the same HID device; the nodes of its keyboard or mouse collections are left out.
std::vector<std::string> eventNodesOf(udev* context, const std::string& hidSyspath);

// True when the event node's input device is a touch screen collection's
// (TouchClassifier::isTouchCollection on its capabilities).
bool isTouchCollectionNode(udev_device* eventNode);

// The report descriptor through the hidraw node itself; empty when the device will not tell.
std::vector<std::uint8_t> descriptorFromNode(int fd);

// Parses "bus:vendor:product" in hexadecimal, as in HID_ID ("0003:000004E7:00000022").
bool parseHidID(std::string_view text, int& vendor, int& product);

// True for absolute paths under `root` (e.g. "/dev/") without ".." components.
bool isPathUnder(std::string_view path, std::string_view root);

}  // namespace quorvia
