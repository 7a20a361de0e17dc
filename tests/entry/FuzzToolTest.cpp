/*
 * Checks the fuzzer from its random numbers up to the executable. The case makers take their
 * randomness from a callable, so scripted draws pin down which draw decides what, and in which
 * order. Above them come the argument reader, the seed file loader, the loop that counts cases,
 * and the verdict text. Reproducibility is the common thread: the same count, seed and seed files
 * must lead to the same result, so adding, dropping or reordering a draw changes what a given seed
 * produces.
 */
#include <gtest/gtest.h>

#include <deque>
#include <sstream>

#include "entry/EntryTestSupport.h"
#include "entry/FuzzCase.h"
#include "entry/FuzzTool.h"
#include "entry/SplitMix64.h"

namespace quorvia {
namespace {

using testing::dataPath;
using testing::runQuorvia;
using testing::TempDir;

// Hands out a fixed list of draws and counts what is asked for past its end.
struct ScriptedDraw {
    std::deque<std::uint64_t> values;
    int overdrawn = 0;
    // Running out gives 0 instead of stopping, so the code under test finishes and the test then
    // sees the excess in overdrawn.
    std::uint64_t operator()() {
        if (values.empty()) {
            ++overdrawn;
            return 0;
        }
        const std::uint64_t v = values.front();
        values.pop_front();
        return v;
    }
};

// Builds one descriptor from scripted draws and checks that exactly the expected number is
// consumed. A draw too many shows in overdrawn, a draw too few in the values left behind; leftOver
// is for tests that supply surplus draws on purpose.
Bytes descriptorFrom(std::initializer_list<std::uint64_t> draws, const std::vector<Bytes>& seeds,
                     std::size_t leftOver = 0) {
    ScriptedDraw draw{draws};
    Bytes bytes{0xEE};  // replaced, never appended to
    makeFuzzDescriptor(draw, seeds, bytes);
    EXPECT_EQ(draw.overdrawn, 0);
    EXPECT_EQ(draw.values.size(), leftOver);
    return bytes;
}

// The seeds differ in length and share no value, so an expected array shows which seed was picked
// and which bytes moved.
const std::vector<Bytes> twoSeeds{{1, 2, 3}, {10, 20, 30, 40, 50}};

TEST(SplitMix64Test, MatchesThePublishedSequence) {
    SplitMix64 draw(1234567);
    for (std::uint64_t expected : {6457827717110365317ULL, 3203168211198807973ULL, 9817491932198370423ULL,
                                   4593380528125082431ULL, 16408922859458223821ULL}) {
        EXPECT_EQ(draw(), expected);
    }
    // Seed 0 must work like any other and not yield a stream of zeros.
    EXPECT_EQ(SplitMix64(0)(), 0xE220A8397B1DCDAFULL);
}

TEST(FuzzCaseTest, RandomBytesTakeALengthThenOneDrawPerByte) {
    // kind 4 & 3 = 0; length 403 mod 400 = 3; bytes are the low 8 bits of each draw.
    EXPECT_EQ(descriptorFrom({4, 403, 0x1AB, 0x2CD, 0x3EF, 99}, {}, 1), (Bytes{0xAB, 0xCD, 0xEF}));
}

// The draws run: kind, seed index, number of mutations, then position, operation and operand for
// each mutation. Truncation has no operand and keeps the bytes before the position, so position 2
// turns 1 2 3 into 1 2. Duplication inserts a copy of the run right after it; with position 3 and
// length 39 the run is cut to 40 50.
TEST(FuzzCaseTest, MutationsDrawPositionThenOperationThenTheirOwnValue) {
    struct Row {
        const char* name;
        std::initializer_list<std::uint64_t> draws;
        Bytes expected;
    } rows[] = {
        // kind 1, seed 3 mod 2 = 1, one mutation (8 & 7 = 0), p 6 mod 5 = 1, op 0, byte 0x1FF
        {"overwrite", {1, 3, 8, 6, 4, 0x1FF}, {10, 0xFF, 30, 40, 50}},
        // kind 2, seed 0, one mutation, p 2, op 1 (truncate)
        {"truncate", {2, 0, 0, 2, 1}, {1, 2}},
        // seed 1, p 1, op 2, d 43 mod 40 = 3: the run 20 30 40 stands twice
        {"duplicate", {1, 1, 0, 1, 2, 43}, {10, 20, 30, 40, 20, 30, 40, 50}},
        // the run stops at the end of the array
        {"duplicateAtEnd", {1, 1, 0, 3, 2, 39}, {10, 20, 30, 40, 50, 40, 50}},
        {"duplicateNothing", {1, 1, 0, 3, 2, 0}, {10, 20, 30, 40, 50}},
        // p 4, op 3, bit 9 & 7 = 1: 50 ^ 2
        {"flip", {1, 1, 0, 4, 3, 9}, {10, 20, 30, 40, 48}},
        // two mutations (1 & 7 = 1 -> 2): flip bit 0 of [0], then overwrite [2]
        {"inOrder", {2, 0, 1, 0, 3, 0, 2, 0, 0x07}, {0, 2, 7}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(descriptorFrom(row.draws, twoSeeds), row.expected);
    }
}

TEST(FuzzCaseTest, MutationsOfAnEmptiedArrayDrawNothing) {
    // Eight mutations (7 & 7 = 7 -> 8): the first truncates at 0, the other seven draw nothing,
    // so the last two draws are left for the next step.
    EXPECT_EQ(descriptorFrom({1, 0, 7, 0, 1, 123, 456}, twoSeeds, 2), Bytes{});
}

// An empty seed list drops the seed index draw, so the 200 byte draws follow directly after the
// kind.
TEST(FuzzCaseTest, WithoutSeedsMutationsStartFrom200RandomBytes) {
    ScriptedDraw draw;
    draw.values.push_back(1);  // kind 1, no seed draw
    // The low byte of 0x100 + i is i, so each byte equals its own index. After truncation at 199
    // the last one left is therefore 198.
    for (std::uint64_t i = 0; i < 200; ++i) draw.values.push_back(0x100 + i);
    for (std::uint64_t v : {0, 199, 1}) draw.values.push_back(v);  // one mutation: truncate at 199
    Bytes bytes;
    makeFuzzDescriptor(draw, {}, bytes);
    EXPECT_EQ(draw.overdrawn, 0);
    EXPECT_TRUE(draw.values.empty());
    ASSERT_EQ(bytes.size(), 199u);
    EXPECT_EQ(bytes.front(), 0x00);
    EXPECT_EQ(bytes.back(), 198);
}

// An item draws size code, tag, type and then its data bytes. The prefix holds the low four bits
// of the tag, then the type, then the size code: tag 0x5A, type 2 and size code 3 give 0xA0 + 0x08
// + 0x03 = 0xAB. The second draw is the item count modulo 120, so 242 means two items.
TEST(FuzzCaseTest, RandomItemsAreCompleteShortItemsOfTheFirstThreeTypes) {
    // kind 3; 121 mod 120 = 1 item... twice: size code 3 (4 bytes), tag 0x5A, type 5 mod 3 = 2,
    // then size code 0, tag 0x0C, type 3 mod 3 = 0 (main).
    EXPECT_EQ(descriptorFrom({3, 2, 3, 0x5A, 5, 1, 2, 3, 4, 4, 0x0C, 3}, {}),
              (Bytes{0xAB, 1, 2, 3, 4, 0xC0}));
    // size code 1 (1 byte) and 2 (2 bytes), global type
    EXPECT_EQ(descriptorFrom({3, 242, 1, 0x17, 1, 0x99, 6, 0x28, 4, 0x34, 0x12}, {}),
              (Bytes{0x75, 0x99, 0x86, 0x34, 0x12}));
}

// The first draw modulo 80 is the length, so 83 gives three bytes and 80 gives none. The ID draw
// comes after the bytes: 1 replaces the first byte with the ID, while 3, a multiple of three,
// leaves it. No ID draw is made for an empty report or a layout without IDs, which keeps later
// draws in step.
TEST(FuzzCaseTest, ReportsGetTheLayoutsIDTwoTimesInThree) {
    struct Row {
        const char* name;
        bool usesIDs;
        std::initializer_list<std::uint64_t> draws;
        Bytes expected;
    } rows[] = {
        {"idSet", true, {83, 0xAA, 0xBB, 0xCC, 1}, {0x07, 0xBB, 0xCC}},
        {"idLeft", true, {3, 0xAA, 0xBB, 0xCC, 3}, {0xAA, 0xBB, 0xCC}},
        {"noIDs", false, {3, 0xAA, 0xBB, 0xCC}, {0xAA, 0xBB, 0xCC}},
        {"emptyTakesNoIDDraw", true, {80}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedDraw draw{row.draws};
        Bytes report{0xEE};
        makeFuzzReport(draw, row.usesIDs, 0x07, report);
        EXPECT_EQ(report, row.expected);
        EXPECT_EQ(draw.overdrawn, 0);
        EXPECT_TRUE(draw.values.empty());
    }
}

// The first argument is tried as the count and the second as the seed; one that does not parse or
// fit leaves the default of 100000 or 1. The count may carry a sign, the seed may not, so "+4" in
// second place leaves seed 1. Arguments ending in .hex are collected as files wherever they stand,
// even in the place of a number.
TEST(FuzzOptionsTest, ReadsIterationsSeedAndSeedFiles) {
    struct Row {
        const char* name;
        std::vector<std::string> args;
        FuzzOptions expected;
    } rows[] = {
        {"none", {}, {100000, 1, {}}},
        {"countAndSeed", {"500", "7", "a.hex", "b.txt", "c.hex"}, {500, 7, {"a.hex", "c.hex"}}},
        {"fileFirst", {"a.hex"}, {100000, 1, {"a.hex"}}},
        {"signs", {"+20", "3"}, {20, 3, {}}},
        {"negative", {"-5"}, {-5, 1, {}}},
        {"notNumbers", {"12x", "-3", "--describe"}, {100000, 1, {}}},
        {"loneSign", {"-", "+4"}, {100000, 1, {}}},
        {"seedMax", {"1", "18446744073709551615"}, {1, 18446744073709551615ULL, {}}},
        {"seedTooBig", {"1", "18446744073709551616"}, {1, 1, {}}},
        {"countTooBig", {"9223372036854775808"}, {100000, 1, {}}},
        {"countMin", {"-9223372036854775808"}, {INT64_MIN, 1, {}}},
        {"secondIsFileAndSeed", {"x", "7.hex"}, {100000, 1, {"7.hex"}}},
        {"otherFlagsAreJustArguments", {"10", "2", "--decode", "q.hex"}, {10, 2, {"q.hex"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(readFuzzOptions(row.args), row.expected);
    }
}

TEST(FuzzToolTest, SameInputsGiveTheSameCasesAndOtherSeedsOthers) {
    const std::vector<Bytes> seeds{testing::fixtureBytes("elo_04e7_0022.rdesc.hex"),
                                   testing::fixtureBytes("samsung_touch.rdesc.hex")};
    const FuzzOutcome a = fuzzCases(3000, 7, seeds, nullptr);
    const FuzzOutcome b = fuzzCases(3000, 7, seeds, nullptr);
    const FuzzOutcome c = fuzzCases(3000, 8, seeds, nullptr);
    EXPECT_FALSE(a.failure.has_value());
    EXPECT_EQ(a.counts, b.counts);
    // Only totals are compared, so seeds 7 and 8 have to differ in how many layouts or frames they
    // reach.
    EXPECT_NE(a.counts, c.counts);
    EXPECT_EQ(a.counts.descriptors, 3000);
    // Mutated real descriptors keep finding layouts and decoding frames.
    EXPECT_GT(a.counts.layouts, 0);
    EXPECT_GT(a.counts.frames, 0);
}

TEST(FuzzToolTest, ProgressEvery5000CasesAndNoneWithoutCases) {
    std::ostringstream progress;
    // Cases count from 0, so 10001 is the smallest count that reaches case 10000 and its progress
    // line.
    fuzzCases(10001, 1, {}, &progress);
    EXPECT_EQ(progress.str(), "case 0\ncase 5000\ncase 10000\n");

    // A count of zero or less is a successful run without cases: status 0, a verdict with zero
    // totals and no progress line.
    for (std::int64_t n : {0, -1, -100000}) {
        std::ostringstream out, none;
        EXPECT_EQ(fuzzMain(n, 1, {}, out, none), 0);
        EXPECT_EQ(out.str(), "fuzz ok: 0 descriptors, 0 touch layouts, 0 frames, no crash\n") << n;
        EXPECT_EQ(none.str(), "");
    }
}

TEST(FuzzToolTest, VerdictLines) {
    FuzzOutcome ok;
    ok.counts = {500, 12, 240};
    EXPECT_EQ(fuzzVerdict(ok), "fuzz ok: 500 descriptors, 12 touch layouts, 240 frames, no crash");
    FuzzOutcome failed;
    // Negative numbers and values beyond the screen must be printed as they are, since a failure
    // reports exactly such contacts.
    failed.failure = FuzzFailure{42, Contact{3, 5000, 12}};
    EXPECT_EQ(fuzzVerdict(failed), "FAIL case 42: contact out of range Contact(id: 3, x: 5000, y: 12)");
    EXPECT_EQ(fuzzContactText(Contact{-1, 0, -7}), "Contact(id: -1, x: 0, y: -7)");
}

TEST(FuzzToolTest, SeedFilesLoadInOrderOrNameTheUnreadableOne) {
    TempDir dir;
    const std::vector<std::string> good{dir.write("a.hex", "01 02"), dir.write("b.hex", "0a,0b,0c")};
    std::ostringstream out;
    auto seeds = loadSeedFiles(good, out);
    ASSERT_TRUE(seeds.has_value());
    EXPECT_EQ(*seeds, (std::vector<Bytes>{{1, 2}, {10, 11, 12}}));

    // The unreadable file stands between two good ones. The stream is the one used for the
    // successful load, so finding a single line in it also shows that loading good files prints
    // nothing.
    const std::vector<std::string> bad{good[0], dir.path() + "/gone.hex", good[1]};
    EXPECT_FALSE(loadSeedFiles(bad, out).has_value());
    EXPECT_EQ(out.str(), "cannot read " + dir.path() + "/gone.hex (missing)\n");
}

// The built executable.

TEST(FuzzExecutableTest, VerdictOnStandardOutputProgressOnStandardError) {
    const std::string seedFile = dataPath("elo_04e7_0022.rdesc.hex");
    // notes.txt does not end in .hex, so it is ignored without being opened, and both runs must
    // print the same verdict. Case 5000 is the last of 5001 cases, which brings the second
    // progress line.
    testing::RunResult a = runQuorvia({"--fuzz", "5001", "9", seedFile, "notes.txt"});
    testing::RunResult b = runQuorvia({"--fuzz", "5001", "9", seedFile});
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(a.err, "case 0\ncase 5000\n");
    EXPECT_EQ(a.out, b.out);

    const std::vector<Bytes> seeds{testing::fixtureBytes("elo_04e7_0022.rdesc.hex")};
    // The same count, seed and seed bytes run inside the test must reach the totals the executable
    // printed.
    EXPECT_EQ(a.out, fuzzVerdict(fuzzCases(5001, 9, seeds, nullptr)) + "\n");
}

TEST(FuzzExecutableTest, ZeroOrNegativeCountRunsNoCase) {
    for (const char* n : {"0", "-3"}) {
        testing::RunResult r = runQuorvia({"--fuzz", n});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "fuzz ok: 0 descriptors, 0 touch layouts, 0 frames, no crash\n");
        EXPECT_EQ(r.err, "");
    }
}

TEST(FuzzExecutableTest, UnreadableSeedFileEndsWithStatus1BeforeAnyCase) {
    TempDir dir;
    const std::string gone = dir.path() + "/gone.hex";
    // The readable seed file comes first, so the failure has to stop the run after a successful
    // load. Empty standard error shows that not even case 0 was announced.
    testing::RunResult r = runQuorvia({"--fuzz", "10", "1", dataPath("elo_04e7_0022.rdesc.hex"), gone});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "cannot read " + gone + " (missing)\n");
    EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace quorvia
