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

// Input event codes (linux/input-event-codes.h), which the core cannot include.
constexpr unsigned absX = 0x00;
constexpr unsigned absY = 0x01;
constexpr unsigned absMTPositionX = 0x35;
constexpr unsigned absMTPositionY = 0x36;
constexpr unsigned firstButton = 0x100;  // BTN_MISC: codes below it are keyboard keys
constexpr unsigned btnToolPen = 0x140;
constexpr unsigned btnToolRubber = 0x141;
constexpr unsigned btnTouch = 0x14a;
constexpr unsigned btnStylus = 0x14b;
// The kernel writes each word of a capability bitmap as one unsigned long.
constexpr unsigned bitsPerWord = 8 * sizeof(unsigned long);
// KEY_MAX is 0x2ff: 12 words of 64 bits, 24 of 32; more words than that is not a bitmap.
constexpr unsigned maxWords = 32;
// A full key bitmap in 32-bit words with spaces, and a newline.
constexpr std::size_t maxCapabilityBytes = 512;

// The words of a capability bitmap, least significant first; nothing when it is not one.
std::optional<std::vector<unsigned long>> bitmapWords(std::string_view text) {
    std::vector<unsigned long> words;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\n')) ++at;
        if (at == text.size()) break;
        unsigned long word = 0;
        std::size_t digits = 0;
        for (; at < text.size() && std::isxdigit(static_cast<unsigned char>(text[at])); ++at, ++digits) {
            if (digits == bitsPerWord / 4) return std::nullopt;
            const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[at])));
            word = (word << 4) | static_cast<unsigned long>(c <= '9' ? c - '0' : c - 'a' + 10);
        }
        if (digits == 0 || words.size() == maxWords) return std::nullopt;
        words.push_back(word);
    }
    std::reverse(words.begin(), words.end());
    return words;
}

bool hasBit(std::string_view bitmap, unsigned bit) {
    const std::optional<std::vector<unsigned long>> words = bitmapWords(bitmap);
    if (!words || bit / bitsPerWord >= words->size()) return false;
    return (((*words)[bit / bitsPerWord] >> (bit % bitsPerWord)) & 1UL) != 0;
}

// True when some bit below `end` is set, or when the text is not a bitmap: a capability that
// cannot be read must not pass for an absent one.
bool anyBitBelow(std::string_view bitmap, unsigned end) {
    const std::optional<std::vector<unsigned long>> words = bitmapWords(bitmap);
    if (!words) return true;
    for (unsigned bit = 0; bit < end && bit / bitsPerWord < words->size(); ++bit) {
        if ((((*words)[bit / bitsPerWord] >> (bit % bitsPerWord)) & 1UL) != 0) return true;
    }
    return false;
}

// The input device folder of an event node's path (".../inputN/eventM"); nothing for a hidraw
// node or any other path.
std::optional<std::string> inputDeviceOfEventNode(std::string_view syspath) {
    while (!syspath.empty() && syspath.back() == '/') syspath.remove_suffix(1);
    const std::size_t slash = syspath.rfind('/');
    if (slash == std::string_view::npos || !syspath.substr(slash + 1).starts_with("event")) return std::nullopt;
    return std::string(syspath.substr(0, slash));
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
    return readSmallFile(hidDevicePath + "/report_descriptor", maxDescriptorBytes);
}

std::optional<std::vector<std::uint8_t>> TouchClassifier::readSmallFile(const std::string& path, std::size_t maxBytes) {
    // Non-blocking so that a FIFO planted in its place cannot hold the open; it is refused below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    // One byte more than the file may hold tells an oversize file from a full one. sysfs reports
    // a fixed size for its files, so the length is what the reads give.
    std::vector<std::uint8_t> bytes(maxBytes + 1);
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
    if (failed || have > maxBytes) return std::nullopt;
    bytes.resize(have);
    return bytes;
}

bool TouchClassifier::isTouchCollection(std::string_view abs, std::string_view key, std::string_view rel) {
    // hid-multitouch gives a touch screen collection the multi-touch axes; hid-generic gives it
    // only ABS_X, ABS_Y and BTN_TOUCH, as it gives a pen, which has a tool or stylus button too.
    const bool multiTouch = hasBit(abs, absMTPositionX) && hasBit(abs, absMTPositionY);
    const bool singleTouch = hasBit(abs, absX) && hasBit(abs, absY) && hasBit(key, btnTouch) &&
                             !hasBit(key, btnToolPen) && !hasBit(key, btnToolRubber) && !hasBit(key, btnStylus);
    return (multiTouch || singleTouch) && !anyBitBelow(key, firstButton) && !anyBitBelow(rel, bitsPerWord * maxWords);
}

bool TouchClassifier::drives(std::string_view syspath) const {
    const std::optional<HidSysfsDevice> device = hidDeviceOf(syspath);
    if (!device) return false;
    // The allow-list needs no file: ask it first.
    if (!Brand::allows(allowList_, device->vendor, device->product)) return false;
    if (const std::optional<std::string> input = inputDeviceOfEventNode(syspath)) {
        std::string capabilities[3];
        const char* names[3] = {"abs", "key", "rel"};
        for (int i = 0; i < 3; ++i) {
            const auto bytes = readSmallFile(*input + "/capabilities/" + names[i], maxCapabilityBytes);
            if (!bytes) return false;
            capabilities[i].assign(bytes->begin(), bytes->end());
        }
        if (!isTouchCollection(capabilities[0], capabilities[1], capabilities[2])) return false;
    }
    const std::optional<std::vector<std::uint8_t>> descriptor = readReportDescriptor(device->path);
    if (!descriptor) return false;
    return TouchLayout::from(HIDDescriptor(*descriptor)).has_value();
}

}  // namespace quorvia
