/*
 * Imitates a platform HID manager that describes devices by properties and picks them by matching
 * rules. plug() draws the facts for matching from a device's properties, and report() announces
 * the device once when the manager is open, not suspended and a rule fits. The client then reads
 * properties by key, and gets input and removals until it closes the device. Setting the rules
 * alone announces nothing: devices already plugged in are tested against them at the next open()
 * or resume().
 */
#include "platform/sim/SimHidManager.h"

namespace quorvia {

namespace {

// A missing key and a value of another type both give an empty optional, so an unknown id is not
// mistaken for 0.
std::optional<int> integer(const SimHidManager::Properties& properties, std::string_view key) {
    auto it = properties.find(key);
    if (it == properties.end()) return std::nullopt;
    if (const auto* n = std::get_if<std::int64_t>(&it->second)) return static_cast<int>(*n);
    return std::nullopt;
}

}  // namespace

SimHidManager::Properties SimHidManager::touchScreen(std::string product, int vendor, int productID,
                                                     std::vector<std::uint8_t> descriptor) {
    Properties p;
    p[std::string(HidKey::product)] = std::move(product);
    // The ids are stored as 64-bit integers because integer() reads no other type; a plain int
    // would not fit that check.
    p[std::string(HidKey::vendorID)] = std::int64_t{vendor};
    p[std::string(HidKey::productID)] = std::int64_t{productID};
    p[std::string(HidKey::reportDescriptor)] = std::move(descriptor);
    return p;
}

int SimHidManager::open(HidOpenOptions options) {
    openCalls_.push_back(options);
    auto it = openResults_.find(options);
    const int result = it != openResults_.end() ? it->second : 0;
    // A non-zero result leaves opened_ unchanged and announces nothing, though the attempt is
    // already recorded.
    if (result != 0) return result;
    opened_ = options;
    // Copy the keys first: a callback may plug or close devices.
    std::vector<HidDevice> present;
    for (const auto& [id, device] : devices_) present.push_back(id);
    for (HidDevice id : present) report(id);
    return 0;
}

void SimHidManager::report(HidDevice id) {
    auto it = devices_.find(id);
    if (it == devices_.end() || !opened_ || suspended_ || it->second.reported) return;
    if (!matchesAny(matching_, it->second.facts)) return;
    // Marked before the callback, so a nested open() or resume() skips this device.
    it->second.reported = true;
    if (matched_) matched_(id);
}

HidProperty SimHidManager::property(HidDevice device, std::string_view key) const {
    auto it = devices_.find(device);
    // An unplugged device and an absent key both answer with a default HidProperty.
    if (it == devices_.end()) return {};
    auto p = it->second.properties.find(key);
    if (p == it->second.properties.end()) return {};
    return p->second;
}

int SimHidManager::setReport(HidDevice device, HidReportType type, std::uint8_t reportID,
                             std::span<const std::uint8_t> report) {
    sent_.push_back({device, type, reportID, std::vector<std::uint8_t>(report.begin(), report.end())});
    return reportResult_;
}

void SimHidManager::close(HidDevice device) {
    auto it = devices_.find(device);
    // The entry stays in the map, so properties can still be read after closing; only input and
    // removal notices stop.
    if (it != devices_.end()) it->second.closed = true;
}

void SimHidManager::suspend() {
    if (suspended_) return;
    suspended_ = true;
    std::vector<HidDevice> let;
    for (auto& [id, device] : devices_) {
        // A closed device keeps its reported mark, so resume() does not announce it again.
        if (!device.reported || device.closed) continue;
        device.reported = false;
        let.push_back(id);
    }
    // Removals are told after the loop, since a callback may unplug a device and so change the
    // map.
    for (HidDevice id : let) {
        if (removed_) removed_(id);
    }
}

void SimHidManager::resume() {
    if (!suspended_) return;
    suspended_ = false;
    std::vector<HidDevice> present;
    for (const auto& [id, device] : devices_) present.push_back(id);
    for (HidDevice id : present) report(id);
}

bool SimHidManager::isClosed(HidDevice device) const {
    auto it = devices_.find(device);
    return it != devices_.end() && it->second.closed;
}

HidDevice SimHidManager::plug(Properties properties, std::optional<std::vector<HidUsagePair>> usages) {
    const HidDevice id{nextDevice_++};
    Device device;
    device.facts.vendorID = integer(properties, HidKey::vendorID);
    device.facts.productID = integer(properties, HidKey::productID);
    // Usages given by the caller win over the descriptor, even an empty list. Without them, a
    // descriptor stored as bytes supplies them; with neither, the facts keep their default usages.
    if (usages) {
        device.facts.usages = std::move(*usages);
    } else if (auto p = properties.find(HidKey::reportDescriptor); p != properties.end()) {
        if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&p->second)) {
            device.facts.usages = applicationCollections(*bytes);
        }
    }
    // The move comes last because the facts above are read from the same properties.
    device.properties = std::move(properties);
    devices_.emplace(id, std::move(device));
    // The client's callback can run in here, so it may see the new id before the caller of plug()
    // does.
    report(id);
    return id;
}

void SimHidManager::reportAgain(HidDevice device) {
    auto it = devices_.find(device);
    if (it == devices_.end() || !opened_ || !it->second.reported || it->second.closed) return;
    if (matched_) matched_(device);
}

void SimHidManager::unplug(HidDevice device) {
    auto it = devices_.find(device);
    if (it == devices_.end()) return;
    // Read before the erase; the callback then runs with the device already gone, so property()
    // answers it with an empty value.
    const bool tell = it->second.reported && !it->second.closed;
    devices_.erase(it);
    if (tell && removed_) removed_(device);
}

void SimHidManager::send(HidDevice device, std::span<const std::uint8_t> report) {
    auto it = devices_.find(device);
    if (it == devices_.end() || !it->second.reported || it->second.closed) return;
    if (report_) report_(device, report);
}

}  // namespace quorvia
