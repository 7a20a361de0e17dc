#include "entry/DecodeTool.h"

#include <cstdlib>
#include <iostream>
#include <vector>

#include "entry/RecordingInput.h"
#include "hid/HIDDescriptor.h"
#include "hid/HexText.h"
#include "hid/TouchLayout.h"
#include "settings/Files.h"

namespace quorvia {

std::string contactText(const Contact& contact) {
    return "#" + std::to_string(contact.id) + "(" + std::to_string(contact.x) + "," + std::to_string(contact.y) + ")";
}

std::string frameText(FrameView frame) {
    std::string text = "frame contacts=" + std::to_string(frame.size()) + " ";
    for (std::size_t i = 0; i < frame.size(); ++i) {
        if (i > 0) text += ' ';
        text += contactText(frame[i]);
    }
    return text;
}

bool isReportLine(std::string_view line) {
    if (line.empty() || line.front() == '#') return false;
    if (line.find_first_not_of(" \t") == std::string_view::npos) return false;
    for (char c : line) {
        const char lower = static_cast<char>(c | 0x20);
        if (lower >= 'a' && lower <= 'z' && !(lower <= 'f' || lower == 'x')) return false;
    }
    return true;
}

void decodeReportLine(TouchDecoder& decoder, std::string_view line, std::ostream& out) {
    if (!isReportLine(line)) return;
    const std::vector<std::uint8_t> report = hexBytes(line);
    if (std::optional<FrameView> frame = decoder.decode(report)) {
        out << frameText(*frame) << '\n';
    } else {
        out << "partial\n";
    }
}

void decodeReportLines(TouchDecoder& decoder, std::string_view reports, std::ostream& out) {
    std::size_t start = 0;
    while (start < reports.size()) {
        std::size_t end = reports.find('\n', start);
        if (end == std::string_view::npos) end = reports.size();
        decodeReportLine(decoder, reports.substr(start, end - start), out);
        start = end + 1;
    }
}

namespace {

// The reports of a recording, each through the decoder as a report line is.
int decodeRecorded(TouchDecoder& decoder, const std::string& path, int device, std::ostream& out) {
    const ReadError error = forEachRecordedReport(path, device, [&](double, std::span<const std::uint8_t> report) {
        if (std::optional<FrameView> frame = decoder.decode(report)) {
            out << frameText(*frame) << '\n';
        } else {
            out << "partial\n";
        }
    });
    if (error != ReadError::none) {
        out << cannotReadLine(path, error) << '\n';
        return 1;
    }
    return 0;
}

}  // namespace

int decodeMain(const std::string& descriptorPath, const std::string& reportsPath, std::ostream& out) {
    std::optional<TouchLayout> layout = loadTouchLayout(descriptorPath, out, std::cerr);
    if (!layout) return 1;
    TouchDecoder decoder(*layout);

    const RecordingScan scan = scanRecording(reportsPath);
    if (scan.error != ReadError::none) {
        out << cannotReadLine(reportsPath, scan.error) << '\n';
        return 1;
    }
    if (scan.isRecording) {
        // The recording's touch screen, or its first device when none has a touch layout.
        std::optional<RecordedScreen> screen = touchScreenOf(scan.devices, std::cerr);
        const int device = screen ? screen->device : (scan.devices.empty() ? 0 : scan.devices.begin()->first);
        return decodeRecorded(decoder, reportsPath, device, out);
    }

    TextLines reports(reportsPath);
    std::string_view line;
    while (reports.next(line)) decodeReportLine(decoder, line, out);
    if (reports.error() != ReadError::none) {
        out << cannotReadLine(reportsPath, reports.error()) << '\n';
        return 1;
    }
    return 0;
}

int decodeRecordingMain(const std::string& path, std::ostream& out) {
    const RecordingScan scan = scanRecording(path);
    if (scan.error != ReadError::none) {
        out << cannotReadLine(path, scan.error) << '\n';
        return 1;
    }
    if (!scan.isRecording) {
        out << "not a recording: " << path << '\n';
        return 1;
    }
    std::optional<RecordedScreen> screen = touchScreenOf(scan.devices, std::cerr);
    if (!screen) {
        out << "no touch screen report\n";
        return 1;
    }
    TouchDecoder decoder(screen->layout);
    return decodeRecorded(decoder, path, screen->device, out);
}

void runDecode(const std::string& descriptorPath, const std::string& reportsPath) {
    const int status = decodeMain(descriptorPath, reportsPath, std::cout);
    std::cout.flush();
    std::exit(status);
}

void runDecodeRecording(const std::string& path) {
    const int status = decodeRecordingMain(path, std::cout);
    std::cout.flush();
    std::exit(status);
}

}  // namespace quorvia
