// `--describe FILE`: what the system makes of a report descriptor written as hex text, or of the
// descriptor in a recording of the Linux HID tools.
#pragma once

#include <ostream>
#include <string>

namespace quorvia {

// Writes the touch layout's summary, or why there is none, to `out`; gives the exit status:
// 0 with a layout, 1 when the file cannot be read or holds no touch screen report.
int describeMain(const std::string& path, std::ostream& out);

// describeMain on standard output, then ends the process with its status.
[[noreturn]] void runDescribe(const std::string& path);

}  // namespace quorvia
