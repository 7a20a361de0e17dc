/*
 * Turns stored reports into text, from hex lines or from a recording. decodeMain takes the layout
 * from the descriptor file and scans the reports file to choose its path: a recording goes through
 * decodeRecorded, other text line by line. decodeRecordingMain takes the layout from the recording
 * as well. All paths feed a ReportPrinter, which holds text back until a chunk is full, so callers
 * flush it before they write an error line to the same stream.
 */
#include "entry/DecodeTool.h"

#include <cstdlib>
#include <iostream>
#include <vector>

#include "entry/RecordingInput.h"
#include "hid/HIDDescriptor.h"
#include "hid/TextNotation.h"
#include "hid/TouchLayout.h"
#include "settings/Files.h"

namespace quorvia {

bool isReportLine(std::string_view line) {
    if (line.empty() || line.front() == '#') return false;
    if (line.find_first_not_of(" \t") == std::string_view::npos) return false;
    for (char c : line) {
        // Setting bit 0x20 folds capitals onto small letters, 'F' (0x46) to 'f' (0x66), and brings
        // no character other than a letter into a-z.
        const char lower = static_cast<char>(c | 0x20);
        // "0x1F 02" passes, while "len=8" is refused at its 'l'.
        if (lower >= 'a' && lower <= 'z' && !(lower <= 'f' || lower == 'x')) return false;
    }
    return true;
}

namespace {

// Output is written once this much has gathered.
constexpr std::size_t printChunk = 64 * 1024;

}  // namespace

ReportPrinter::ReportPrinter(TouchDecoder& decoder, std::ostream& out) : decoder_(decoder), out_(out) {
    // The text is below printChunk before each report is added, so a line of up to 4096 bytes fits
    // without growing the buffer.
    text_.reserve(printChunk + 4096);
}

ReportPrinter::~ReportPrinter() { flush(); }

void ReportPrinter::report(std::span<const std::uint8_t> bytes) {
    if (std::optional<FrameView> frame = decoder_.decode(bytes)) {
        appendFrame(text_, *frame);
        text_ += '\n';
    } else {
        text_ += "partial\n";
    }
    if (text_.size() >= printChunk) flush();
}

void ReportPrinter::line(std::string_view line) {
    if (std::optional<std::span<const std::uint8_t>> bytes = readReportLine(line, bytes_)) report(*bytes);
}

void ReportPrinter::flush() {
    out_.write(text_.data(), static_cast<std::streamsize>(text_.size()));
    // clear() keeps the reserved storage, and it makes a second flush, such as the destructor's,
    // write nothing.
    text_.clear();
}

namespace {

// The reports of a recording, each through the decoder as a report line is.
int decodeRecorded(TouchDecoder& decoder, const std::string& path, int device, std::ostream& out) {
    ReportPrinter printer(decoder, out);
    const ReadError error = forEachRecordedReport(
        path, device, [&](double, std::span<const std::uint8_t> report) { printer.report(report); });
    printer.flush();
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

    // The path is opened again by name after the scan, so the reports must come from something
    // that can be opened twice.
    const RecordingScan scan = scanRecording(reportsPath);
    if (scan.error != ReadError::none) {
        out << cannotReadLine(reportsPath, scan.error) << '\n';
        return 1;
    }
    if (scan.isRecording) {
        // The recording's touch screen, or its first device when none has a touch layout.
        std::optional<RecordedScreen> screen = touchScreenOf(scan.devices, std::cerr);
        // A recording that lists no devices falls back to number 0.
        const int device = screen ? screen->device : (scan.devices.empty() ? 0 : scan.devices.begin()->first);
        return decodeRecorded(decoder, reportsPath, device, out);
    }

    TextLines reports(reportsPath);
    ReportPrinter printer(decoder, out);
    std::string_view line;
    while (reports.next(line)) printer.line(line);
    printer.flush();
    // The loop ends both at the end of the file and on a failed read; only error() tells them
    // apart. Lines decoded before a failure have been printed by then.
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
    // The printer lives inside decodeMain, so its text has reached std::cout before std::exit,
    // which would not destroy locals.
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
