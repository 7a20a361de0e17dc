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

#include "DriverLatency.h"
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

using namespace quorvia;
using quorvia::bench::Clock;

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
    bench::TimedOutput output(desktop->output());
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

    const long warmUp = bench::warmUpReports;
    std::vector<double> micros;
    micros.reserve(static_cast<std::size_t>(frames));
    long lost = 0;
    for (long k = 0; k < warmUp + frames; ++k) {
        const std::vector<std::uint8_t> bytes = bench::dragReport(layout, k);
        const long calls = output.calls;
        const Clock::time_point sent = Clock::now();
        testbed.send(device, bytes);
        // Before the drag starts a report may well cause nothing.
        if (!bench::awaitOutput(output, calls, std::chrono::milliseconds(k < warmUp ? 20 : 1000))) {
            if (k >= warmUp) ++lost;
            continue;
        }
        if (k >= warmUp) micros.push_back(std::chrono::duration<double, std::micro>(output.last - sent).count());
    }
    testbed.send(device, quorvia::testing::reportFor(layout, {}));
    bench::awaitOutput(output, output.calls, std::chrono::milliseconds(100));
    delegate.terminate();
    std::filesystem::remove_all(folder);

    if (micros.empty()) {
        std::fprintf(stderr, "no report reached the output\n");
        return 1;
    }
    std::sort(micros.begin(), micros.end());
    const auto at = [&](double q) { return bench::quantile(micros, q); };
    const double p99 = at(0.99);
    std::printf("hidraw report to X flush over %zu frames (%ld without output): p50 %.0f us, p99 %.0f us, max %.0f us "
                "(goal p99 < 1000 us: %s)\n",
                micros.size(), lost, at(0.5), p99, micros.back(), p99 < 1000 ? "met" : "MISSED");
    return p99 < 1000 ? 0 : 1;
}
