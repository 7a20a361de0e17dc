// The tools' reading of a file that may be a recording of the Linux HID tools rather than hex
// text: a file is a recording when one of its lines starts with "R:" or "E:".
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "hid/HidRecording.h"
#include "hid/TouchLayout.h"
#include "settings/Files.h"

namespace quorvia {

// One pass over the file's lines: whether it is a recording and, if so, its devices. A line
// longer than maxLine ends the pass as too large.
struct RecordingScan {
    ReadError error = ReadError::none;
    bool isRecording = false;
    std::map<int, HidRecording::Device> devices;
};
RecordingScan scanRecording(const std::string& path, std::size_t maxLine = TextLines::maxLineBytes);

// The device the tools use: the first, by index, whose descriptor has a touch layout; else
// nothing. When the recording holds several devices, a note on `note` says which was taken.
struct RecordedScreen {
    int device = 0;
    TouchLayout layout;
};
std::optional<RecordedScreen> touchScreenOf(const std::map<int, HidRecording::Device>& devices, std::ostream& note);

// Calls `report(time, bytes)` for each "E:" line of `device`, in file order. Gives none when the
// whole file was read, else why it stopped.
ReadError forEachRecordedReport(const std::string& path, int device,
                                const std::function<void(double, std::span<const std::uint8_t>)>& report);

// A descriptor file's touch layout, whether the file is hex text or a recording. On failure
// writes the one line why ("cannot read PATH (reason)" or "no touch screen report") to `out`.
std::optional<TouchLayout> loadTouchLayout(const std::string& path, std::ostream& out, std::ostream& note);

}  // namespace quorvia
