// Frames that name tens of thousands of contacts, as a corrupt touch screen or a hand-written
// replay script can: keeping the first of each identifier, and the engine's frame (its touches for
// the circles and its palm tracking), must cost time in proportion to the contacts. Time per
// contact grows at most threefold from a thousand to fifty thousand contacts, as the tables
// outgrow the caches; a quadratic step would make it grow fiftyfold (about 2.5 s a frame at
// fifty thousand).
//
// Identifiers are multiples of 64, which a bit-filter shortcut on the low bits mistakes for
// repeats. The steady benchmarks also report heap allocations per frame once the lists have their
// size, which must be 0.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>

#include "gestures/EngineRig.h"
#include "hid/Contact.h"
#include "support/HeapAllocations.h"

namespace {

using quorvia::Contact;
using quorvia::Frame;
using quorvia::testing::heapAllocations;

// Standard error goes nowhere while alive: every such frame logs its palm.
class QuietLog {
public:
    QuietLog() : saved_(::dup(STDERR_FILENO)) {
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) {
            ::dup2(null, STDERR_FILENO);
            ::close(null);
        }
    }
    ~QuietLog() {
        if (saved_ < 0) return;
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    QuietLog(const QuietLog&) = delete;
    QuietLog& operator=(const QuietLog&) = delete;

private:
    int saved_;
};

Frame manyContacts(std::int64_t count) {
    Frame frame;
    for (std::int64_t i = 0; i < count; ++i) frame.push_back({64 * i, (17 * i) % 4096, (31 * i) % 4096});
    return frame;
}

void BM_KeepFirstOfEachIDPerContact(benchmark::State& state) {
    const Frame frame = manyContacts(state.range(0));
    Frame work = frame;
    quorvia::ContactIDTable ids;
    quorvia::keepFirstOfEachID(work, ids);  // the table takes its size
    const long before = heapAllocations.load();
    for (auto _ : state) {
        std::copy(frame.begin(), frame.end(), work.begin());
        benchmark::DoNotOptimize(quorvia::keepFirstOfEachID(work, ids));
    }
    state.counters["allocs/frame"] =
        static_cast<double>(heapAllocations.load() - before) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_KeepFirstOfEachIDPerContact)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);

// The hand stays down: after its first frame the engine ignores it as a palm, but still hands
// every frame's touches to the circles, each identifier once.
void BM_EngineHeldFrameOfManyContactsPerContact(benchmark::State& state) {
    const QuietLog quiet;
    quorvia::testing::EngineRig rig(quorvia::testing::Workload::oneFingerDrag);
    const Frame frame = manyContacts(state.range(0));
    rig.step(frame);
    rig.step(frame);
    const long before = heapAllocations.load();
    for (auto _ : state) rig.step(frame);
    state.counters["allocs/frame"] =
        static_cast<double>(heapAllocations.load() - before) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EngineHeldFrameOfManyContactsPerContact)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->Unit(benchmark::kMicrosecond);

// Every frame is a new touch of the whole hand (a lift between), so the palm tracking meets each
// contact for the first time: its costliest frame. Its one log line allocates.
void BM_EngineNewFrameOfManyContactsPerContact(benchmark::State& state) {
    const QuietLog quiet;
    quorvia::testing::EngineRig rig(quorvia::testing::Workload::oneFingerDrag);
    const Frame frame = manyContacts(state.range(0));
    for (auto _ : state) {
        rig.step(frame);
        rig.step({});
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EngineNewFrameOfManyContactsPerContact)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
