// Cost of the pointer filter per contact frame: one PointFilter::filter call (two One Euro axes).
#include <benchmark/benchmark.h>

#include <cmath>

#include "mapping/DisplayMapper.h"
#include "mapping/PointFilter.h"
#include "settings/Log.h"

namespace {

using quorvia::Point;

// A jittery circular stroke at 240 frames per second, precomputed so only the filter is timed.
constexpr int strokeLength = 1024;
struct Stroke {
    Point points[strokeLength];
    Stroke() {
        for (int i = 0; i < strokeLength; ++i) {
            double a = i * 0.01;
            points[i] = {960 + 400 * std::cos(a) + (i % 3), 540 + 300 * std::sin(a) - (i % 2)};
        }
    }
};
const Stroke stroke;

void BM_PointFilterPerSample(benchmark::State& state) {
    quorvia::PointFilter filter;
    double t = 0;
    int i = 0;
    for (auto _ : state) {
        Point p = filter.filter(stroke.points[i], t);
        benchmark::DoNotOptimize(p);
        t += 1.0 / 240;
        i = (i + 1) & (strokeLength - 1);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PointFilterPerSample);

void BM_OneEuroPerSample(benchmark::State& state) {
    quorvia::OneEuro filter(5, 0.03);
    double t = 0;
    int i = 0;
    for (auto _ : state) {
        double x = filter.filter(stroke.points[i].x, t);
        benchmark::DoNotOptimize(x);
        t += 1.0 / 240;
        i = (i + 1) & (strokeLength - 1);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OneEuroPerSample);

// The mapper's per-contact work that precedes the filter.
void BM_MapContact(benchmark::State& state) {
    quorvia::logToFile = false;  // the mapper logs that it found no display
    quorvia::Config config;
    config.swapXY = true;
    config.rawMinX = 50;
    config.rawMaxX = 4000;
    quorvia::DisplayMapper mapper(config);
    mapper.useFakeBounds({0, 0, 1920, 1080});
    quorvia::Contact c{0, 0, 0};
    for (auto _ : state) {
        c.x = (c.x + 7) & 4095;
        c.y = (c.y + 13) & 4095;
        auto p = mapper.point(c);
        benchmark::DoNotOptimize(p);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MapContact);

}  // namespace
