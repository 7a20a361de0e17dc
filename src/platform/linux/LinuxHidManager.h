// The HID manager on Linux: hidraw devices found and watched through udev, read through the Qt
// event loop (the Qt application must exist before open()), taken from the desktop by grabbing
// their input event nodes.
//
// A device matches when its report descriptor has a top-level application collection with the
// dictionary's usage and its HID_ID carries the dictionary's identifiers. "Exclusive" means that
// the kernel's own input from the touch screen no longer reaches the desktop: the
// /dev/input/event* nodes of the touch collection of the same HID device are grabbed (EVIOCGRAB);
// those of a keyboard or mouse collection on the same device are left to the desktop.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "input/HidManager.h"

class QSocketNotifier;
struct udev;
struct udev_device;
struct udev_monitor;

namespace quorvia {

struct HidrawDevice;

class LinuxHidManager final : public HidManager {
public:
    LinuxHidManager();
    ~LinuxHidManager() override;
    LinuxHidManager(const LinuxHidManager&) = delete;
    LinuxHidManager& operator=(const LinuxHidManager&) = delete;

    void setDeviceMatching(std::vector<HidMatching> matching) override { matching_ = std::move(matching); }
    void setDeviceMatchingCallback(DeviceCallback callback) override { matched_ = std::move(callback); }
    void setDeviceRemovalCallback(DeviceCallback callback) override { removed_ = std::move(callback); }
    void setInputReportCallback(ReportCallback callback) override { report_ = std::move(callback); }

    // Opens every matching hidraw device; with seizeDevice, also grabs their event nodes. Fails
    // with the errno of the first grab refused (nothing stays open then), with the errno of the
    // first device that cannot be opened when none can, or when udev cannot be set up.
    // Devices present now are reported from the event loop once control returns to it.
    int open(HidOpenOptions options) override;
    HidProperty property(HidDevice device, std::string_view key) const override;
    int setReport(HidDevice device, HidReportType type, std::uint8_t reportID,
                  std::span<const std::uint8_t> report) override;
    void close(HidDevice device) override;
    void suspend() override;
    void resume() override;

private:
    struct Device;
    struct Opened {
        std::unique_ptr<Device> device;  // none when it does not match or could not be opened
        int error = 0;                   // errno when it could not be opened
    };

    int setUpUdev();
    Opened openIfMatching(const HidrawDevice& info);
    int grab(Device& device);
    void watch(Device& device);
    void release(Device& device);
    void flushRetired();
    void monitorReadable();
    void appeared(udev_device* hidraw);
    void disappeared(const std::string& syspath);
    void readable(HidDevice id);
    void gone(HidDevice id);
    Device* find(HidDevice id) const;

    std::vector<HidMatching> matching_;
    DeviceCallback matched_;
    DeviceCallback removed_;
    ReportCallback report_;
    std::optional<HidOpenOptions> opened_;
    bool suspended_ = false;  // nothing open, nothing taken in until resume()

    udev* udev_ = nullptr;
    udev_monitor* monitor_ = nullptr;
    std::unique_ptr<QSocketNotifier> monitorNotifier_;
    std::map<HidDevice, std::unique_ptr<Device>> devices_;
    // Devices given back with close(): not reported again until they are unplugged.
    std::set<std::string> closed_;
    // Notifiers of released devices, deleted from the event loop, never inside their own signal.
    std::vector<std::unique_ptr<QSocketNotifier>> retired_;
    std::uint64_t nextDevice_ = 1;
    std::vector<std::uint8_t> buffer_;  // one input report
    std::shared_ptr<int> alive_;       // queued work checks that the manager still exists
};

}  // namespace quorvia
