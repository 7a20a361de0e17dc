/*
 * Prints touch reports live, leaving out immediate repeats. runCapture ties TouchInput's callbacks
 * to a CapturePrinter and then stays in the event loop; the printer writes each report as hex,
 * compares it with the one before and prints what is new. The callbacks hold runCapture's locals
 * by reference, which works because the function leaves through std::exit and does not return.
 */
#include "entry/Capture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "hid/TextNotation.h"
#include "platform/linux/LinuxHidDevices.h"
#include "platform/qt/EventLoop.h"
#include "platform/qt/QtScheduler.h"
#include "settings/Log.h"

namespace quorvia {

CapturePrinter::CapturePrinter(std::ostream& out, std::span<const std::string> args) : out_(out), args_(args) {}

void CapturePrinter::report(std::span<const std::uint8_t> report, std::optional<FrameView> frame, double time) {
    current_.clear();
    appendHex(current_, report);
    // A screen that repeats its report while fingers rest prints once.
    if (current_ == last_) return;
    // From here last_ holds this report, which the "--hex" branch prints; swapping lets both
    // strings keep their storage for the next one.
    std::swap(current_, last_);

    std::string contacts;
    if (frame) {
        for (const Contact& c : *frame) {
            if (!contacts.empty()) contacts += ' ';
            appendContact(contacts, c);
        }
    }
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%.3f", time);
    const std::string status = frame ? "contacts=" + std::to_string(frame->size()) : "partial";

    // Without "--hex" a partial report prints nothing, yet it has already replaced last_ and so
    // counts in the next comparison.
    if (std::find(args_.begin(), args_.end(), "--hex") != args_.end()) {
        out_ << stamp << " len=" << report.size() << ' ' << status << ' ' << contacts << '\n' << "  " << last_ << '\n';
    } else if (frame) {
        out_ << stamp << ' ' << status << ' ' << contacts << '\n';
    }
    out_.flush();
}

void CapturePrinter::screenAdded(const TouchInput::Screen& screen) {
    out_ << screen.name << ": " << screen.layout.summary() << '\n';
    out_.flush();
}

void runCapture(std::span<const std::string> args) {
    logToFile = false;
    EventLoop::ensureApplication();
    QtScheduler scheduler;
    LinuxHidDevices manager;
    TouchInput input(manager, scheduler);
    CapturePrinter printer(std::cout, args);
    // Both handlers are set before start(), so that nothing reported from then on is missed.
    input.onRaw = [&](std::span<const std::uint8_t> report, std::optional<FrameView> frame) {
        printer.report(report, frame, scheduler.now());
    };
    input.onDeviceChange = [&](const TouchInput::Screen& screen, bool added) {
        if (added) printer.screenAdded(screen);
    };
    if (!input.start()) {
        std::cout.flush();
        std::exit(1);
    }
    std::cout << "Capturing. Touch the screen. Ctrl-C to stop." << std::endl;
    // Screens already plugged in are reported from the event loop; only after them is it known
    // whether there is any. Without this line a user would see nothing and not know why.
    EventLoop::post([&input] {
        if (!input.connected()) log("no touch screen connected; waiting");
    });
    EventLoop::run();
    std::cout.flush();
    std::exit(0);
}

}  // namespace quorvia
