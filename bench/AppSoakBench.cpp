// Resident memory of the driver application over a long touch: a touch screen on the in-memory
// HID devices dragging one finger back and forth, lifting every 500 frames, through the whole
// pipeline (device manager, decoder, mapper, engine, poster) into an output that keeps nothing.
// The counters give resident memory after 1,000 frames and after 100,000, and heap allocations
// per frame in between; the goal is no growth (within 1 MB).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "app/AppDelegate.h"
#include "gestures/EngineRig.h"
#include "input/InputTestSupport.h"
#include "platform/sim/SimAppHost.h"
#include "platform/sim/SimDisplays.h"
#include "platform/sim/SimHidDevices.h"
#include "platform/sim/SimStatusMenu.h"
#include "platform/sim/VirtualScheduler.h"
#include "support/HeapAllocations.h"

namespace {

using namespace quorvia;

long residentKilobytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * ::sysconf(_SC_PAGESIZE) / 1024;
}

void BM_AppSoakResidentMemory(benchmark::State& state) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("quorvia-soak-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    logToFile = false;
    setLogObserver([](std::string_view) {});  // the log's lines are built, not printed

    SimHidDevices hid;
    SimDisplays displays{{Display{1, "Panel", false, {}, {0, 0, 1920, 1080}}}};
    VirtualScheduler clock(0);
    testing::SilentOutput output;
    SimStatusMenu menu;
    SimAppHost host;
    AppDelegate app(AppDelegate::Ports{.hid = hid,
                                       .displays = displays,
                                       .scheduler = clock,
                                       .output = output,
                                       .shortcuts = DesktopShortcuts::forDesktop(""),
                                       .menu = menu,
                                       .host = host,
                                       .configFile = folder / "config.json",
                                       .logFile = folder / "log"});
    app.launch();
    const HidDevice device =
        hid.plug(SimHidDevices::touchScreen("Soak Panel", 0x04e7, 0x0020, testing::touchScreenDescriptor()));

    // The reports of one sweep, made before the measuring starts.
    std::vector<std::vector<std::uint8_t>> reports;
    for (long k = 0; k < 500; ++k) {
        const long x = 2048 + std::lround(1500 * std::sin(static_cast<double>(k) * 0.0126));
        reports.push_back(k == 499 ? testing::touchReport({}) : testing::touchReport({{0, x, 2048}}));
    }
    long frame = 0;
    const auto step = [&] {
        clock.advance(1.0 / 120);
        hid.send(device, reports[static_cast<std::size_t>(frame % 500)]);
        ++frame;
    };
    for (auto _ : state) {
        while (frame < 1000) step();
        const long early = residentKilobytes();
        const long before = testing::heapAllocations.load();
        while (frame < 100000) step();
        state.counters["rss_kb_at_1000"] = static_cast<double>(early);
        state.counters["rss_kb_at_100000"] = static_cast<double>(residentKilobytes());
        state.counters["allocs/frame"] =
            static_cast<double>(testing::heapAllocations.load() - before) / static_cast<double>(frame - 1000);
    }
    setLogObserver({});
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_AppSoakResidentMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
