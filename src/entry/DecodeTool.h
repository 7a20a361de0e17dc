// `--decode DESCRIPTOR REPORTS`: captured input reports, one per line of hex text, through the
// decoder, one output line per report. Either file may be a recording of the Linux HID tools,
// which gives its descriptor or its reports; `--decode RECORDING` takes both from it.
#pragma once

#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hid/Contact.h"
#include "hid/TouchDecoder.h"

namespace quorvia {

// Whether a line of a reports file is a report. Lines starting with '#' are comments; lines of only
// spaces and tabs are skipped; so is a line holding a letter other than a-f (either case) or x,
// which is text around the bytes, such as the header lines that `--capture --hex` prints. A
// carriage return is not trimmed: such a line is an empty report.
bool isReportLine(std::string_view line);

// Reports through a decoder, printing one line for each: the frame it completed (in the contact
// notation of TextNotation.h) or "partial". Output is gathered and written in large pieces, and
// steady decoding allocates nothing, so a file of millions of lines decodes at disk speed.
class ReportPrinter {
public:
    ReportPrinter(TouchDecoder& decoder, std::ostream& out);
    ~ReportPrinter();  // writes what is left
    ReportPrinter(const ReportPrinter&) = delete;
    ReportPrinter& operator=(const ReportPrinter&) = delete;

    void report(std::span<const std::uint8_t> bytes);
    // One line of a reports file: a report line is decoded and printed; any other prints nothing.
    void line(std::string_view line);
    void flush();

private:
    TouchDecoder& decoder_;
    std::ostream& out_;
    std::vector<std::uint8_t> bytes_;
    std::string text_;
};

// Gives the exit status: 1 when a file cannot be read ("cannot read PATH (reason)") or the
// descriptor has no touch screen report, else 0. The reports are read line by line, so a file of
// any length decodes in the memory of one line.
int decodeMain(const std::string& descriptorPath, const std::string& reportsPath, std::ostream& out);

// A recording's reports through the decoder of its touch screen; status as decodeMain, and 1 for
// a file that is not a recording ("not a recording: PATH").
int decodeRecordingMain(const std::string& path, std::ostream& out);

// decodeMain on standard output, then ends the process with its status.
[[noreturn]] void runDecode(const std::string& descriptorPath, const std::string& reportsPath);
[[noreturn]] void runDecodeRecording(const std::string& path);

}  // namespace quorvia
