// Cost of the uinput output per event: one operation (a pointer move, a scroll step) is one write()
// of a few input_events (goal: under 2 µs). This machine has no /dev/uinput, so the events go into
// a pipe, with the SIGPIPE guard that pipes get, and into /dev/null, a character device like
// uinput, written without the guard. The kernel's own handling of a uinput event is not counted.
//
// The pipe holds 1 MiB and is emptied, untimed, before it fills. Each benchmark also reports heap
// allocations per event, which must be 0, and fails if an event was dropped.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <linux/input.h>
#include <unistd.h>

#include <array>
#include <functional>
#include <string_view>

#include "events/DesktopShortcuts.h"
#include "platform/linux/UinputEventOutput.h"
#include "settings/Log.h"
#include "support/HeapAllocations.h"

namespace {

using quorvia::UinputEventOutput;

constexpr quorvia::Rect desktop{0, 0, 3840, 2160};

// The events written by one operation, at most: a scroll step's two wheels and the report.
constexpr std::size_t bytesPerOperation = 5 * sizeof(input_event);

// Runs `operation` per iteration into the output, emptying `drain` (a pipe's read end, or -1)
// before the pipe can fill.
void perEvent(benchmark::State& state, int fd, int drain, const std::function<void(UinputEventOutput&)>& operation) {
    quorvia::logToFile = false;
    int dropped = 0;
    quorvia::setLogObserver([&dropped](std::string_view) { ++dropped; });
    long room = 1L << 40;  // operations before the pipe must be emptied
    if (drain >= 0) {
        ::fcntl(drain, F_SETPIPE_SZ, 1 << 20);  // the unprivileged limit; smaller is fine too
        room = ::fcntl(drain, F_GETPIPE_SZ) / static_cast<long>(bytesPerOperation);
    }
    {
        UinputEventOutput output(fd, desktop);
        const long before = quorvia::testing::heapAllocations.load();
        long left = room;
        for (auto _ : state) {
            operation(output);
            if (--left == 0) {
                state.PauseTiming();
                static std::array<char, 1 << 16> sink;
                while (::read(drain, sink.data(), sink.size()) > 0) {
                }
                left = room;
                state.ResumeTiming();
            }
        }
        state.counters["allocs/event"] = static_cast<double>(quorvia::testing::heapAllocations.load() - before) /
                                         static_cast<double>(state.iterations());
    }
    quorvia::setLogObserver({});
    if (drain >= 0) ::close(drain);
    if (dropped != 0) state.SkipWithError("events were dropped");
    state.SetItemsProcessed(state.iterations());
}

void intoPipe(benchmark::State& state, const std::function<void(UinputEventOutput&)>& operation) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        state.SkipWithError("no pipe");
        return;
    }
    perEvent(state, ends[1], ends[0], operation);
}

// A move across the desktop: three events (X, Y, report).
void move(UinputEventOutput& output) {
    static double x = 0;
    output.move({x, 1080.5});
    x = x < 3800 ? x + 1.25 : 0;
}

// A vertical scroll step of a few pixels, with a classic wheel step every so many.
void scroll(UinputEventOutput& output) {
    static int dy = 1;
    output.scroll({0, dy, quorvia::ScrollPhase::changed, quorvia::MomentumPhase::none, {960, 540}, {}});
    dy = dy < 12 ? dy + 1 : 1;
}

void BM_UinputMoveIntoPipePerEvent(benchmark::State& state) { intoPipe(state, move); }
BENCHMARK(BM_UinputMoveIntoPipePerEvent);

void BM_UinputScrollStepIntoPipePerEvent(benchmark::State& state) { intoPipe(state, scroll); }
BENCHMARK(BM_UinputScrollStepIntoPipePerEvent);

void BM_UinputMoveIntoCharacterDevicePerEvent(benchmark::State& state) {
    const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        state.SkipWithError("no /dev/null");
        return;
    }
    perEvent(state, fd, -1, move);
}
BENCHMARK(BM_UinputMoveIntoCharacterDevicePerEvent);

}  // namespace
