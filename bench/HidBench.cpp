// Cost of reading a touch screen: parsing its report descriptor (once per connection) and
// decoding its reports (every report, on the main thread). The decode benchmarks also count heap
// allocations per report, which must be zero once the decoder is built.
#include <benchmark/benchmark.h>

#include "HidBenchData.h"
#include "support/HeapAllocations.h"
#include "hid/HIDDescriptor.h"
#include "hid/TouchDecoder.h"
#include "hid/TouchLayout.h"

namespace {

using namespace quorvia;

void parse(benchmark::State& state, const std::vector<std::uint8_t>& bytes) {
    std::size_t fields = 0;
    const long before = quorvia::testing::heapAllocations.load();
    for (auto _ : state) {
        HIDDescriptor descriptor(bytes);
        fields = descriptor.fields.size();
        benchmark::DoNotOptimize(descriptor.fields.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
    state.counters["fields"] = static_cast<double>(fields);
    state.counters["allocs/parse"] =
        static_cast<double>(quorvia::testing::heapAllocations.load() - before) / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_ParseTouch10Bench(benchmark::State& state) {
    parse(state, bench::fixtureBytes(bench::touch10));
}
BENCHMARK(BM_ParseTouch10Bench);

// Every real descriptor, one benchmark each.
[[maybe_unused]] const bool fixturesRegistered = [] {
    for (const std::string& name : bench::fixtureNames()) {
        const std::string label = "BM_ParseFixture/" + name.substr(0, name.find(".rdesc"));
        benchmark::RegisterBenchmark(label.c_str(),
                                     [name](benchmark::State& state) { parse(state, bench::fixtureBytes(name)); });
    }
    return true;
}();

void BM_TouchLayoutTouch10Bench(benchmark::State& state) {
    const HIDDescriptor descriptor(bench::fixtureBytes(bench::touch10));
    for (auto _ : state) {
        std::optional<TouchLayout> layout = TouchLayout::from(descriptor);
        benchmark::DoNotOptimize(layout);
    }
}
BENCHMARK(BM_TouchLayoutTouch10Bench);

// Decodes the reports in turn; each pass over them must give `frames` frames.
void decode(benchmark::State& state, const TouchLayout& layout, const std::vector<std::vector<std::uint8_t>>& reports) {
    TouchDecoder decoder(layout);
    std::size_t contacts = 0;
    const long before = quorvia::testing::heapAllocations.load();
    for (auto _ : state) {
        for (const std::vector<std::uint8_t>& report : reports) {
            if (std::optional<FrameView> frame = decoder.decode(report)) contacts += frame->size();
        }
    }
    const long allocated = quorvia::testing::heapAllocations.load() - before;
    benchmark::DoNotOptimize(contacts);
    state.counters["allocs/report"] =
        static_cast<double>(allocated) / static_cast<double>(state.iterations() * reports.size());
    state.counters["contacts/frame"] = static_cast<double>(contacts) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * reports.size()));
    if (allocated != 0) state.SkipWithError("decoding allocated");
}

void BM_DecodeTenFingerReport(benchmark::State& state) {
    const TouchLayout layout = TouchLayout::from(HIDDescriptor(bench::fixtureBytes(bench::touch10))).value();
    decode(state, layout, {bench::touchingReport(layout, 10)});
}
BENCHMARK(BM_DecodeTenFingerReport);

// Seven fingers on a five-slot screen: a report announcing 7, then one with count 0.
void BM_DecodeHybridFrame(benchmark::State& state) {
    const TouchLayout layout = TouchLayout::from(HIDDescriptor(bench::fixtureBytes(bench::hybridFixture))).value();
    decode(state, layout, {bench::touchingReport(layout, 7), bench::touchingReport(layout, 0, 5)});
}
BENCHMARK(BM_DecodeHybridFrame);

}  // namespace
