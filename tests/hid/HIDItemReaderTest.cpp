/*
 * Reads HID descriptor bytes item by item and checks what comes out, then checks the stack that
 * saves and restores global state. Descriptors are written as hex text, turned into bytes by
 * hexBytes and read by calling next until it returns false. prefixesRead boils a whole read down
 * to its prefix bytes, so a test can compare which items came out, and in what order, without
 * their data. The stack tests use a plain int as the state.
 */
#include "hid/HIDItemReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "hid/HIDGlobalStack.h"
#include "hid/TextNotation.h"

namespace quorvia {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The prefixes of every item the reader hands out, to its end.
std::vector<std::uint8_t> prefixesRead(const Bytes& bytes) {
    HIDItemReader reader(bytes);
    // One item serves the whole loop: next overwrites it, so the prefix is copied out before the
    // following call.
    HIDItem item;
    std::vector<std::uint8_t> out;
    while (reader.next(item)) out.push_back(item.prefix);
    return out;
}

// The prefix holds tag, type and size from its high bits down. 26 is 0010 01 10 in binary: tag 2,
// type 1 (global), two data bytes, which read little-endian as 0x0FFF. signedData extends the sign
// from the item's own size: 81 in one byte is 0x81 - 0x100 = -127, while data stays 0x81.
TEST(HIDItemReader, SplitsEachShortItemIntoTypeTagAndData) {
    struct Row {
        const char* name;
        const char* bytes;
        HIDItemType type;
        int tag;
        int size;
        std::uint32_t data;
        std::int32_t signedData;
    };
    const Row rows[] = {
        {"Input, one byte", "81 02", HIDItemType::main, 8, 1, 0x02, 2},
        {"End Collection, no data", "c0", HIDItemType::main, 12, 0, 0, 0},
        {"reserved main tag", "d1 07", HIDItemType::main, 13, 1, 0x07, 7},
        {"Logical Minimum, one negative byte", "15 81", HIDItemType::global, 1, 1, 0x81, -127},
        {"Logical Maximum, two bytes", "26 ff 0f", HIDItemType::global, 2, 2, 0x0FFF, 4095},
        {"Physical Minimum, two negative bytes", "36 00 80", HIDItemType::global, 3, 2, 0x8000, -32768},
        {"Report Count, four bytes", "97 ff ff ff ff", HIDItemType::global, 9, 4, 0xFFFFFFFF, -1},
        {"Pop", "b4", HIDItemType::global, 11, 0, 0, 0},
        {"Usage, four bytes little-endian", "0b 42 00 0d 00", HIDItemType::local, 0, 4, 0x000D0042, 0x000D0042},
        {"Usage Maximum, one byte", "29 ff", HIDItemType::local, 2, 1, 0xFF, -1},
        {"reserved type", "0d 55", HIDItemType::reserved, 0, 1, 0x55, 0x55},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Alone the item lies in the last few bytes; followed by others its data is read whole and
        // cut to its size. Both must give the same item.
        const Bytes alone = hexBytes(row.bytes);
        Bytes followed = alone;
        // None of the added bytes is zero, so one that leaked into the data would show. For 15 81
        // a read of four bytes gives 0xC3B2A181, which must be cut to 0x81.
        for (std::uint8_t b : {0xA1, 0xB2, 0xC3, 0xD4}) followed.push_back(b);
        for (const Bytes& bytes : {alone, followed}) {
            HIDItemReader reader(bytes);
            HIDItem item;
            ASSERT_TRUE(reader.next(item));
            EXPECT_EQ(item.prefix, bytes[0]);
            EXPECT_EQ(item.type(), row.type);
            EXPECT_EQ(item.tag(), row.tag);
            EXPECT_EQ(item.size, row.size);
            EXPECT_EQ(item.data, row.data);
            EXPECT_EQ(item.signedData(), row.signedData);
        }
        // The data bytes must be consumed with their item; ff after 97 must not come out as a
        // further prefix.
        EXPECT_EQ(prefixesRead(alone).size(), 1u);
    }
}

// Each row: the bytes and the prefixes of the items read from them, in order.
TEST(HIDItemReader, SkipsLongItemsAndStopsAtAnItemCutShort) {
    struct Row {
        const char* name;
        const char* bytes;
        std::vector<std::uint8_t> prefixes;
    };
    // A long item is fe, a length byte, a tag byte and then that many data bytes. In the second
    // row fe 02 10 takes aa bb with it, 09 30 is read, fe 00 20 has no data, and c0 follows. An
    // item cut short ends the read and gives no prefix of its own.
    const Row rows[] = {
        {"empty", "", {}},
        {"long items skipped", "fe 02 10 aa bb 09 30 fe 00 20 c0", {0x09, 0xC0}},
        {"long item holding what looks like items", "fe 04 10 09 30 81 02 c0", {0xC0}},
        {"lone long prefix", "fe", {}},
        {"long item without its tag byte", "05 01 fe 02", {0x05}},
        {"long item's data past the end", "05 01 fe 10 00 09 30 c0", {0x05}},
        {"one data byte of two", "05 01 26 ff", {0x05}},
        {"two data bytes of four", "05 01 27 01 02", {0x05}},
        {"one data byte of four, far from the start", "05 01 09 30 09 31 09 32 27 01", {0x05, 0x09, 0x09, 0x09}},
        {"prefix alone", "05 01 81", {0x05}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(prefixesRead(hexBytes(row.bytes)), row.prefixes);
    }
}

// 26 needs two data bytes and only ff is left. The end is lasting: a further call repeats false.
TEST(HIDItemReader, ReadsNothingMoreOnceCutShort) {
    const Bytes bytes = hexBytes("05 01 26 ff");
    HIDItemReader reader(bytes);
    HIDItem item;
    ASSERT_TRUE(reader.next(item));
    EXPECT_FALSE(reader.next(item));
    EXPECT_FALSE(reader.next(item));
}

TEST(HIDGlobalStack, PopRestoresInReverseOrderAndIgnoresAnEmptyStack) {
    HIDGlobalStack<int> stack;
    int globals = 1;
    stack.pop(globals);  // nothing saved: unchanged
    EXPECT_EQ(globals, 1);
    ASSERT_TRUE(stack.push(globals));
    globals = 2;
    ASSERT_TRUE(stack.push(globals));
    globals = 3;
    stack.pop(globals);
    EXPECT_EQ(globals, 2);
    stack.pop(globals);
    EXPECT_EQ(globals, 1);
    // 4 was never pushed, so a pop that still wrote an old state would be noticed.
    globals = 4;
    stack.pop(globals);  // empty again
    EXPECT_EQ(globals, 4);
}

TEST(HIDGlobalStack, HoldsThirtyTwoStatesAndRefusesTheNext) {
    HIDGlobalStack<int> stack;
    for (int k = 0; k < 32; ++k) ASSERT_TRUE(stack.push(k)) << k;
    EXPECT_FALSE(stack.push(32));
    // -1 differs from each pushed value, so a pop that did nothing could not pass for a restored
    // state.
    int globals = -1;
    stack.pop(globals);
    EXPECT_EQ(globals, 31);  // the refused one left no trace
}

}  // namespace
}  // namespace quorvia
