/*
 * Plays the system's side of a HID port, with devices that a test plugs in. plug(), open() and
 * resume() all announce devices through report(), which tells the client about a device once, when
 * the port is open and not suspended and the client wants it or filtering is off. Input and
 * removals reach the client only for devices that were announced and not released. suspend() takes
 * the announcements back, so resume() can make them again.
 */
#include "platform/sim/SimHidDevices.h"

namespace quorvia {

namespace {

// An errno value as the port returns it; 0 is success.
std::error_code failure(int code) {
    return code != 0 ? std::error_code(code, std::generic_category()) : std::error_code();
}

}  // namespace

DeviceInfo SimHidDevices::touchScreen(std::string name, int vendor, int product, std::vector<std::uint8_t> descriptor) {
    DeviceInfo info;
    info.vendor = vendor;
    info.product = product;
    info.name = std::move(name);
    info.descriptor = std::move(descriptor);
    return info;
}

std::error_code SimHidDevices::open(HidAccess access) {
    openCalls_.push_back(access);
    auto it = openResults_.find(access);
    // A failed open stays in the recorded calls but leaves opened_ as it was, and no device is
    // announced.
    if (it != openResults_.end() && it->second != 0) return failure(it->second);
    opened_ = access;
    // Copy the keys first: a callback may plug or release devices.
    std::vector<HidDevice> present;
    for (const auto& [id, device] : devices_) present.push_back(id);
    for (HidDevice id : present) report(id);
    return {};
}

void SimHidDevices::report(HidDevice id) {
    auto it = devices_.find(id);
    // The device is looked up again by its id, since a callback for an earlier device in the same
    // round may have unplugged it.
    if (it == devices_.end() || !opened_ || suspended_ || it->second.reported) return;
    if (!everyDevice_ && !wanted(it->second.info)) return;
    // The mark is set before the callback runs, so a nested open() or resume() does not announce
    // the device twice.
    it->second.reported = true;
    if (client_.added) client_.added(id, it->second.info);
}

std::error_code SimHidDevices::setFeature(HidDevice device, std::uint8_t reportID,
                                          std::span<const std::uint8_t> report) {
    // The call is recorded even when it is set to fail, with its own copy of the bytes, because a
    // span does not own them.
    sent_.push_back({device, reportID, std::vector<std::uint8_t>(report.begin(), report.end())});
    return failure(featureResult_);
}

void SimHidDevices::release(HidDevice device) {
    auto it = devices_.find(device);
    if (it != devices_.end()) it->second.released = true;
}

void SimHidDevices::suspend() {
    if (suspended_) return;
    suspended_ = true;
    std::vector<HidDevice> let;
    for (auto& [id, device] : devices_) {
        // A released device keeps its reported mark, so the client hears no removal now and no new
        // announcement on resume().
        if (!device.reported || device.released) continue;
        device.reported = false;
        let.push_back(id);
    }
    // The callbacks wait until the loop over the map is done, as one that unplugs a device would
    // erase an entry under the iterator.
    for (HidDevice id : let) {
        if (client_.removed) client_.removed(id);
    }
}

void SimHidDevices::resume() {
    if (!suspended_) return;
    suspended_ = false;
    std::vector<HidDevice> present;
    for (const auto& [id, device] : devices_) present.push_back(id);
    for (HidDevice id : present) report(id);
}

bool SimHidDevices::isReleased(HidDevice device) const {
    auto it = devices_.find(device);
    return it != devices_.end() && it->second.released;
}

HidDevice SimHidDevices::plug(DeviceInfo info) {
    const HidDevice id{nextDevice_++};
    devices_.emplace(id, Device{std::move(info)});
    report(id);
    return id;
}

void SimHidDevices::reportAgain(HidDevice device) {
    auto it = devices_.find(device);
    if (it == devices_.end() || !opened_ || !it->second.reported || it->second.released) return;
    if (client_.added) client_.added(device, it->second.info);
}

void SimHidDevices::unplug(HidDevice device) {
    auto it = devices_.find(device);
    if (it == devices_.end()) return;
    // This is worked out before the erase, which destroys the flags it reads.
    const bool tell = it->second.reported && !it->second.released;
    devices_.erase(it);
    if (tell && client_.removed) client_.removed(device);
}

void SimHidDevices::send(HidDevice device, std::span<const std::uint8_t> report) {
    auto it = devices_.find(device);
    if (it == devices_.end() || !it->second.reported || it->second.released) return;
    if (client_.report) client_.report(device, report);
}

}  // namespace quorvia
