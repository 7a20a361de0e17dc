// Recordings made with the Linux HID tools' recorder, which users attach to bug reports.
//
//   # a comment
//   D: 0                                   device index, in a recording of several devices
//   R: 42 05 0d 09 04 a1 01 ...            the report descriptor: its length, then its bytes
//   N: ELO Touch                           name, physical path, bus and ids: skipped
//   P: usb-0000:00:14.0-1/input0
//   I: 3 04e7 0022
//   E: 000000.000000 14 01 03 00 78 ...    one input report: seconds, length, bytes
//
// The reader takes one line at a time, so a recording of any length is read in the memory of
// its descriptors and one report.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvia {

// Whether a line makes its file a recording: it starts with "R:" or "E:".
bool isRecordingLine(std::string_view line);

class HidRecording {
public:
    struct Device {
        std::string name;  // from "N:", empty when the recording gives none
        std::vector<std::uint8_t> descriptor;
    };

    enum class Line { other, device, descriptor, event };

    // Takes the next line of the file. An "E:" line sets eventTime() and eventBytes() and
    // belongs to currentDevice(); a malformed "R:" or "E:" line counts as other.
    Line read(std::string_view line);

    int currentDevice() const { return current_; }
    double eventTime() const { return eventTime_; }
    std::span<const std::uint8_t> eventBytes() const { return event_; }

    // Every device a "D:" or "R:" line named so far, by index; a recording of one device has no
    // "D:" line and is device 0.
    const std::map<int, Device>& devices() const { return devices_; }

private:
    // Reads "LENGTH b1 b2 ..." into `bytes`: at most LENGTH bytes; false when malformed.
    static bool readBytes(std::string_view text, std::vector<std::uint8_t>& bytes);

    std::map<int, Device> devices_;
    int current_ = 0;
    double eventTime_ = 0;
    std::vector<std::uint8_t> event_;  // reused: steady reading allocates nothing
};

}  // namespace quorvia
