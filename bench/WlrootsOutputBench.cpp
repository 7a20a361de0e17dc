// Our own CPU per event posted through the wlroots virtual pointer into a private sway: a pointer
// move, flushed with no round trip, as the engine sends one per touch frame. sway is another
// process, so the figure is this process's CPU time; waiting on the compositor is not counted.
// Moves come in bursts with a pause between, as touch frames do: a flood would only measure the
// output dropping what the compositor cannot take, which the run reports as an error.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string_view>
#include <thread>

#include "platform/wayland/SwayDesktop.h"
#include "platform/wayland/WlrootsEventOutput.h"
#include "settings/Log.h"

namespace {

void BM_WlrootsOutputMovePerEvent(benchmark::State& state) {
    if (!quorvia::testing::SwayDesktop::installed()) {
        state.SkipWithError("needs sway");
        return;
    }
    quorvia::logToFile = false;
    bool dropped = false;
    quorvia::setLogObserver(
        [&dropped](std::string_view line) { dropped = dropped || line.find("dropped") != line.npos; });
    quorvia::testing::SwayDesktop desktop;
    std::unique_ptr<quorvia::WlrootsEventOutput> output;
    if (!desktop.socket().empty()) output = quorvia::WlrootsEventOutput::connect({0, 0, 1920, 1080}, desktop.socket());
    if (!output) {
        state.SkipWithError("sway headless did not start");
        return;
    }
    double x = 0;
    int inBurst = 0;
    for (auto _ : state) {
        output->move({x, 240.5});
        x = x < 1919 ? x + 1.25 : 0;
        if (++inBurst == 16) {
            inBurst = 0;
            state.PauseTiming();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            state.ResumeTiming();
        }
    }
    quorvia::setLogObserver({});
    if (dropped) state.SkipWithError("the compositor did not keep up: events were dropped");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WlrootsOutputMovePerEvent)->MeasureProcessCPUTime();

}  // namespace
