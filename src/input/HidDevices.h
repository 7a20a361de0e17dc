// The HID devices port: how the device manager finds, takes, reads and gives back HID devices.
//
// The owner says which devices it wants and whom to tell, then opens the port, exclusively or
// shared with the desktop. Each wanted device, present then or plugged in later, is reported added
// with what the system tells about it; its input reports follow until it is removed or released.
// The real implementation lives under platform/linux, the in-memory one under platform/sim.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <system_error>

#include "input/DeviceInfo.h"

namespace quorvia {

// A device as the port hands it out. The value names one device for as long as the port knows
// it and is never given to another device; `none` is no device.
enum class HidDevice : std::uint64_t { none = 0 };

enum class HidAccess {
    shared,     // the desktop keeps receiving the devices' input
    exclusive,  // the desktop no longer sees the devices' input
};

class HidDevices {
public:
    // What the port asks and tells its owner, on the main thread. Each may call back into the
    // port (for example release the device it was given); an empty one answers no or hears nothing.
    struct Client {
        // Asked of every device found, before it is opened: only a wanted device is opened, taken
        // from the desktop and reported; every other one stays the desktop's, untouched.
        std::function<bool(const DeviceInfo& info)> wants{};
        std::function<void(HidDevice device, const DeviceInfo& info)> added{};
        // No more reports come from the device.
        std::function<void(HidDevice device)> removed{};
        // The report as the device sent it: first byte the report ID when the device uses report
        // IDs. The bytes are valid only during the call.
        std::function<void(HidDevice device, std::span<const std::uint8_t> report)> report{};
    };

    virtual ~HidDevices() = default;

    // Set before open(); setting an empty Client ends every call into the old one.
    virtual void setClient(Client client) = 0;

    // Opens the port: wanted devices present now and plugged in later are reported.
    virtual std::error_code open(HidAccess access) = 0;

    // Sends a feature report. `report` starts with the report ID when reportID is not 0, and is
    // the data alone otherwise.
    virtual std::error_code setFeature(HidDevice device, std::uint8_t reportID,
                                       std::span<const std::uint8_t> report) = 0;

    // Gives a device back: no more reports or removal from it, and the desktop has it again. It is
    // not reported again until it is plugged in again.
    virtual void release(HidDevice device) = 0;

    // Lets go of every device while the user is away from the seat (another user's session is in
    // front): each reported device is reported removed and given back, and none is opened or
    // reported until resume(), which reports the wanted devices present then, as open() does. Both
    // do nothing when the port is already in that state.
    virtual void suspend() = 0;
    virtual void resume() = 0;
};

}  // namespace quorvia
