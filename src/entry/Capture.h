// `--capture [--hex]`: opens the touch screens as the application does and prints every new input
// report as it arrives, in the replay script's format (with "--hex", also the decode tool's).
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>

#include "hid/Contact.h"
#include "input/TouchInput.h"

namespace quorvia {

// The capture tool's output, apart from the devices.
class CapturePrinter {
public:
    // `args` are the process arguments, looked through for "--hex" at each report.
    CapturePrinter(std::ostream& out, std::span<const std::string> args);

    // One input report with the frame it completed, if any, at `time` seconds of the monotonic
    // clock. A report equal to the previous one prints nothing.
    void report(std::span<const std::uint8_t> report, std::optional<FrameView> frame, double time);

    // A newly connected screen: its name and its layout's summary.
    void screenAdded(const TouchInput::Screen& screen);

private:
    std::ostream& out_;
    std::span<const std::string> args_;
    std::string last_;     // hex text of the last report handled
    std::string current_;  // reused for each report's hex text
};

// Runs until the process is interrupted; exits with status 1 when no touch screen can be opened.
[[noreturn]] void runCapture(std::span<const std::string> args);

}  // namespace quorvia
