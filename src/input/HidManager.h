// The HID-manager port: how the device manager finds, opens, reads and releases HID devices.
//
// Shaped after a platform HID manager: the client sets matching dictionaries and callbacks, then
// opens the manager (exclusively, or shared with the desktop); matching devices are then reported
// as they are found, and their input reports are delivered with the sending device. The real
// implementation lives under platform/linux, the in-memory one under platform/sim.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quorvia {

// A device as the manager hands it out. The value names one device for as long as the manager
// knows it and is never given to another device; `none` is no device.
enum class HidDevice : std::uint64_t { none = 0 };

// One matching dictionary: a device matches when one of its top-level application collections
// has this usage and, where given, its vendor and product identifiers are these.
struct HidMatching {
    int deviceUsagePage = 0;
    int deviceUsage = 0;
    std::optional<int> vendorID;
    std::optional<int> productID;
    bool operator==(const HidMatching&) const = default;
};

// A device property as read: absent, a string, an integer, or bytes.
using HidProperty = std::variant<std::monostate, std::string, std::int64_t, std::vector<std::uint8_t>>;

// The property keys that the device manager reads.
namespace HidKey {
inline constexpr std::string_view product = "Product";                    // string
inline constexpr std::string_view vendorID = "VendorID";                  // integer
inline constexpr std::string_view productID = "ProductID";                // integer
inline constexpr std::string_view reportDescriptor = "ReportDescriptor";  // bytes
}  // namespace HidKey

enum class HidOpenOptions : std::uint32_t {
    none = 0,         // shared: the desktop keeps receiving the devices' input
    seizeDevice = 1,  // exclusive: the desktop no longer sees the devices' input
};

enum class HidReportType : std::uint32_t { input = 0, output = 1, feature = 2 };

class HidManager {
public:
    using DeviceCallback = std::function<void(HidDevice device)>;
    // The report as the device sent it: first byte the report ID when the device uses report IDs.
    // The bytes are valid only during the call.
    using ReportCallback = std::function<void(HidDevice device, std::span<const std::uint8_t> report)>;

    virtual ~HidManager() = default;

    // Which devices to report; set before open().
    virtual void setDeviceMatching(std::vector<HidMatching> matching) = 0;

    // Callbacks run on the main thread; an empty function unregisters. A callback may call back
    // into the manager (for example close the device it was given).
    virtual void setDeviceMatchingCallback(DeviceCallback callback) = 0;
    virtual void setDeviceRemovalCallback(DeviceCallback callback) = 0;
    virtual void setInputReportCallback(ReportCallback callback) = 0;

    // Opens the manager: matching devices present now and plugged in later are reported.
    // Returns 0, or an error code (an errno value on Linux).
    virtual int open(HidOpenOptions options) = 0;

    // A property of a reported device; monostate when it has none.
    virtual HidProperty property(HidDevice device, std::string_view key) const = 0;

    // Sends a report. `report` starts with the report ID when reportID is not 0, and is the data
    // alone otherwise. Returns 0, or an error code.
    virtual int setReport(HidDevice device, HidReportType type, std::uint8_t reportID,
                          std::span<const std::uint8_t> report) = 0;

    // Gives a device back: no more reports or removal from it, and the desktop has it again.
    virtual void close(HidDevice device) = 0;

    // Lets go of every device while the user is away from the seat (another user's session is in
    // front): each reported device is reported removed and closed, and none is opened or reported
    // until resume(), which reports the matching devices present then, as open() does. Both do
    // nothing when the manager is already in that state.
    virtual void suspend() = 0;
    virtual void resume() = 0;
};

}  // namespace quorvia
