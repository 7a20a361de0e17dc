// Speed of the fuzz tool's core: generated cases through the parser, layout finder and decoder.
// Goal: the default run (100000 cases, seed 1, no seed files) in under 0.5 s in a Release build.
// items_per_second is cases per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "entry/FuzzTool.h"
#include "hid/TextNotation.h"
#include "support/TestData.h"

namespace {

using namespace quorvia;

constexpr std::int64_t defaultCases = 100000;

std::vector<Bytes> allFixtures() {
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(QUORVIA_TEST_DATA)) {
        if (entry.path().extension() == ".hex") paths.push_back(entry.path());
    }
    std::sort(paths.begin(), paths.end());
    std::vector<Bytes> seeds;
    for (const auto& p : paths) seeds.push_back(hexBytes(testing::readFile(p.string())));
    return seeds;
}

void run(benchmark::State& state, const std::vector<Bytes>& seeds) {
    FuzzCounts counts;
    for (auto _ : state) {
        const FuzzOutcome outcome = fuzzCases(defaultCases, 1, seeds, nullptr);
        if (outcome.failure) state.SkipWithError("a contact out of range");
        counts = outcome.counts;
        benchmark::DoNotOptimize(counts);
    }
    state.SetItemsProcessed(state.iterations() * defaultCases);
    state.counters["layouts"] = static_cast<double>(counts.layouts);
    state.counters["frames"] = static_cast<double>(counts.frames);
}

// `quorvia --fuzz`: random bytes, mutated random bytes and random items.
void BM_FuzzDefaultRun(benchmark::State& state) { run(state, {}); }
BENCHMARK(BM_FuzzDefaultRun)->Unit(benchmark::kMillisecond);

// `quorvia --fuzz 100000 1 tests/data/*.hex`: half the cases mutate real descriptors, so many
// more of them reach the layout finder and the decoder.
void BM_FuzzAllFixturesAsSeeds(benchmark::State& state) { run(state, allFixtures()); }
BENCHMARK(BM_FuzzAllFixturesAsSeeds)->Unit(benchmark::kMillisecond);

}  // namespace
