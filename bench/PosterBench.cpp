// Cost of the event poster per event in dry run, printing to /dev/null: the replay tool's path.
// Each iteration describes one event, except the click benchmark (three), whose items count events.
#include <benchmark/benchmark.h>

#include <fstream>

#include "events/DesktopShortcuts.h"
#include "events/EventPoster.h"
#include "events/OwnEvent.h"
#include "events/PrintingOutput.h"
#include "platform/sim/VirtualScheduler.h"

namespace {

using quorvia::EventPoster;
using quorvia::Point;

struct DryRun {
    quorvia::VirtualScheduler scheduler;
    std::ofstream sink{"/dev/null"};
    quorvia::PrintingOutput printer{sink};
    quorvia::OwnEvents records;
    EventPoster poster{scheduler, printer, records, quorvia::DesktopShortcuts::forDesktop("")};
};

void BM_PosterMovePerEvent(benchmark::State& state) {
    DryRun f;
    double x = 0;
    for (auto _ : state) {
        f.poster.move({x, 384.5});
        x = x < 1919 ? x + 1.25 : 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PosterMovePerEvent);

void BM_PosterDragPerEvent(benchmark::State& state) {
    DryRun f;
    f.poster.leftDown({100, 100});
    double x = 100;
    for (auto _ : state) {
        f.poster.drag({x, 100.75});
        x = x < 1900 ? x + 0.5 : 100;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PosterDragPerEvent);

void BM_PosterScrollPerEvent(benchmark::State& state) {
    DryRun f;
    int dy = -40;
    for (auto _ : state) {
        f.poster.scroll(0, dy, EventPoster::ScrollPhase::changed, EventPoster::MomentumPhase::none, {960, 540});
        dy = dy < 40 ? dy + 1 : -40;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PosterScrollPerEvent);

void BM_PosterMagnifyPerEvent(benchmark::State& state) {
    DryRun f;
    double value = 0.001;
    for (auto _ : state) {
        f.poster.magnify(value, EventPoster::GesturePhase::changed, {960, 540});
        value = -value;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PosterMagnifyPerEvent);

// A click is three events (move, press, release) with the click-counting arithmetic.
void BM_PosterClickThreeEvents(benchmark::State& state) {
    DryRun f;
    double x = 0;
    for (auto _ : state) {
        f.poster.click({x, 200});
        f.scheduler.advance(1);  // every click a new sequence
        x = x < 1900 ? x + 30 : 0;
    }
    state.SetItemsProcessed(state.iterations() * 3);
}
BENCHMARK(BM_PosterClickThreeEvents);

}  // namespace
