// Keeping the first contact of each identifier, through the identifier table, compared with a
// plain reading of the same frames: one table for all of them, as a touch screen keeps it.
#include "hid/ContactIDTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "hid/Contact.h"

namespace quorvia {
namespace {

// The reference to compare with: insert().second is true only the first time an identifier is
// seen. It shares nothing with the table under test.
Frame plainlyFirstOfEachID(const Frame& frame) {
    Frame kept;
    std::set<std::int64_t> seen;
    for (const Contact& c : frame) {
        if (seen.insert(c.id).second) kept.push_back(c);
    }
    return kept;
}

// The position in the list goes into the other two numbers, so repeats of an identifier differ and
// the comparison shows which one was kept: {0, 1, 0} gives {0, 0, 3}, {1, 1, 2}, {0, 2, 1}, and
// the last must go.
Frame withIDs(const std::vector<std::int64_t>& ids) {
    Frame frame;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        frame.push_back({ids[i], static_cast<std::int64_t>(i), static_cast<std::int64_t>(ids.size() - i)});
    }
    return frame;
}

TEST(ContactIDTable, KeepsTheFirstOfEachIdentifierInOrderAsAPlainReadingDoes) {
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t highest = std::numeric_limits<std::int64_t>::max();
    // The fixed seed gives the same identifiers on every run.
    std::mt19937_64 random(20);
    std::vector<std::int64_t> manyRepeats;
    for (int i = 0; i < 20000; ++i) manyRepeats.push_back(static_cast<std::int64_t>(random() % 5000));
    std::vector<std::int64_t> stride64;
    for (std::int64_t i = 0; i < 5000; ++i) stride64.push_back(64 * i);
    // The one repeat comes last, after 5000 different identifiers.
    stride64.push_back(64 * 4999);
    std::vector<std::int64_t> stride2to32;
    for (std::int64_t i = 0; i < 3000; ++i) stride2to32.push_back(i << 32);
    stride2to32.push_back(0);

    struct Row {
        const char* name;
        std::vector<std::int64_t> ids;
    };
    // In this order: stale entries of a large frame must not count in the small ones after it.
    const std::vector<Row> rows = {
        {"no contact", {}},
        {"one", {7}},
        {"a repeat", {0, 1, 0}},
        {"one identifier throughout", {3, 3, 3, 3, 3}},
        {"ten fingers", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"extremes and zero", {lowest, highest, 0, -1, lowest, highest, -1}},
        {"20000 with repeats", manyRepeats},
        {"multiples of 64", stride64},
        {"multiples of 2^32", stride2to32},
        {"after large frames, a repeat", {64, 128, 64}},
        {"after large frames, the same identifiers anew", {0, 64, 128}},
    };
    ContactIDTable table;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Frame frame = withIDs(row.ids);
        // Taken before the call below, which rearranges the frame in place.
        const Frame expected = plainlyFirstOfEachID(frame);
        // The return value is how many contacts were kept, at the front; resize cuts off the rest.
        frame.resize(keepFirstOfEachID(frame, table));
        EXPECT_EQ(frame, expected);
    }
}

TEST(ContactIDTable, FindsTheNumberOfEachIdentifierAndGrowsPastTheSizeItWasGiven) {
    ContactIDTable table;
    table.reset(2);
    constexpr std::uint32_t count = 1000;  // far more than reset named
    // Identifiers are multiples of 7 and differ from their numbers, so mixing up the two would
    // show.
    for (std::uint32_t i = 0; i < count; ++i) EXPECT_TRUE(table.insert(7 * static_cast<std::int64_t>(i), i));
    for (std::uint32_t i = 0; i < count; ++i) {
        EXPECT_EQ(table.find(7 * static_cast<std::int64_t>(i)), i) << i;
        EXPECT_FALSE(table.insert(7 * static_cast<std::int64_t>(i), count)) << "the first number stays";
    }
    // Not a multiple of 7, so it was never inserted.
    EXPECT_EQ(table.find(3), std::nullopt);
    table.reset(1);
    // Identifier 0 was stored above with number 0, so finding it now would mean an entry outlived
    // the reset.
    EXPECT_EQ(table.find(0), std::nullopt) << "emptied";
    EXPECT_EQ(ContactIDTable{}.find(0), std::nullopt) << "never filled";
}

}  // namespace
}  // namespace quorvia
