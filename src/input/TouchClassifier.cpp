#include "input/TouchClassifier.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "hid/HIDDescriptor.h"
#include "hid/TouchLayout.h"

namespace quorvia {

namespace {

// The kernel writes bus, vendor and product as four hex digits, the instance as at least four.
constexpr std::size_t idDigits = 4;
constexpr std::size_t maxInstanceDigits = 8;

// Bus, vendor and product from "BBBB:VVVV:PPPP.NNNN".
bool parseHidDeviceName(std::string_view name, HidSysfsDevice& device) {
    constexpr std::size_t idsLength = 3 * idDigits + 2;
    if (name.size() < idsLength + 1 + idDigits || name.size() > idsLength + 1 + maxInstanceDigits) return false;
    if (name[idDigits] != ':' || name[2 * idDigits + 1] != ':' || name[idsLength] != '.') return false;
    const std::optional<int> bus = Brand::readUsbID(name.substr(0, idDigits));
    const std::optional<int> vendor = Brand::readUsbID(name.substr(idDigits + 1, idDigits));
    const std::optional<int> product = Brand::readUsbID(name.substr(2 * idDigits + 2, idDigits));
    const std::string_view instance = name.substr(idsLength + 1);
    const bool instanceIsHex =
        std::all_of(instance.begin(), instance.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
    if (!bus || !vendor || !product || !instanceIsHex) return false;
    device.bus = *bus;
    device.vendor = *vendor;
    device.product = *product;
    return true;
}

}  // namespace

TouchClassifier::TouchClassifier(Brand::AllowList allowList) : allowList_(std::move(allowList)) {}

std::optional<HidSysfsDevice> TouchClassifier::hidDeviceOf(std::string_view syspath) {
    if (syspath.empty() || syspath.front() != '/') return std::nullopt;
    // Checked first so that no spelling of the path can step out of the tree it names.
    for (std::size_t start = 1; start <= syspath.size();) {
        std::size_t end = syspath.find('/', start);
        if (end == std::string_view::npos) end = syspath.size();
        const std::string_view component = syspath.substr(start, end - start);
        if (component == "." || component == "..") return std::nullopt;
        start = end + 1;
    }
    // Ancestors only: the node itself (hidrawN, eventN) is never the HID device.
    std::string_view rest = syspath;
    while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
    std::size_t slash = rest.rfind('/');
    while (slash != std::string_view::npos && slash > 0) {
        rest = rest.substr(0, slash);
        slash = rest.rfind('/');
        HidSysfsDevice device;
        if (parseHidDeviceName(rest.substr(slash + 1), device)) {
            device.path = std::string(rest);
            return device;
        }
    }
    return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> TouchClassifier::readReportDescriptor(const std::string& hidDevicePath) {
    const std::string path = hidDevicePath + "/report_descriptor";
    // Non-blocking so that a FIFO planted in its place cannot hold the open; it is refused below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    // One byte more than a descriptor may hold tells an oversize file from a full one. sysfs
    // reports a fixed size for the file, so the length is what the reads give.
    std::vector<std::uint8_t> bytes(maxDescriptorBytes + 1);
    std::size_t have = 0;
    bool failed = false;
    while (have < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + have, bytes.size() - have);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) failed = true;
        if (n <= 0) break;
        have += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (failed || have > maxDescriptorBytes) return std::nullopt;
    bytes.resize(have);
    return bytes;
}

bool TouchClassifier::drives(std::string_view syspath) const {
    const std::optional<HidSysfsDevice> device = hidDeviceOf(syspath);
    if (!device) return false;
    // The allow-list needs no file: ask it first.
    if (!Brand::allows(allowList_, device->vendor, device->product)) return false;
    const std::optional<std::vector<std::uint8_t>> descriptor = readReportDescriptor(device->path);
    if (!descriptor) return false;
    return TouchLayout::from(HIDDescriptor(*descriptor)).has_value();
}

}  // namespace quorvia
