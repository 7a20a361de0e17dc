/*
 * Turns the build constants into the name, id and version, and into the list of USB devices to
 * accept. The device string is split at semicolons, each piece is parsed as a vendor with an
 * optional product, and pieces that fail are kept apart as malformed. That list is built once, at
 * first use, and the two-argument allows() matches against it.
 */
#include "settings/Brand.h"

#include <charconv>
#include <cstdio>

#include "BuildInfo.h"

namespace quorvia::Brand {

namespace {

// USB identifiers are 16 bits: 1 to 4 hex digits, nothing else.
constexpr std::size_t maxHexDigits = 4;

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view space = " \t\n\r\f\v";
    const std::size_t first = text.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

std::vector<std::string> splitDropEmpty(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) pieces.emplace_back(text.substr(start, end - start));
        // Steps past the separator; when none was left, start becomes text.size() + 1 and the loop
        // ends.
        start = end + 1;
    }
    return pieces;
}

}  // namespace

std::optional<int> readUsbID(std::string_view text) {
    if (text.empty() || text.size() > maxHexDigits) return std::nullopt;
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    // Checking the error alone is not enough: "0x1f" parses its leading 0 and stops at the x
    // without an error, so the whole text must be consumed too.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return static_cast<int>(value);
}

const std::string& name() {
    static const std::string value = QUORVIA_BUILD_NAME[0] != '\0' ? QUORVIA_BUILD_NAME : "Quorvia";
    return value;
}

const std::string& id() {
    static const std::string value = QUORVIA_BUILD_ID[0] != '\0' ? QUORVIA_BUILD_ID : "org.quorvia.driver";
    return value;
}

const std::string& version() {
    static const std::string value = QUORVIA_BUILD_VERSION;
    return value;
}

std::optional<DeviceEntry> parseDevice(std::string_view text) {
    text = trimmed(text);
    const std::size_t colon = text.find(':');
    // Without a colon, substr(0, npos) takes the whole text as the vendor.
    std::optional<int> vendor = readUsbID(text.substr(0, colon));
    if (!vendor) return std::nullopt;
    if (colon == std::string_view::npos) return DeviceEntry{*vendor, std::nullopt};
    // A colon demands a product: "1a2b:" leaves an empty text here and the entry is refused,
    // whereas "1a2b" covers every product of that vendor.
    std::optional<int> product = readUsbID(text.substr(colon + 1));
    if (!product) return std::nullopt;
    return DeviceEntry{*vendor, *product};
}

AllowList parseDevices(const std::vector<std::string>& strings) {
    AllowList list;
    for (const std::string& s : strings) {
        if (std::optional<DeviceEntry> entry = parseDevice(s)) {
            list.entries.push_back(*entry);
        } else {
            list.malformed.push_back(s);
        }
    }
    return list;
}

const AllowList& allowedDevices() {
    static const AllowList list = parseDevices(splitDropEmpty(QUORVIA_BUILD_ALLOWED_DEVICES, ';'));
    return list;
}

bool allows(const AllowList& list, int vendor, int product) {
    if (!list.restricted()) return true;
    for (const DeviceEntry& e : list.entries) {
        if (e.vendor == vendor && (!e.product || *e.product == product)) return true;
    }
    return false;
}

bool allows(int vendor, int product) { return allows(allowedDevices(), vendor, product); }

std::string describe(const DeviceEntry& entry) {
    // Each value prints as at most 8 hex digits, so even the longest text needs only 18 bytes with
    // colon and terminator.
    char text[40];
    if (entry.product) {
        std::snprintf(text, sizeof text, "%04x:%04x", static_cast<unsigned>(entry.vendor),
                      static_cast<unsigned>(*entry.product));
    } else {
        std::snprintf(text, sizeof text, "%04x:*", static_cast<unsigned>(entry.vendor));
    }
    return text;
}

}  // namespace quorvia::Brand
