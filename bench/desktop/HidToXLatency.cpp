// Latency of the driver's whole path on this machine: from a touch report written to a hidraw node
// to the flush of the X request it causes, through the device manager, the decoder, the mapper,
// the engine and the poster on the Qt event loop, as the driver runs them. The node is a umockdev
// testbed's and the server an Xvfb; the output is XTest.
//
//   umockdev-wrapper quorvia_latency [FRAMES]      (DISPLAY set; bench/run-all does both)
//
// Plays FRAMES reports (default 10,000) of a one-finger drag on a real descriptor, one at a time,
// and prints the 50th and 99th percentile and the maximum. Exits 1 when the 99th percentile is
// 1 ms or more: a 1 kHz touch screen's period.
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "entry/DesktopPorts.h"
#include "entry/SessionDisplays.h"
#include "hid/HIDDescriptor.h"
#include "hid/TouchLayout.h"
#include "platform/linux/LinuxHidDevices.h"
#include "platform/linux/Testbed.h"
#include "platform/qt/QtScheduler.h"
#include "platform/sim/SimAppHost.h"
#include "platform/sim/SimStatusMenu.h"
#include "settings/Log.h"
#include "support/TestData.h"

namespace {

using namespace quorvia;
using Clock = std::chrono::steady_clock;

// Passes everything on and notes when a pointer request has been handed to the server.
class TimedOutput final : public EventOutput {
public:
    explicit TimedOutput(EventOutput& inner) : inner_(inner) {}

    void move(Point p) override { inner_.move(p), mark(); }
    void press(MouseButton b, Point p, int clicks) override { inner_.press(b, p, clicks), mark(); }
    void release(MouseButton b, Point p, int clicks) override { inner_.release(b, p, clicks), mark(); }
    void drag(Point p, int clicks) override { inner_.drag(p, clicks), mark(); }
    void scroll(const ScrollStep& step) override { inner_.scroll(step), mark(); }
    void magnify(double value, GesturePhase phase, Point at) override { inner_.magnify(value, phase, at); }
    void rotate(double value, GesturePhase phase, Point at) override { inner_.rotate(value, phase, at); }
    void shortcut(const Shortcut& s, bool down) override { inner_.shortcut(s, down); }
    void key(std::uint32_t sym, bool down) override { inner_.key(sym, down); }
    void text(std::string_view utf8) override { inner_.text(utf8); }

    long calls = 0;
    Clock::time_point last;

private:
    void mark() {
        last = Clock::now();
        ++calls;
    }
    EventOutput& inner_;
};

// Turns the event loop until the output was called more than `calls` times or `patience` passed.
bool awaitOutput(const TimedOutput& output, long calls, std::chrono::milliseconds patience) {
    const Clock::time_point giveUp = Clock::now() + patience;
    while (output.calls <= calls && Clock::now() < giveUp) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    return output.calls > calls;
}

}  // namespace

int main(int argc, char** argv) {
    const long frames = argc > 1 ? std::atol(argv[1]) : 10000;
    const char* preload = std::getenv("LD_PRELOAD");
    if (preload == nullptr || std::strstr(preload, "umockdev") == nullptr || std::getenv("DISPLAY") == nullptr) {
        std::fprintf(stderr, "run under umockdev-wrapper with DISPLAY set\n");
        return 2;
    }
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication app(argc, argv);
    logToFile = false;
    setLogObserver([](std::string_view) {});

    quorvia::testing::Testbed testbed;
    quorvia::testing::FakeTouchScreen screen;
    screen.descriptor = quorvia::testing::fixtureBytes("elo_04e7_0022.rdesc.hex");
    const TouchLayout layout = *TouchLayout::from(HIDDescriptor(screen.descriptor));
    const quorvia::testing::FakeDevice device = testbed.add(screen);

    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("quorvia-latency-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    QtScheduler scheduler;
    const DesktopSession session{DesktopSession::Kind::x11, {}};
    QtDisplays displays = sessionDisplays(session);
    const DesktopShortcuts& shortcuts = DesktopShortcuts::forDesktop("");
    const std::unique_ptr<DesktopPorts> desktop = DesktopPorts::open(session, shortcuts, displays, "");  // XTest
    if (!desktop) {
        std::fprintf(stderr, "cannot post to %s\n", std::getenv("DISPLAY"));
        return 2;
    }
    TimedOutput output(desktop->output());
    LinuxHidDevices hid;
    SimStatusMenu menu;
    SimAppHost host;
    AppDelegate delegate(AppDelegate::Ports{.hid = hid,
                                            .displays = displays,
                                            .scheduler = scheduler,
                                            .output = output,
                                            .shortcuts = shortcuts,
                                            .menu = menu,
                                            .host = host,
                                            .pointer = desktop->pointer(),
                                            .cursor = desktop->cursor(),
                                            .configFile = folder / "config.json",
                                            .logFile = folder / "log"});
    delegate.launch();
    QCoreApplication::processEvents();

    // A finger drags back and forth over the middle fifth of the screen, one step a report.
    const HIDField& x = layout.slots[0].x;
    const HIDField& y = layout.slots[0].y;
    const std::int64_t step = std::max<std::int64_t>(1, (x.logicalMax - x.logicalMin) / 1000);
    const auto report = [&](long k) {
        const long phase = k % 400;
        const std::int64_t offset = (phase < 200 ? phase : 400 - phase) * step;
        return quorvia::testing::reportFor(layout, {{1, (x.logicalMin + x.logicalMax) * 2 / 5 + offset,
                                            (y.logicalMin + y.logicalMax) / 2}});
    };
    const long warmUp = 200;  // the drag starts, the caches fill
    std::vector<double> micros;
    micros.reserve(static_cast<std::size_t>(frames));
    long lost = 0;
    for (long k = 0; k < warmUp + frames; ++k) {
        const std::vector<std::uint8_t> bytes = report(k);
        const long calls = output.calls;
        const Clock::time_point sent = Clock::now();
        testbed.send(device, bytes);
        // Before the drag starts a report may well cause nothing.
        if (!awaitOutput(output, calls, std::chrono::milliseconds(k < warmUp ? 20 : 1000))) {
            if (k >= warmUp) ++lost;
            continue;
        }
        if (k >= warmUp) micros.push_back(std::chrono::duration<double, std::micro>(output.last - sent).count());
    }
    testbed.send(device, quorvia::testing::reportFor(layout, {}));
    awaitOutput(output, output.calls, std::chrono::milliseconds(100));
    delegate.terminate();
    std::filesystem::remove_all(folder);

    if (micros.empty()) {
        std::fprintf(stderr, "no report reached the output\n");
        return 1;
    }
    std::sort(micros.begin(), micros.end());
    const auto at = [&](double q) { return micros[static_cast<std::size_t>(q * static_cast<double>(micros.size() - 1))]; };
    const double p99 = at(0.99);
    std::printf("hidraw report to X flush over %zu frames (%ld without output): p50 %.0f us, p99 %.0f us, max %.0f us "
                "(goal p99 < 1000 us: %s)\n",
                micros.size(), lost, at(0.5), p99, micros.back(), p99 < 1000 ? "met" : "MISSED");
    return p99 < 1000 ? 0 : 1;
}
