// Latency of the driver's whole path into a Wayland compositor: from a touch report written to a
// hidraw node to the pointer event it causes, through the device manager, the decoder, the mapper,
// the engine and the poster on the Qt event loop, as the driver runs them. The node is a umockdev
// testbed's; the output is GNOME's remote desktop into a headless mutter ("gnome") or the wlroots
// virtual pointer into a headless sway ("sway"), each started here on its own.
//
//   umockdev-wrapper quorvia_wayland_latency gnome|sway [FRAMES]      (bench/run-all runs both)
//
// A compositor tells no other client when it received an event, so a native GTK window filling
// the screen notes, for each motion and button, the monotonic time it got it and the event's time
// stamp. The window's time is later than the compositor's receipt: an upper bound. Mutter stamps
// an event with the monotonic clock as its notification arrives, in whole milliseconds, so the
// stamp's millisecond's end bounds the receipt too, and the lower bound of the two is the
// compositor's figure. Sway passes on the stamp our virtual pointer gave, which tells nothing of
// its receipt: there the window's time is the compositor's figure.
//
// Plays FRAMES reports (default 5,000) of a one-finger drag, one at a time, each awaited in the
// window, and prints on standard output the 50th and 99th percentiles of the time until our
// output has sent the request and returned (the driver's own part; on another core the compositor
// and the window may be done before it returns), to the window and to the compositor. The driver's
// log goes to standard error. Exits 1 when the compositor's 99th percentile is 2 ms or more, and
// when the desktop's programs are missing or do not start: a missing compositor is a failure here.
#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "DriverLatency.h"
#include "app/AppDelegate.h"
#include "events/DesktopShortcuts.h"
#include "hid/HIDDescriptor.h"
#include "hid/TouchLayout.h"
#include "platform/linux/LinuxHidDevices.h"
#include "platform/linux/MutterDesktop.h"
#include "platform/linux/MutterEventOutput.h"
#include "platform/linux/Testbed.h"
#include "platform/qt/QtScheduler.h"
#include "platform/sim/SimAppHost.h"
#include "platform/sim/SimDisplays.h"
#include "platform/sim/SimStatusMenu.h"
#include "platform/wayland/SwayDesktop.h"
#include "platform/wayland/WlrootsEventOutput.h"
#include "settings/Log.h"
#include "support/TestData.h"

namespace {

using namespace quorvia;
using quorvia::bench::Clock;
namespace fixtures = quorvia::testing;
using fixtures::Subprocess;

constexpr Rect screenPoints{0, 0, 1920, 1080};
constexpr double goalMicros = 2000;

// One desktop with the window in it and our output to it.
struct Session {
    std::string name;  // as printed
    std::unique_ptr<fixtures::MutterDesktop> mutter;
    std::unique_ptr<fixtures::SwayDesktop> sway;
    std::unique_ptr<Subprocess> window;
    std::unique_ptr<EventOutput> output;
    bool compositorStamps = false;  // whether an event's stamp is the compositor's own clock
};

// Starts the desktop `kind` names, the window and the output; the reason it could not otherwise.
std::optional<std::string> open(const std::string& kind, Session& session) {
    const std::vector<std::string> windowArguments{"--times"};
    if (kind == "gnome") {
        session.name = "GNOME (mutter)";
        session.compositorStamps = true;
        if (const std::string missing = fixtures::MutterDesktop::missing(); !missing.empty()) return "needs " + missing;
        session.mutter = std::make_unique<fixtures::MutterDesktop>();
        if (!session.mutter->start()) return "mutter did not start: " + session.mutter->log();
        session.window = session.mutter->startWindow(QUORVIA_WAYLAND_EVENT_WINDOW, windowArguments);
        if (!session.window->waitForOut("ready\n", 30)) return "the window did not come up: " + session.window->err();
        session.output = MutterEventOutput::create(session.mutter->address(), {{"Meta-0", screenPoints}});
        if (!session.output) return "mutter's remote desktop did not start";
    } else if (kind == "sway") {
        session.name = "sway";
        if (!fixtures::SwayDesktop::installed()) return std::string("needs ") + fixtures::SwayDesktop::program;
        session.sway = std::make_unique<fixtures::SwayDesktop>();
        if (session.sway->socket().empty()) return "sway did not start: " + session.sway->log();
        session.window = session.sway->startWindow(QUORVIA_WAYLAND_EVENT_WINDOW, windowArguments);
        if (!session.window->waitForOut("ready\n", 30)) return "the window did not come up: " + session.window->err();
        session.output = WlrootsEventOutput::connect(screenPoints, session.sway->socket());
        if (!session.output) return "sway offers no virtual pointer";
    } else {
        return "no such desktop: " + kind + " (gnome or sway)";
    }
    return std::nullopt;
}

// When the window got an event, on the monotonic clock, and the event's stamp.
struct Receipt {
    Clock::time_point seen;
    std::uint32_t stampMs = 0;
};

// Reads the window's lines from `read` on until one tells of a pointer event at `at` (to the
// pixel: the window rounds) seen after `sent`, turning the event loop meanwhile; other lines are
// passed over, as they belong to earlier reports.
std::optional<Receipt> awaitReceipt(Subprocess& window, std::size_t& read, Point at, Clock::time_point sent,
                                    double seconds) {
    std::optional<Receipt> found;
    window.readUntil(
        [&] {
            QCoreApplication::processEvents();
            const std::string& out = window.out();
            for (std::size_t end; !found && (end = out.find('\n', read)) != std::string::npos; read = end + 1) {
                std::istringstream line(out.substr(read, end - read));
                std::string kind;
                line >> kind;
                if (kind == "press" || kind == "release") {
                    int button;
                    line >> button;
                } else if (kind != "motion") {
                    continue;
                }
                double x;
                double y;
                char comma;
                std::string word;
                long long ns;
                std::uint32_t ms;
                if (!(line >> x >> comma >> y >> word >> ns >> ms) || word != "at") continue;
                const Clock::time_point seen{std::chrono::nanoseconds(ns)};
                if (std::abs(x - at.x) > 1 || std::abs(y - at.y) > 1 || seen < sent) continue;
                found = Receipt{seen, ms};
            }
            return found.has_value();
        },
        seconds);
    return found;
}

void print(const char* what, std::vector<double>& micros) {
    std::sort(micros.begin(), micros.end());
    std::printf("  %s: p50 %.0f us, p99 %.0f us, max %.0f us\n", what, bench::quantile(micros, 0.5),
                bench::quantile(micros, 0.99), micros.back());
}

}  // namespace

int main(int argc, char** argv) {
    const std::string kind = argc > 1 ? argv[1] : "";
    const long frames = argc > 2 ? std::atol(argv[2]) : 5000;
    const char* preload = std::getenv("LD_PRELOAD");
    if (preload == nullptr || std::strstr(preload, "umockdev") == nullptr || frames <= 0) {
        std::fprintf(stderr, "usage: umockdev-wrapper quorvia_wayland_latency gnome|sway [FRAMES]\n");
        return 2;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);  // the driver itself shows nothing here
    QCoreApplication app(argc, argv);
    logToFile = false;
    std::vector<std::string> logged;
    setLogObserver([&logged](std::string_view line) { logged.emplace_back(line); });

    // The desktop's programs start without umockdev's preload: their devices are not the testbed's.
    const std::string umockdev = preload;
    ::unsetenv("LD_PRELOAD");
    Session session;
    const std::optional<std::string> failure = open(kind, session);
    ::setenv("LD_PRELOAD", umockdev.c_str(), 1);  // the testbed checks it runs under the preload
    if (failure) {
        std::printf("hidraw report to the %s compositor: not measured: %s\n", kind.c_str(), failure->c_str());
        return 1;
    }

    fixtures::Testbed testbed;
    fixtures::FakeTouchScreen screen;
    screen.descriptor = fixtures::fixtureBytes("elo_04e7_0022.rdesc.hex");
    const TouchLayout layout = *TouchLayout::from(HIDDescriptor(screen.descriptor));
    const fixtures::FakeDevice device = testbed.add(screen);

    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("quorvia-wayland-latency-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    QtScheduler scheduler;
    SimDisplays displays{{Display{1, "Screen", false, {}, screenPoints}}};
    const DesktopShortcuts& shortcuts = DesktopShortcuts::forDesktop(kind == "gnome" ? "GNOME" : "sway");
    bench::TimedOutput output(*session.output);
    LinuxHidDevices hid;
    SimStatusMenu menu;
    SimAppHost host;
    // No pointer and no cursor: a Wayland client can neither read the pointer nor hide it.
    AppDelegate delegate(AppDelegate::Ports{.hid = hid,
                                            .displays = displays,
                                            .scheduler = scheduler,
                                            .output = output,
                                            .shortcuts = shortcuts,
                                            .menu = menu,
                                            .host = host,
                                            .configFile = folder / "config.json",
                                            .logFile = folder / "log"});
    delegate.launch();
    QCoreApplication::processEvents();

    std::vector<double> toOutput;  // the driver's own part: until the output has sent it and returned
    std::vector<double> toWindow;
    std::vector<double> toCompositor;
    toOutput.reserve(static_cast<std::size_t>(frames));
    toWindow.reserve(static_cast<std::size_t>(frames));
    toCompositor.reserve(static_cast<std::size_t>(frames));
    long silent = 0;        // reports that caused no output
    long unreceived = 0;    // output the window never saw
    long stampsBefore = 0;  // stamps earlier than the report: not the compositor's clock after all
    std::size_t read = 0;
    const long warmUp = bench::warmUpReports;
    for (long k = 0; k < warmUp + frames; ++k) {
        const bool counted = k >= warmUp;
        const std::vector<std::uint8_t> bytes = bench::dragReport(layout, k);
        const long calls = output.calls;
        const Clock::time_point sent = Clock::now();
        testbed.send(device, bytes);
        // Before the drag starts a report may well cause nothing, and the first events may come
        // before the window has the pointer.
        if (!bench::awaitOutput(output, calls, std::chrono::milliseconds(counted ? 1000 : 20))) {
            if (counted) ++silent;
            continue;
        }
        const Point at{std::round(output.lastPoint.x), std::round(output.lastPoint.y)};
        const std::optional<Receipt> receipt = awaitReceipt(*session.window, read, at, sent, counted ? 1 : 0.1);
        if (!receipt) {
            if (counted) ++unreceived;
            continue;
        }
        if (!counted) continue;
        toOutput.push_back(std::chrono::duration<double, std::micro>(output.last - sent).count());
        const double window = std::chrono::duration<double, std::micro>(receipt->seen - sent).count();
        toWindow.push_back(window);
        double compositor = window;
        if (session.compositorStamps) {
            // From the report to the end of the stamp's millisecond; stamps wrap at 32 bits.
            const double sentMs = std::chrono::duration<double, std::milli>(sent.time_since_epoch()).count();
            const double sentWholeMs = std::floor(sentMs);
            const auto sinceSent = static_cast<std::int32_t>(
                receipt->stampMs - static_cast<std::uint32_t>(static_cast<std::uint64_t>(sentWholeMs)));
            const double stampEnd = (sinceSent + 1 - (sentMs - sentWholeMs)) * 1000;
            if (stampEnd <= 0) ++stampsBefore;
            compositor = std::min(window, stampEnd);
        }
        toCompositor.push_back(compositor);
    }
    testbed.send(device, fixtures::reportFor(layout, {}));
    bench::awaitOutput(output, output.calls, std::chrono::milliseconds(100));
    delegate.terminate();
    std::filesystem::remove_all(folder);

    if (toWindow.empty()) {
        std::printf("hidraw report to %s: no report reached the window\n", session.name.c_str());
        for (const std::string& line : logged) std::printf("  log: %s\n", line.c_str());
        return 1;
    }
    if (stampsBefore > 0) {
        std::printf("hidraw report to %s: %ld stamps came before their report: not the monotonic clock\n",
                    session.name.c_str(), stampsBefore);
        return 1;
    }
    std::sort(toCompositor.begin(), toCompositor.end());
    const double p99 = bench::quantile(toCompositor, 0.99);
    std::printf("hidraw report to %s over %zu frames (%ld without output, %ld not received):\n", session.name.c_str(),
                toWindow.size(), silent, unreceived);
    print("until our output returned", toOutput);
    print("to the window", toWindow);
    print(session.compositorStamps ? "to the compositor (window, or the stamp's millisecond's end)"
                                   : "to the compositor (the window's; no stamp of its own)",
          toCompositor);
    std::printf("  goal p99 < %.0f us: %s\n", goalMicros, p99 < goalMicros ? "met" : "MISSED");
    return p99 < goalMicros ? 0 : 1;
}
