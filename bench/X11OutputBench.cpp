// Our own CPU per event posted through XTest into a private Xvfb: a pointer move, sent with no
// round trip, as the engine sends one per touch frame. The X server is another process, so the
// figure is this process's CPU time (goal: under 20 µs per event); waiting on the server is not
// counted.
#include <benchmark/benchmark.h>

#include <memory>

#include "events/DesktopShortcuts.h"
#include "platform/qt/EventLoop.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11EventOutput.h"
#include "platform/x11/XvfbServer.h"
#include "settings/Log.h"

namespace {

void BM_X11OutputMovePerEvent(benchmark::State& state) {
    if (!quorvia::testing::XvfbServer::installed()) {
        state.SkipWithError("needs Xvfb");
        return;
    }
    quorvia::logToFile = false;
    quorvia::EventLoop::ensureApplication();  // the connection's socket notifier needs Qt's loop
    quorvia::testing::XvfbServer server;
    std::unique_ptr<quorvia::X11Connection> connection;
    if (!server.name().empty()) connection = quorvia::X11Connection::open(server.name());
    std::unique_ptr<quorvia::X11EventOutput> output;
    if (connection) output = quorvia::X11EventOutput::create(*connection);
    if (!output) {
        state.SkipWithError("Xvfb with XTest did not start");
        return;
    }
    double x = 0;
    for (auto _ : state) {
        output->move({x, 240.5});
        x = x < 639 ? x + 1.25 : 0;
    }
    connection->sync();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_X11OutputMovePerEvent)->MeasureProcessCPUTime();

}  // namespace
