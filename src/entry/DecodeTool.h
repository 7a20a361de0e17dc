// `--decode DESCRIPTOR REPORTS`: captured input reports, one per line of hex text, through the
// decoder, one output line per report.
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

// Feeds every report line of `reports` to the decoder, writing "partial" or the frame for each.
// Lines starting with '#' are comments; lines of only spaces and tabs are skipped. A carriage
// return is not trimmed: such a line is an empty report.
void decodeReportLines(TouchDecoder& decoder, std::string_view reports, std::ostream& out);

// Gives the exit status: 1 when the descriptor cannot be read or has no touch screen report,
// else 0 (an unreadable reports file decodes as empty).
int decodeMain(const std::string& descriptorPath, const std::string& reportsPath, std::ostream& out);

// decodeMain on standard output, then ends the process with its status.
[[noreturn]] void runDecode(const std::string& descriptorPath, const std::string& reportsPath);

}  // namespace quorvia
