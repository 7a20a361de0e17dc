// Speed of `--decode` on a reports file: the file's two passes (looking it over, then decoding)
// through the line reader, the one-pass report-line reading, the decoder and the buffered output.
// Goal: at least 3 million lines a second, memory flat in the file's size. items_per_second is
// lines per second; the file is the capture of a two-finger screen, 200000 lines.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "entry/DecodeTool.h"
#include "support/TestData.h"

namespace {

constexpr int lines = 200000;

// Three reports of two fingers, then a lift, repeated.
std::string reportsFile() {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("quorvia-bench-reports-" + std::to_string(::getpid()) + ".txt"))
                                 .string();
    std::ofstream out(path);
    for (int i = 0; i < lines / 4; ++i) {
        for (int k = 0; k < 3; ++k) out << "01 03 00 78 00 03 0c 03 01 a2 08 08 07 02\n";
        out << "01 00 00 00 00 00 00 00 00 00 00 00 00 00\n";
    }
    return path;
}

void BM_DecodeToolLines(benchmark::State& state) {
    const std::string path = reportsFile();
    const std::string descriptor = std::string(QUORVIA_TEST_DATA) + "/elo_04e7_0022.rdesc.hex";
    std::ofstream sink("/dev/null");
    for (auto _ : state) {
        if (quorvia::decodeMain(descriptor, path, sink) != 0) state.SkipWithError("decode failed");
    }
    state.SetItemsProcessed(state.iterations() * lines);
    std::filesystem::remove(path);
}
BENCHMARK(BM_DecodeToolLines)->Unit(benchmark::kMillisecond);

}  // namespace
