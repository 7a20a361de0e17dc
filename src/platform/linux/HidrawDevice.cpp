#include "platform/linux/HidrawDevice.h"

#include <fcntl.h>
#include <libudev.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>

#include "input/TouchClassifier.h"
#include "platform/linux/Udev.h"

namespace quorvia {

namespace {

// The kernel's limit for a HID report descriptor (HID_MAX_DESCRIPTOR_SIZE).
constexpr std::size_t maxDescriptorBytes = 4096;

std::vector<std::uint8_t> readDescriptorFile(const std::string& hidSyspath) {
    std::vector<std::uint8_t> bytes;
    const std::string path = hidSyspath + "/report_descriptor";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return bytes;
    bytes.resize(maxDescriptorBytes);
    std::size_t have = 0;
    while (have < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + have, bytes.size() - have);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        have += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(have);
    return bytes;
}

}  // namespace

bool isPathUnder(std::string_view path, std::string_view root) {
    if (path.size() <= root.size() || path.substr(0, root.size()) != root) return false;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (path.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

bool parseHidID(std::string_view text, int& vendor, int& product) {
    const std::size_t first = text.find(':');
    if (first == std::string_view::npos) return false;
    const std::size_t second = text.find(':', first + 1);
    if (second == std::string_view::npos) return false;
    auto hex = [](std::string_view piece, int& out) {
        unsigned value = 0;
        const char* end = piece.data() + piece.size();
        auto [ptr, ec] = std::from_chars(piece.data(), end, value, 16);
        if (ec != std::errc() || ptr != end || piece.empty()) return false;
        out = static_cast<int>(value & 0xFFFF);
        return true;
    };
    return hex(text.substr(first + 1, second - first - 1), vendor) && hex(text.substr(second + 1), product);
}

std::optional<HidrawDevice> readHidrawDevice(udev_device* hidraw) {
    if (hidraw == nullptr) return std::nullopt;
    const char* syspath = udev_device_get_syspath(hidraw);
    const char* devnode = udev_device_get_devnode(hidraw);
    if (syspath == nullptr || devnode == nullptr) return std::nullopt;
    // The parent is owned by the child; it must not be unreferenced here.
    udev_device* hid = udev_device_get_parent_with_subsystem_devtype(hidraw, "hid", nullptr);
    const char* hidSyspath = hid != nullptr ? udev_device_get_syspath(hid) : nullptr;
    if (hidSyspath == nullptr) return std::nullopt;

    HidrawDevice device;
    device.syspath = syspath;
    device.hidSyspath = hidSyspath;
    device.info.path = devnode;
    if (!isPathUnder(device.syspath, "/sys/") || !isPathUnder(device.hidSyspath, "/sys/") ||
        !isPathUnder(device.info.path, "/dev/")) {
        return std::nullopt;
    }
    if (const char* name = udev_device_get_property_value(hid, "HID_NAME"); name != nullptr) device.info.name = name;
    if (const char* id = udev_device_get_property_value(hid, "HID_ID"); id != nullptr) {
        int vendor = 0;
        int product = 0;
        if (parseHidID(id, vendor, product)) {
            device.info.vendor = vendor;
            device.info.product = product;
        }
    }
    device.info.descriptor = readDescriptorFile(device.hidSyspath);
    return device;
}

bool isTouchCollectionNode(udev_device* eventNode) {
    // The capabilities are the input device's, the event node's parent.
    udev_device* input = udev_device_get_parent_with_subsystem_devtype(eventNode, "input", nullptr);
    if (input == nullptr) return false;
    const char* abs = udev_device_get_sysattr_value(input, "capabilities/abs");
    const char* key = udev_device_get_sysattr_value(input, "capabilities/key");
    const char* rel = udev_device_get_sysattr_value(input, "capabilities/rel");
    return abs != nullptr && key != nullptr && rel != nullptr && TouchClassifier::isTouchCollection(abs, key, rel);
}

std::vector<std::string> eventNodesOf(udev* context, const std::string& hidSyspath) {
    std::vector<std::string> nodes;
    if (!isPathUnder(hidSyspath, "/sys/")) return nodes;
    const UdevRef<udev_device> hid(udev_device_new_from_syspath(context, hidSyspath.c_str()));
    if (!hid) return nodes;
    const UdevRef<udev_enumerate> inputs(udev_enumerate_new(context));
    if (!inputs) return nodes;
    udev_enumerate_add_match_subsystem(inputs.get(), "input");
    udev_enumerate_add_match_parent(inputs.get(), hid.get());
    udev_enumerate_scan_devices(inputs.get());
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(inputs.get())) {
        const UdevRef<udev_device> input(udev_device_new_from_syspath(context, udev_list_entry_get_name(entry)));
        if (!input) continue;
        const char* node = udev_device_get_devnode(input.get());
        if (node != nullptr && isPathUnder(node, "/dev/input/") &&
            std::string_view(node).substr(0, 16) == "/dev/input/event" && isTouchCollectionNode(input.get())) {
            nodes.emplace_back(node);
        }
    }
    return nodes;
}

std::vector<std::uint8_t> descriptorFromNode(int fd) {
    int size = 0;
    if (::ioctl(fd, HIDIOCGRDESCSIZE, &size) < 0 || size <= 0) return {};
    hidraw_report_descriptor descriptor{};
    descriptor.size = static_cast<std::uint32_t>(std::min<int>(size, HID_MAX_DESCRIPTOR_SIZE));
    if (::ioctl(fd, HIDIOCGRDESC, &descriptor) < 0) return {};
    return std::vector<std::uint8_t>(descriptor.value, descriptor.value + descriptor.size);
}

}  // namespace quorvia
