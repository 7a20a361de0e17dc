/*
 * Drives generated descriptors and reports through the HID code and stops at the first contact
 * whose x or y leaves the range. One generator, seeded once, supplies both descriptors and
 * reports, and a case draws reports only if it yields a layout, so each case depends on those
 * before it and case N is reproduced by running from 0. readFuzzOptions and loadSeedFiles prepare
 * the input, fuzzCases runs the loop, fuzzMain turns its outcome into a verdict and status, and
 * runFuzz exits with that status.
 */
#include "entry/FuzzTool.h"

#include <charconv>
#include <cstdlib>
#include <iostream>
#include <limits>

#include "entry/HexFile.h"
#include "entry/SplitMix64.h"
#include "hid/HIDDescriptor.h"
#include "hid/TextNotation.h"
#include "hid/TouchDecoder.h"
#include "hid/TouchLayout.h"

namespace quorvia {

namespace {

constexpr std::int64_t progressEvery = 5000;  // cases between "case N" lines
constexpr int reportsPerLayout = 20;
constexpr std::int64_t contactMax = 4095;

bool isDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Optional sign, then decimal digits; nothing when out of range.
std::optional<std::int64_t> readSigned(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Also refuses a lone sign and a second one: "-" leaves an empty text and "+-5" leaves "-5".
    if (!isDigits(text)) return std::nullopt;
    std::uint64_t magnitude = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    // The magnitude is read unsigned because the lowest value has one more than the highest:
    // "-9223372036854775808" is accepted, the same digits without the sign are not.
    constexpr std::uint64_t maxPositive = std::numeric_limits<std::int64_t>::max();
    if (!negative) {
        if (magnitude > maxPositive) return std::nullopt;
        return static_cast<std::int64_t>(magnitude);
    }
    if (magnitude > maxPositive + 1) return std::nullopt;
    // The lowest value is returned by name, since its magnitude does not fit the signed type and
    // could not be negated there.
    return magnitude == maxPositive + 1 ? std::numeric_limits<std::int64_t>::min()
                                        : -static_cast<std::int64_t>(magnitude);
}

// Decimal digits only; nothing when past 64 bits.
std::optional<std::uint64_t> readUnsigned(std::string_view text) {
    if (!isDigits(text)) return std::nullopt;
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Both ends belong to the range: 0 and 4095 pass, -1 and 4096 fail.
bool inRange(std::int64_t v) { return v >= 0 && v <= contactMax; }

}  // namespace

FuzzOptions readFuzzOptions(std::span<const std::string> afterFlag) {
    FuzzOptions options;
    if (!afterFlag.empty()) {
        if (auto n = readSigned(afterFlag[0])) options.iterations = *n;
    }
    if (afterFlag.size() >= 2) {
        if (auto s = readUnsigned(afterFlag[1])) options.seed = *s;
    }
    // Scans from the first entry because numbers may be left out. With "500 a.hex" the iterations
    // become 500, "a.hex" fails as a seed number so the seed stays 1, and the file is still
    // collected here.
    for (const std::string& a : afterFlag) {
        if (a.ends_with(".hex")) options.seedFiles.push_back(a);
    }
    return options;
}

FuzzOutcome fuzzCases(std::int64_t iterations, std::uint64_t seed, std::span<const Bytes> seeds,
                      std::ostream* progress) {
    SplitMix64 draw(seed);
    FuzzOutcome outcome;
    Bytes descriptorBytes;
    Bytes report;
    // Both buffers are cleared and refilled for each use, so their capacity carries over between
    // cases.
    descriptorBytes.reserve(1024);
    report.reserve(fuzzcase::maxReportLength);
    for (std::int64_t c = 0; c < iterations; ++c) {
        makeFuzzDescriptor(draw, seeds, descriptorBytes);
        ++outcome.counts.descriptors;
        // Written before the case is parsed, so on an unbuffered stream the last line narrows down
        // a crash: after "case 5000" it lies in 5000...9999.
        if (progress != nullptr && c % progressEvery == 0) *progress << "case " << c << '\n';

        std::optional<TouchLayout> layout = TouchLayout::from(HIDDescriptor(descriptorBytes));
        // Having no touch layout is an ordinary result, not a failure, and such a case draws no
        // reports.
        if (!layout) continue;
        ++outcome.counts.layouts;
        // Only its survival matters here: the summary reads every slot's fields.
        const std::string summary = layout->summary();
        (void)summary;

        // Copied out now because the layout is moved into the decoder below.
        const bool usesReportIDs = layout->usesReportIDs;
        const std::uint8_t reportID = layout->reportID;
        TouchDecoder decoder(std::move(*layout));
        for (int r = 0; r < reportsPerLayout; ++r) {
            makeFuzzReport(draw, usesReportIDs, reportID, report);
            std::optional<FrameView> frame = decoder.decode(report);
            // A report that gives no frame is skipped without being counted.
            if (!frame) continue;
            ++outcome.counts.frames;
            for (const Contact& contact : *frame) {
                if (!inRange(contact.x) || !inRange(contact.y)) {
                    // The contact is stored by value, so it outlasts the decoder. The counts
                    // returned include the failing frame.
                    outcome.failure = FuzzFailure{c, contact};
                    return outcome;
                }
            }
        }
    }
    return outcome;
}

std::string fuzzContactText(const Contact& contact) {
    return "Contact(id: " + std::to_string(contact.id) + ", x: " + std::to_string(contact.x) +
           ", y: " + std::to_string(contact.y) + ")";
}

std::string fuzzVerdict(const FuzzOutcome& outcome) {
    if (outcome.failure) {
        return "FAIL case " + std::to_string(outcome.failure->caseNumber) + ": contact out of range " +
               fuzzContactText(outcome.failure->contact);
    }
    // Getting here is itself the evidence for "no crash", as a crash would have ended the process
    // earlier.
    const FuzzCounts& n = outcome.counts;
    return "fuzz ok: " + std::to_string(n.descriptors) + " descriptors, " + std::to_string(n.layouts) +
           " touch layouts, " + std::to_string(n.frames) + " frames, no crash";
}

std::optional<std::vector<Bytes>> loadSeedFiles(std::span<const std::string> paths, std::ostream& out) {
    std::vector<Bytes> seeds;
    seeds.reserve(paths.size());
    for (const std::string& path : paths) {
        auto bytes = loadHex(path, out);
        // One unreadable file discards the whole list, because the number of seeds decides which
        // one a draw picks: a draw of 5 takes index 2 of three seeds but index 1 of two.
        if (!bytes) return std::nullopt;
        seeds.push_back(std::move(*bytes));
    }
    return seeds;
}

int fuzzMain(std::int64_t iterations, std::uint64_t seed, std::span<const Bytes> seeds, std::ostream& out,
             std::ostream& progress) {
    const FuzzOutcome outcome = fuzzCases(iterations, seed, seeds, &progress);
    out << fuzzVerdict(outcome) << '\n';
    return outcome.failure ? 1 : 0;
}

void runFuzz(std::int64_t iterations, std::uint64_t seed, const std::vector<Bytes>& seeds) {
    const int status = fuzzMain(iterations, seed, seeds, std::cout, std::cerr);
    std::cout.flush();
    std::exit(status);
}

}  // namespace quorvia
