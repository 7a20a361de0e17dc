// In-memory HID devices for tests: devices are plugged, unplugged and made to send reports by the
// test, and everything the owner does to them is recorded.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "input/HidDevices.h"

namespace quorvia {

class SimHidDevices final : public HidDevices {
public:
    // A touch screen with the given descriptor, as the system would describe it.
    static DeviceInfo touchScreen(std::string name, int vendor, int product, std::vector<std::uint8_t> descriptor);

    struct SentReport {
        HidDevice device = HidDevice::none;
        std::uint8_t reportID = 0;
        std::vector<std::uint8_t> bytes;
        bool operator==(const SentReport&) const = default;
    };

    // HidDevices
    void setClient(Client client) override { client_ = std::move(client); }
    std::error_code open(HidAccess access) override;
    std::error_code setFeature(HidDevice device, std::uint8_t reportID,
                               std::span<const std::uint8_t> report) override;
    void release(HidDevice device) override;
    void suspend() override;
    void resume() override;

    // Plugs a device in; reported at once when the port is open and the owner wants the device.
    HidDevice plug(DeviceInfo info);
    // Reports a device that was already reported once more, as a platform may.
    void reportAgain(HidDevice device);
    // Unplugs a device; its removal is reported when it was reported and not released.
    void unplug(HidDevice device);
    // Delivers an input report from a reported device that was not released.
    void send(HidDevice device, std::span<const std::uint8_t> report);
    void send(HidDevice device, std::initializer_list<std::uint8_t> report) {
        send(device, std::span<const std::uint8_t>(report.begin(), report.size()));
    }

    // Reports devices whether the owner wants them or not, as a port that filters less carefully.
    void setReportsEveryDevice(bool every) { everyDevice_ = every; }
    // The errno that open() fails with for the given access (none unless set).
    void setOpenResult(HidAccess access, int code) { openResults_[access] = code; }
    // The errno that setFeature() fails with (none unless set).
    void setFeatureResult(int code) { featureResult_ = code; }

    // The owner's answer for a device (false without an owner).
    bool wanted(const DeviceInfo& info) const { return client_.wants && client_.wants(info); }
    const std::vector<HidAccess>& openCalls() const { return openCalls_; }
    const std::vector<SentReport>& sentReports() const { return sent_; }
    bool isReleased(HidDevice device) const;
    bool suspended() const { return suspended_; }
    // Whether the port is open, and how.
    std::optional<HidAccess> openedWith() const { return opened_; }

private:
    struct Device {
        DeviceInfo info;
        bool reported = false;
        bool released = false;
    };
    void report(HidDevice id);

    Client client_;
    bool everyDevice_ = false;
    std::map<HidAccess, int> openResults_;
    int featureResult_ = 0;
    std::optional<HidAccess> opened_;
    bool suspended_ = false;
    std::vector<HidAccess> openCalls_;
    std::vector<SentReport> sent_;
    std::map<HidDevice, Device> devices_;
    std::uint64_t nextDevice_ = 1;
};

}  // namespace quorvia
