/*
 * Reads descriptors and reports from files that are either recordings or hex text. scanRecording
 * settles which kind a file is and gathers its devices, touchScreenOf picks one of them, and
 * forEachRecordedReport then passes over the file again for that device's reports. loadTouchLayout
 * joins the first two and falls back to loadHex for hex text.
 */
#include "entry/RecordingInput.h"

#include "entry/HexFile.h"
#include "hid/HIDDescriptor.h"

namespace quorvia {

RecordingScan scanRecording(const std::string& path, std::size_t maxLine) {
    RecordingScan scan;
    TextLines lines(path, maxLine);
    HidRecording recording;
    std::string_view line;
    // Lines go to the parser even before one has marked the file as a recording, so nothing ahead
    // of the first "R:" or "E:" line is lost. After a read error the result covers only the lines
    // before it, so callers check the error first.
    while (lines.next(line)) {
        if (isRecordingLine(line)) scan.isRecording = true;
        recording.read(line);
    }
    scan.error = lines.error();
    if (scan.isRecording) scan.devices = recording.devices();
    return scan;
}

std::optional<RecordedScreen> touchScreenOf(const std::map<int, HidRecording::Device>& devices, std::ostream& note) {
    for (const auto& [index, device] : devices) {
        std::optional<TouchLayout> layout = TouchLayout::from(HIDDescriptor(device.descriptor));
        if (!layout) continue;
        if (devices.size() > 1) {
            note << "the recording holds " << devices.size() << " devices; using device " << index
                 << (device.name.empty() ? std::string() : " (" + device.name + ")") << '\n';
        }
        return RecordedScreen{index, std::move(*layout)};
    }
    return std::nullopt;
}

ReadError forEachRecordedReport(const std::string& path, int device,
                                const std::function<void(double, std::span<const std::uint8_t>)>& report) {
    TextLines lines(path);
    HidRecording recording;
    std::string_view line;
    while (lines.next(line)) {
        // read must come first: it takes in the line that currentDevice, eventTime and eventBytes
        // then answer for.
        if (recording.read(line) == HidRecording::Line::event && recording.currentDevice() == device) {
            report(recording.eventTime(), recording.eventBytes());
        }
    }
    return lines.error();
}

std::optional<TouchLayout> loadTouchLayout(const std::string& path, std::ostream& out, std::ostream& note) {
    const RecordingScan scan = scanRecording(path);
    if (scan.error != ReadError::none) {
        out << cannotReadLine(path, scan.error) << '\n';
        return std::nullopt;
    }
    std::optional<TouchLayout> layout;
    if (scan.isRecording) {
        if (std::optional<RecordedScreen> screen = touchScreenOf(scan.devices, note)) layout = std::move(screen->layout);
    } else {
        std::optional<std::vector<std::uint8_t>> bytes = loadHex(path, out);
        // loadHex has already written the reason, so returning here keeps the output to one line.
        if (!bytes) return std::nullopt;
        layout = TouchLayout::from(HIDDescriptor(*bytes));
    }
    if (!layout) out << "no touch screen report\n";
    return layout;
}

}  // namespace quorvia
