// Our own CPU per event posted through GNOME's remote desktop into a headless mutter on a private
// session bus: a pointer move, sent as a notification that asks for no reply, as the engine sends
// one per touch frame. Mutter is another process, so the figure is this process's CPU time;
// mutter's work is not counted.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <memory>

#include "platform/linux/MutterDesktop.h"
#include "platform/linux/MutterEventOutput.h"
#include "platform/qt/EventLoop.h"
#include "settings/Log.h"

namespace {

void BM_MutterOutputMovePerEvent(benchmark::State& state) {
    if (::access("/usr/bin/mutter", X_OK) != 0 || ::access("/usr/bin/pipewire", X_OK) != 0) {
        state.SkipWithError("needs mutter and pipewire");
        return;
    }
    quorvia::logToFile = false;
    quorvia::EventLoop::ensureApplication();  // the bus's socket notifier needs Qt's loop
    quorvia::testing::MutterDesktop desktop;
    std::unique_ptr<quorvia::MutterEventOutput> output;
    if (desktop.start()) {
        output = quorvia::MutterEventOutput::create(desktop.address(), {{"Meta-0", {0, 0, 1920, 1080}}});
    }
    if (!output) {
        state.SkipWithError("mutter's remote desktop did not start");
        return;
    }
    double x = 0;
    for (auto _ : state) {
        output->move({x, 240.5});
        x = x < 1900 ? x + 1.25 : 0;
        // What mutter sends back (nothing, mostly) is read, as the driver's loop would.
        if ((state.iterations() & 63) == 0) output->dispatch();
    }
    state.SetItemsProcessed(state.iterations());
    output.reset();  // before the session's bus goes
}
BENCHMARK(BM_MutterOutputMovePerEvent)->MeasureProcessCPUTime();

}  // namespace
