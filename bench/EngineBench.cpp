// Cost of the gesture engine per contact frame in the steady state of three gesture families,
// posting into an event-output port that builds nothing. Time per frame includes the virtual
// scheduler's bookkeeping (the engine's 20 ms tick falls due every few frames).
//
// Each benchmark also reports heap allocations per frame, which must be 0. They are counted at
// malloc, because another benchmark of this program already replaces operator new and a program
// can replace it only once; every operator new ends in malloc either way.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstddef>

#include "gestures/EngineRig.h"

namespace {
std::atomic<long> mallocCalls{0};
}  // namespace

// The C library's own entry points, which a program that replaces malloc forwards to.
extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_calloc(std::size_t count, std::size_t size);
extern "C" void* __libc_realloc(void* p, std::size_t size);
extern "C" void __libc_free(void* p);

extern "C" void* malloc(std::size_t size) noexcept {
    mallocCalls.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
extern "C" void* calloc(std::size_t count, std::size_t size) noexcept {
    mallocCalls.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
extern "C" void* realloc(void* p, std::size_t size) noexcept {
    mallocCalls.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, size);
}
extern "C" void free(void* p) noexcept { __libc_free(p); }

namespace {

using quorvia::testing::EngineRig;
using quorvia::testing::Workload;

void perFrame(benchmark::State& state, Workload workload) {
    const long atStart = mallocCalls.load();
    EngineRig rig(workload);
    if (mallocCalls.load() == atStart) state.SkipWithError("the allocation counter sees nothing");
    // Two sweeps: the gesture is under way and every list has its working size.
    for (int i = 0; i < 2 * EngineRig::period; ++i) rig.step();
    const long before = mallocCalls.load();
    for (auto _ : state) rig.step();
    state.counters["allocs/frame"] =
        static_cast<double>(mallocCalls.load() - before) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
}

void BM_EngineOneFingerDragPerFrame(benchmark::State& state) { perFrame(state, Workload::oneFingerDrag); }
BENCHMARK(BM_EngineOneFingerDragPerFrame);

void BM_EngineTwoFingerScrollPerFrame(benchmark::State& state) { perFrame(state, Workload::twoFingerScroll); }
BENCHMARK(BM_EngineTwoFingerScrollPerFrame);

void BM_EngineFourFingersPerFrame(benchmark::State& state) { perFrame(state, Workload::fourFingers); }
BENCHMARK(BM_EngineFourFingersPerFrame);

}  // namespace
