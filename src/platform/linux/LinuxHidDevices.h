// HID devices on Linux: hidraw devices found and watched through udev, read through the Qt event
// loop (the Qt application must exist before open()), taken from the desktop by grabbing their
// input event nodes.
//
// "Exclusive" means that the kernel's own input from the touch screen no longer reaches the
// desktop: the /dev/input/event* nodes of the touch collection of the same HID device are grabbed
// (EVIOCGRAB); those of a keyboard or mouse collection on the same device are left to the desktop.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "input/HidDevices.h"
#include "platform/linux/Udev.h"

class QSocketNotifier;

namespace quorvia {

struct HidrawDevice;

class LinuxHidDevices final : public HidDevices {
public:
    LinuxHidDevices();
    ~LinuxHidDevices() override;
    LinuxHidDevices(const LinuxHidDevices&) = delete;
    LinuxHidDevices& operator=(const LinuxHidDevices&) = delete;

    void setClient(Client client) override { client_ = std::move(client); }
    // Opens every wanted hidraw device; exclusively, also grabs their event nodes. Fails with the
    // errno of the first grab refused (nothing stays open then), with the errno of the first
    // wanted device that cannot be opened when none can, or when udev cannot be set up.
    // Devices present now are reported from the event loop once control returns to it.
    std::error_code open(HidAccess access) override;
    std::error_code setFeature(HidDevice device, std::uint8_t reportID,
                               std::span<const std::uint8_t> report) override;
    void release(HidDevice device) override;
    void suspend() override;
    void resume() override;

private:
    struct Device;
    struct Opened {
        std::unique_ptr<Device> device;  // none when it is not wanted or could not be opened
        int error = 0;                   // errno when it could not be opened
    };

    int setUpUdev();
    // The syspaths of the hidraw devices present; nothing when udev cannot list them.
    std::optional<std::vector<std::string>> presentHidraw() const;
    bool wanted(const DeviceInfo& info) const { return client_.wants && client_.wants(info); }
    Opened openIfWanted(HidrawDevice found);
    int grab(Device& device);
    void watch(Device& device);
    void letGo(Device& device);
    void flushRetired();
    void monitorReadable();
    void appeared(udev_device* hidraw);
    void disappeared(const std::string& syspath);
    void tellAdded(HidDevice id);
    void readable(HidDevice id);
    void gone(HidDevice id);
    Device* find(HidDevice id) const;

    Client client_;
    std::optional<HidAccess> opened_;
    bool suspended_ = false;  // nothing open, nothing taken in until resume()

    UdevRef<udev> udev_;
    UdevRef<udev_monitor> monitor_;
    std::unique_ptr<QSocketNotifier> monitorNotifier_;
    std::map<HidDevice, std::unique_ptr<Device>> devices_;
    // Devices given back with release(): not reported again until they are unplugged.
    std::set<std::string> released_;
    // Notifiers of devices let go, deleted from the event loop, never inside their own signal.
    std::vector<std::unique_ptr<QSocketNotifier>> retired_;
    std::uint64_t nextDevice_ = 1;
    std::vector<std::uint8_t> buffer_;  // one input report
    std::shared_ptr<int> alive_;       // queued work checks that the port still exists
};

}  // namespace quorvia
