// Fuzz target for the decode tool's reading of a reports file. The input is written to a file and
// read back with the line reader on a small buffer, so line ends fall on every buffer boundary;
// the lines must be those of a plain split, up to the first line that is too long or not UTF-8.
// Each line then goes through the tool's report-line rule and the decoder of a fixed two-finger
// screen: one output line per report line, each "partial" or a frame. Each line is also read as
// a line of a recording of the Linux HID tools: an event holds the bytes it declares, at most.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "entry/DecodeTool.h"
#include "hid/HIDDescriptor.h"
#include "hid/HidRecording.h"
#include "hid/TextNotation.h"
#include "hid/TouchLayout.h"
#include "settings/Files.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

// A real two-finger screen (report ID 1: tip, contact ID, 16-bit X and Y per finger, a count).
constexpr std::string_view twoFingerDescriptor =
    "05 0d 09 04 a1 01 85 01 09 22 a1 02 09 42 15 00 25 01 75 01 95 01 81 02 "
    "09 32 81 02 95 06 81 03 75 08 09 51 95 01 81 02 05 01 26 ff 0f 75 10 55 "
    "0e 65 33 09 30 35 00 46 ff 0f 81 02 46 ff 0f 09 31 81 02 c0 a1 02 05 0d "
    "09 42 15 00 25 01 75 01 95 01 81 02 09 32 81 02 95 06 81 03 75 08 09 51 "
    "95 01 81 02 05 01 26 ff 0f 75 10 55 00 65 00 09 30 35 00 46 ff 0f 81 02 "
    "46 ff 0f 09 31 81 02 c0 05 0d 09 54 25 10 95 01 75 08 81 02 85 08 09 55 "
    "25 02 b1 02 c0 09 0e a1 01 85 07 09 22 a1 00 09 52 09 53 15 00 25 0a 75 "
    "08 95 02 b1 02 c0 06 00 ff 09 55 85 80 15 00 26 ff 00 75 08 95 01 b1 82 "
    "c0 05 01 09 02 a1 01 85 54 09 01 a1 00 05 09 19 01 29 02 15 00 25 01 75 "
    "01 95 02 81 02 95 06 81 03 05 01 09 30 15 00 26 ff 0f 75 10 95 01 81 02 "
    "09 31 75 10 95 01 81 02 09 3b 16 00 00 26 00 01 36 00 00 46 00 01 66 00 "
    "00 75 10 95 01 81 62 c0 c0 ";

constexpr std::size_t maxLine = 64;

const std::string& scratchFile() {
    static const std::string path = [] {
        char name[] = "/tmp/quorvia-fuzz-lines-XXXXXX";
        const int fd = ::mkstemp(name);
        if (fd >= 0) ::close(fd);
        return std::string(name);
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    if (size < 1) return 0;
    const std::size_t buffer = 1 + bytes[0] % 16;
    const std::string_view text(reinterpret_cast<const char*>(bytes + 1), size - 1);

    const std::string& path = scratchFile();
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        check(fd >= 0 && quorvia::writeAll(fd, text));
        ::close(fd);
    }

    static const std::optional<quorvia::TouchLayout> layout =
        quorvia::TouchLayout::from(quorvia::HIDDescriptor(quorvia::hexBytes(twoFingerDescriptor)));
    check(layout.has_value());
    quorvia::TouchDecoder decoder(*layout);

    quorvia::TextLines lines(path, maxLine, buffer);
    std::string_view line;
    std::size_t from = 0;
    std::size_t reportLines = 0;
    std::ostringstream out;
    quorvia::HidRecording recording;
    quorvia::ReportPrinter printer(decoder, out);
    std::vector<std::uint8_t> scratch;
    while (lines.next(line)) {
        // The plain split: up to the next line feed, or the end without one.
        check(from < text.size());
        std::size_t end = text.find('\n', from);
        if (end == std::string_view::npos) end = text.size();
        check(line == text.substr(from, end - from));
        from = end + 1;
        if (quorvia::isReportLine(line)) ++reportLines;
        // The one-pass reading of a report line against the plain rule and the plain hex reading.
        const auto fast = quorvia::readReportLine(line, scratch);
        check(fast.has_value() == quorvia::isReportLine(line));
        if (fast) {
            const std::vector<std::uint8_t> plain = quorvia::hexBytes(line);
            check(std::equal(fast->begin(), fast->end(), plain.begin(), plain.end()));
        }
        if (recording.read(line) == quorvia::HidRecording::Line::event) {
            check(recording.eventTime() >= 0 && recording.eventBytes().size() <= line.size() / 2);
            quorvia::TouchDecoder other(*layout);
            other.decode(recording.eventBytes());
        }
        printer.line(line);
    }
    if (lines.error() == quorvia::ReadError::none) {
        check(from >= text.size());
    } else {
        // Reading stopped at a line that breaks a rule: too long, or not UTF-8.
        std::size_t end = text.find('\n', from);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view bad = text.substr(from, end - from);
        check(bad.size() > maxLine || !quorvia::isValidUtf8(bad));
    }

    printer.flush();
    std::size_t outputLines = 0;
    std::istringstream printed(out.str());
    for (std::string o; std::getline(printed, o); ++outputLines) {
        check(o == "partial" || o.starts_with("frame contacts="));
    }
    check(outputLines == reportLines);
    return 0;
}
