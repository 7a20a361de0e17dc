#include "settings/Brand.h"

#include <cstdio>

#include "BuildInfo.h"

namespace quorvia::Brand {

namespace {

// Optional sign, then hex digits only; no "0x". Values beyond int range read as nothing.
std::optional<int> readHex(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    long long value = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return std::nullopt;
        }
        value = value * 16 + digit;
        if (value > 0x7fffffffLL) return std::nullopt;
    }
    return static_cast<int>(negative ? -value : value);
}

std::vector<std::string> splitDropEmpty(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) pieces.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

}  // namespace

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

std::vector<DeviceEntry> parseDevices(const std::vector<std::string>& strings) {
    std::vector<DeviceEntry> entries;
    for (const std::string& s : strings) {
        std::vector<std::string> pieces = splitDropEmpty(s, ':');
        if (pieces.empty()) continue;
        std::optional<int> vendor = readHex(pieces[0]);
        if (!vendor) continue;
        DeviceEntry entry{*vendor, std::nullopt};
        if (pieces.size() > 1) entry.product = readHex(pieces[1]);
        entries.push_back(entry);
    }
    return entries;
}

const std::vector<DeviceEntry>& allowedDevices() {
    static const std::vector<DeviceEntry> list = parseDevices(splitDropEmpty(QUORVIA_BUILD_ALLOWED_DEVICES, ';'));
    return list;
}

bool allows(const std::vector<DeviceEntry>& list, int vendor, int product) {
    if (list.empty()) return true;
    for (const DeviceEntry& e : list) {
        if (e.vendor == vendor && (!e.product || *e.product == product)) return true;
    }
    return false;
}

bool allows(int vendor, int product) { return allows(allowedDevices(), vendor, product); }

std::string describe(const DeviceEntry& entry) {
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
