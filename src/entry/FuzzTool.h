// `--fuzz [N [SEED]] [FILE.hex ...]`: a reproducible stream of generated and mutated descriptors
// through the parser, the layout finder and the decoder, checking every decoded contact's range.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "entry/FuzzCase.h"
#include "hid/Contact.h"

namespace quorvia {

struct FuzzOptions {
    std::int64_t iterations = 100000;  // any signed number; below 1 runs no case
    std::uint64_t seed = 1;
    std::vector<std::string> seedFiles;  // the ".hex" entries, in order
    bool operator==(const FuzzOptions&) const = default;
};

// Reads the arguments after "--fuzz": [0] iterations (optional sign, digits), [1] seed (digits),
// and every entry, from [0] on, that ends with ".hex" as a seed file. Unreadable numbers keep
// their defaults.
FuzzOptions readFuzzOptions(std::span<const std::string> afterFlag);

struct FuzzCounts {
    std::int64_t descriptors = 0;  // cases run
    std::int64_t layouts = 0;
    std::int64_t frames = 0;
    bool operator==(const FuzzCounts&) const = default;
};

struct FuzzFailure {
    std::int64_t caseNumber = 0;
    Contact contact;
};

struct FuzzOutcome {
    FuzzCounts counts;
    std::optional<FuzzFailure> failure;  // the first contact out of 0...4095; the run stops there
};

// Runs cases 0 ... iterations - 1 (none when iterations < 1). Writes "case N" for every 5000th
// case to `progress` when given. Never ends the process, so benchmarks and tests can call it.
FuzzOutcome fuzzCases(std::int64_t iterations, std::uint64_t seed, std::span<const Bytes> seeds,
                      std::ostream* progress);

// "Contact(id: 3, x: 5000, y: 12)".
std::string fuzzContactText(const Contact& contact);

// The one result line: "fuzz ok: ..." or "FAIL case N: contact out of range ...".
std::string fuzzVerdict(const FuzzOutcome& outcome);

// One byte array per seed file, in order. When a file cannot be read, writes "cannot read <path>"
// to `out` and gives nothing; the tool then ends with status 1.
std::optional<std::vector<Bytes>> loadSeedFiles(std::span<const std::string> paths, std::ostream& out);

// Runs the cases with progress on `progress` and writes the verdict to `out`; gives the exit
// status: 0 when every case passed, 1 on a contact out of range.
int fuzzMain(std::int64_t iterations, std::uint64_t seed, std::span<const Bytes> seeds, std::ostream& out,
             std::ostream& progress);

// fuzzMain with progress on standard error and the verdict on standard output, then ends the
// process with its status.
[[noreturn]] void runFuzz(std::int64_t iterations, std::uint64_t seed, const std::vector<Bytes>& seeds);

}  // namespace quorvia
