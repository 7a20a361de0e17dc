// An in-memory HID manager for tests: devices are plugged, unplugged and made to send reports by
// the test, and everything the client does to them is recorded.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "input/HidManager.h"
#include "input/HidMatching.h"

namespace quorvia {

class SimHidManager final : public HidManager {
public:
    using Properties = std::map<std::string, HidProperty, std::less<>>;

    // The properties of a touch screen with the given descriptor.
    static Properties touchScreen(std::string product, int vendor, int productID, std::vector<std::uint8_t> descriptor);

    struct SentReport {
        HidDevice device = HidDevice::none;
        HidReportType type = HidReportType::feature;
        std::uint8_t reportID = 0;
        std::vector<std::uint8_t> bytes;
        bool operator==(const SentReport&) const = default;
    };

    // HidManager
    void setDeviceMatching(std::vector<HidMatching> matching) override { matching_ = std::move(matching); }
    void setDeviceMatchingCallback(DeviceCallback callback) override { matched_ = std::move(callback); }
    void setDeviceRemovalCallback(DeviceCallback callback) override { removed_ = std::move(callback); }
    void setInputReportCallback(ReportCallback callback) override { report_ = std::move(callback); }
    int open(HidOpenOptions options) override;
    HidProperty property(HidDevice device, std::string_view key) const override;
    int setReport(HidDevice device, HidReportType type, std::uint8_t reportID,
                  std::span<const std::uint8_t> report) override;
    void close(HidDevice device) override;
    void suspend() override;
    void resume() override;

    // Plugs a device in; reported at once when the manager is open and the device matches.
    // The usages default to the descriptor's application collections.
    HidDevice plug(Properties properties, std::optional<std::vector<HidUsagePair>> usages = std::nullopt);
    // Reports a device that was already reported once more, as a platform manager may.
    void reportAgain(HidDevice device);
    // Unplugs a device; its removal is reported when it was reported and not closed.
    void unplug(HidDevice device);
    // Delivers an input report from a reported, open device.
    void send(HidDevice device, std::span<const std::uint8_t> report);
    void send(HidDevice device, std::initializer_list<std::uint8_t> report) {
        send(device, std::span<const std::uint8_t>(report.begin(), report.size()));
    }

    // What open() returns for the given options (0 unless set).
    void setOpenResult(HidOpenOptions options, int code) { openResults_[options] = code; }
    // What setReport() returns (0 unless set).
    void setReportResult(int code) { reportResult_ = code; }

    const std::vector<HidMatching>& matching() const { return matching_; }
    const std::vector<HidOpenOptions>& openCalls() const { return openCalls_; }
    const std::vector<SentReport>& sentReports() const { return sent_; }
    bool isClosed(HidDevice device) const;
    bool suspended() const { return suspended_; }
    // Whether the manager is open, and with which options.
    std::optional<HidOpenOptions> openedWith() const { return opened_; }

private:
    struct Device {
        Properties properties;
        HidDeviceFacts facts;
        bool reported = false;
        bool closed = false;
    };
    void report(HidDevice id);

    std::vector<HidMatching> matching_;
    DeviceCallback matched_;
    DeviceCallback removed_;
    ReportCallback report_;
    std::map<HidOpenOptions, int> openResults_;
    int reportResult_ = 0;
    std::optional<HidOpenOptions> opened_;
    bool suspended_ = false;
    std::vector<HidOpenOptions> openCalls_;
    std::vector<SentReport> sent_;
    std::map<HidDevice, Device> devices_;
    std::uint64_t nextDevice_ = 1;
};

}  // namespace quorvia
