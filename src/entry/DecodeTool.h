// `--decode DESCRIPTOR REPORTS`: captured input reports, one per line of hex text, through the
// decoder, one output line per report. Either file may be a recording of the Linux HID tools,
// which gives its descriptor or its reports; `--decode RECORDING` takes both from it.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "hid/Contact.h"
#include "hid/TouchDecoder.h"

namespace quorvia {

// "#id(x,y)": the notation shared with the capture output and the replay script.
std::string contactText(const Contact& contact);

// "frame contacts=N " followed by the contacts joined by single spaces (so a lift keeps the space).
std::string frameText(FrameView frame);

// Whether a line of a reports file is a report. Lines starting with '#' are comments; lines of only
// spaces and tabs are skipped; so is a line holding a letter other than a-f (either case) or x,
// which is text around the bytes, such as the header lines that `--capture --hex` prints. A
// carriage return is not trimmed: such a line is an empty report.
bool isReportLine(std::string_view line);

// One line of a reports file: a report line goes to the decoder and prints "partial" or the
// frame; any other line prints nothing.
void decodeReportLine(TouchDecoder& decoder, std::string_view line, std::ostream& out);

// decodeReportLine for every line of `reports`.
void decodeReportLines(TouchDecoder& decoder, std::string_view reports, std::ostream& out);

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
