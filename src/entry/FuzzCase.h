// The bytes of one fuzz case and of its test reports, built from a stream of 64-bit draws.
// The order of the draws is part of the tool's contract: a seed, seed list and iteration count
// must give the same cases in every build, so every draw below is taken in a fixed order.
// `Draw` is any callable giving std::uint64_t (SplitMix64 in the tool, a script in tests).
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace quorvia {

using Bytes = std::vector<std::uint8_t>;

namespace fuzzcase {

inline constexpr std::uint64_t maxRandomLength = 400;      // kind 0: up to 399 random bytes
inline constexpr std::size_t unseededBaseLength = 200;     // mutation base without seed files
inline constexpr std::uint64_t maxDuplicateRun = 40;       // duplicated runs are 0...39 bytes
inline constexpr std::uint64_t maxRandomItems = 120;       // kind 3: up to 119 short items
inline constexpr std::uint64_t maxReportLength = 80;       // test reports are 0...79 bytes

template <class Draw>
void appendRandom(Draw& draw, std::uint64_t count, Bytes& bytes) {
    for (std::uint64_t i = 0; i < count; ++i) bytes.push_back(static_cast<std::uint8_t>(draw()));
}

// One mutation in place; an empty array stays empty and takes no draw.
template <class Draw>
void mutate(Draw& draw, Bytes& bytes) {
    if (bytes.empty()) return;
    const std::size_t length = bytes.size();
    const std::size_t p = static_cast<std::size_t>(draw() % length);
    switch (draw() & 3) {
    case 0:  // overwrite
        bytes[p] = static_cast<std::uint8_t>(draw());
        break;
    case 1:  // truncate
        bytes.resize(p);
        break;
    case 2: {  // duplicate bytes[p ..< min(p + d, L)] in place
        const std::size_t d = static_cast<std::size_t>(draw() % maxDuplicateRun);
        const std::size_t count = std::min(p + d, length) - p;
        bytes.resize(length + count);
        // Shift the tail right; the run itself stays at p, so it now stands twice.
        std::copy_backward(bytes.begin() + static_cast<std::ptrdiff_t>(p),
                           bytes.begin() + static_cast<std::ptrdiff_t>(length), bytes.end());
        break;
    }
    case 3:  // flip a bit
        bytes[p] ^= static_cast<std::uint8_t>(1u << (draw() & 7));
        break;
    }
}

// Short items of type main, global or local only, each complete with its data.
template <class Draw>
void appendRandomItems(Draw& draw, Bytes& bytes) {
    static constexpr std::uint64_t dataSizes[4] = {0, 1, 2, 4};
    const std::uint64_t items = draw() % maxRandomItems;
    for (std::uint64_t i = 0; i < items; ++i) {
        const std::uint64_t sizeCode = draw() & 3;
        const std::uint64_t tag = draw();
        const std::uint64_t type = draw() % 3;
        bytes.push_back(static_cast<std::uint8_t>(tag << 4 | type << 2 | sizeCode));
        appendRandom(draw, dataSizes[sizeCode], bytes);
    }
}

}  // namespace fuzzcase

// Replaces `bytes` with the next case's descriptor: random bytes, a mutated seed (or mutated
// random bytes without seeds), or random short items.
template <class Draw>
void makeFuzzDescriptor(Draw& draw, std::span<const Bytes> seeds, Bytes& bytes) {
    bytes.clear();
    switch (draw() & 3) {
    case 0:
        fuzzcase::appendRandom(draw, draw() % fuzzcase::maxRandomLength, bytes);
        break;
    case 1:
    case 2: {
        if (!seeds.empty()) {
            const Bytes& base = seeds[static_cast<std::size_t>(draw() % seeds.size())];
            bytes.assign(base.begin(), base.end());
        } else {
            fuzzcase::appendRandom(draw, fuzzcase::unseededBaseLength, bytes);
        }
        const std::uint64_t mutations = (draw() & 7) + 1;
        for (std::uint64_t i = 0; i < mutations; ++i) fuzzcase::mutate(draw, bytes);
        break;
    }
    case 3:
        fuzzcase::appendRandomItems(draw, bytes);
        break;
    }
}

// Replaces `report` with a random test report; about two in three of those that can carry a
// report ID get the layout's, so most reach the decoder's slot reading.
template <class Draw>
void makeFuzzReport(Draw& draw, bool usesReportIDs, std::uint8_t reportID, Bytes& report) {
    report.clear();
    fuzzcase::appendRandom(draw, draw() % fuzzcase::maxReportLength, report);
    if (usesReportIDs && !report.empty() && draw() % 3 != 0) report[0] = reportID;
}

}  // namespace quorvia
