// Cost of the gesture engine per contact frame in the steady state of three gesture families,
// posting into an event-output port that builds nothing. Time per frame includes the virtual
// scheduler's bookkeeping (the engine's 20 ms tick falls due every few frames).
//
// Each benchmark also reports heap allocations per frame, which must be 0.
#include <benchmark/benchmark.h>

#include "gestures/EngineRig.h"
#include "support/HeapAllocations.h"

namespace {

using quorvia::testing::EngineRig;
using quorvia::testing::Workload;

void perFrame(benchmark::State& state, Workload workload) {
    const long atStart = quorvia::testing::heapAllocations.load();
    EngineRig rig(workload);
    if (quorvia::testing::heapAllocations.load() == atStart) state.SkipWithError("the allocation counter sees nothing");
    // Two sweeps: the gesture is under way and every list has its working size.
    for (int i = 0; i < 2 * EngineRig::period; ++i) rig.step();
    const long before = quorvia::testing::heapAllocations.load();
    for (auto _ : state) rig.step();
    state.counters["allocs/frame"] =
        static_cast<double>(quorvia::testing::heapAllocations.load() - before) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
}

void BM_EngineOneFingerDragPerFrame(benchmark::State& state) { perFrame(state, Workload::oneFingerDrag); }
BENCHMARK(BM_EngineOneFingerDragPerFrame);

void BM_EngineTwoFingerScrollPerFrame(benchmark::State& state) { perFrame(state, Workload::twoFingerScroll); }
BENCHMARK(BM_EngineTwoFingerScrollPerFrame);

void BM_EngineFourFingersPerFrame(benchmark::State& state) { perFrame(state, Workload::fourFingers); }
BENCHMARK(BM_EngineFourFingersPerFrame);

}  // namespace
