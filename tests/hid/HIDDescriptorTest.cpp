/*
 * Checks how the bytes of a HID report descriptor become a list of fields, and how a field then
 * reads its value from a report. The parsing tests write a descriptor with Items or as raw bytes,
 * construct a HIDDescriptor from it and compare the fields, often shortened to usages or bit
 * offsets. Where the parser must get past something or stop at it, known fields before or after it
 * show how far it came. The tests for reading values and for millimetres fill in a HIDField by
 * hand and do without the parser. No state is shared between tests.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "hid/DescriptorBuilder.h"
#include "hid/HIDDescriptor.h"

namespace quorvia {
namespace {

using testing::Items;
using Bytes = std::vector<std::uint8_t>;

// The usages of the descriptor's fields as (page << 16 | id).
std::vector<std::uint32_t> usagesOf(const HIDDescriptor& d) {
    std::vector<std::uint32_t> out;
    // Page 0x01 with usage 0x30 gives 0x10030, the form of the expected lists below.
    for (const HIDField& f : d.fields) out.push_back(f.usagePage << 16 | f.usage);
    return out;
}

std::vector<std::int32_t> offsetsOf(const HIDDescriptor& d) {
    std::vector<std::int32_t> out;
    for (const HIDField& f : d.fields) out.push_back(f.bitOffset);
    return out;
}

// A plain 8-bit input field with one usage, in Generic Desktop.
Items oneField() {
    // Being global items, the page, range, size and count stay in force for whatever a test
    // appends; only the usage is used up by the Input.
    return Items().usagePage(0x01).logicalMin(0).logicalMax(100).usage(0x30).inputBits(8);
}

TEST(HIDDescriptor, EmptyOrLoneLongItemPrefixGivesNothing) {
    // A long item starts with its prefix, a data size and a tag. The second input ends before the
    // size and the third before the tag.
    for (const Bytes& bytes : {Bytes{}, Bytes{0xFE}, Bytes{0xFE, 0x00}}) {
        HIDDescriptor d(bytes);
        EXPECT_TRUE(d.fields.empty());
        EXPECT_FALSE(d.usesReportIDs);
    }
}

TEST(HIDDescriptor, LongItemIsSkippedAndParsingGoesOn) {
    Bytes bytes{0xFE, 0x02, 0x10, 0xAA, 0xBB};  // long item: two data bytes, tag 0x10
    const Bytes rest = oneField();
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    HIDDescriptor d(bytes);
    // The long item takes 3 + 2 = 5 bytes. Skipping too few or too many would start the next item
    // in the wrong place and garble the field.
    ASSERT_EQ(d.fields.size(), 1u);
    EXPECT_TRUE(d.fields[0].isUsage(0x01, 0x30));
}

TEST(HIDDescriptor, TruncatedItemKeepsFieldsOfEarlierMainItems) {
    const Bytes whole = Items(oneField()).usage(0x31).inputBits(8);
    // Each cut follows two complete Input items, whose fields must survive. In the second cut the
    // Report Count is whole, but the Input after it lacks its data byte and so adds no field.
    const std::vector<Bytes> cuts = {
        {0x26, 0xFF},        // Logical Maximum announcing two bytes, with one left
        {0x95, 0x01, 0x81},  // Report Count, then an Input without its data byte
        {0x27, 0x01, 0x02},  // four data bytes announced, two left
    };
    for (const Bytes& cut : cuts) {
        Bytes bytes = whole;
        bytes.insert(bytes.end(), cut.begin(), cut.end());
        HIDDescriptor d(bytes);
        EXPECT_EQ(usagesOf(d), (std::vector<std::uint32_t>{0x010030, 0x010031})) << int(cut[0]);
    }
}

// The sign of a maximum depends on the minimum. 0xFF in one byte is -1, which lies below a minimum
// of 0, so it is read again as 255; with 0x81, which is -127, as the minimum, 0x7F is 127 either
// way. The rows are raw bytes because Items would write 255 in two bytes and miss the case.
TEST(HIDDescriptor, LogicalMaximumBelowMinimumIsReadUnsigned) {
    struct Row {
        const char* name;
        Bytes range;
        std::int64_t min, max;
    } rows[] = {
        {"0 to 0xFF means 255", {0x15, 0x00, 0x25, 0xFF}, 0, 255},
        {"0 to 0x7F is 127", {0x15, 0x00, 0x25, 0x7F}, 0, 127},
        {"-127 to 127 stays signed", {0x15, 0x81, 0x25, 0x7F}, -127, 127},
        {"0 to 0xFFFF means 65535", {0x15, 0x00, 0x26, 0xFF, 0xFF}, 0, 65535},
    };
    for (const Row& row : rows) {
        Bytes bytes = row.range;
        const Bytes rest = Items().usage(0x30).inputBits(8);
        bytes.insert(bytes.end(), rest.begin(), rest.end());
        HIDDescriptor d(bytes);
        ASSERT_EQ(d.fields.size(), 1u) << row.name;
        EXPECT_EQ(d.fields[0].logicalMin, row.min) << row.name;
        EXPECT_EQ(d.fields[0].logicalMax, row.max) << row.name;
    }
}

TEST(HIDDescriptor, NegativeLogicalMinimumMakesFieldSignedAndSignExtends) {
    // The two fields share one byte. The low four bits of 0x7F are 0xF, which is -1 as a signed
    // four-bit number; the high four are 7, with the sign bit clear.
    HIDDescriptor d(Items().logicalMin(-1).logicalMax(7).usage(0x30).inputBits(4).inputBits(4));
    ASSERT_EQ(d.fields.size(), 2u);
    EXPECT_TRUE(d.fields[0].isSigned());
    const Bytes data{0x7F};
    EXPECT_EQ(d.fields[0].value(data), -1);
    EXPECT_EQ(d.fields[1].value(data), 7);
}

TEST(HIDDescriptor, UnitExponentIsAFourBitTwosComplementNumber) {
    // Values from 8 to 15 stand for themselves minus 16, so 0x0E is 14 - 16 = -2 and 0x08 is -8.
    // The high four bits do not count: 0xF2 is 2.
    const std::pair<std::int64_t, int> rows[] = {{0x0E, -2}, {0x0D, -3}, {0x02, 2}, {0x08, -8}, {0x07, 7}, {0xF2, 2}};
    for (auto [byte, exponent] : rows) {
        HIDDescriptor d(Items().unitExponent(byte).usage(0x30).inputBits(8));
        ASSERT_EQ(d.fields.size(), 1u);
        EXPECT_EQ(d.fields[0].unitExponent, exponent) << "byte " << byte;
    }
}

TEST(HIDDescriptor, FourByteUsageCarriesItsOwnPage) {
    // The upper 16 bits, 0x000D, replace the Usage Page of 0x01 for this usage, and the lower 16
    // are the usage itself.
    HIDDescriptor d(Items().usagePage(0x01).usage(0x000D0042, 4).inputBits(1));
    ASSERT_EQ(d.fields.size(), 1u);
    EXPECT_EQ(d.fields[0].usagePage, 0x0Du);
    EXPECT_EQ(d.fields[0].usage, 0x42u);
}

// Fields take the usages in turn, and the last one serves any fields left over: 1 to 3 over five
// fields gives 1, 2, 3, 3, 3. A range that is inverted, incomplete or longer than 1024 gives plain
// 0, without even the page. A listed usage wins although the range was written before it.
TEST(HIDDescriptor, UsagesAreAssignedInOrderAndTheLastRepeats) {
    struct Row {
        const char* name;
        Items usages;
        int count;
        std::vector<std::uint32_t> expected;
    } rows[] = {
        {"range 1 to 3, count 5", Items().usageMin(1).usageMax(3), 5, {0x10001, 0x10002, 0x10003, 0x10003, 0x10003}},
        {"inverted range gives usage 0", Items().usageMin(5).usageMax(2), 2, {0, 0}},
        {"range of 1024 usages", Items().usageMin(0).usageMax(1023), 1, {0x10000}},
        {"range of 1025 usages gives usage 0", Items().usageMin(0).usageMax(1024), 1, {0}},
        {"minimum without maximum gives usage 0", Items().usageMin(1), 1, {0}},
        {"list wins over range", Items().usageMin(1).usageMax(3).usage(9), 2, {0x10009, 0x10009}},
        {"two usages, count 4", Items().usage(0x30).usage(0x31), 4, {0x10030, 0x10031, 0x10031, 0x10031}},
    };
    for (const Row& row : rows) {
        Bytes bytes = Items().usagePage(0x01);
        const Bytes usages = row.usages;
        // The usages go directly before the Input, since a main item uses up the local items that
        // precede it.
        bytes.insert(bytes.end(), usages.begin(), usages.end());
        const Bytes rest = Items().inputBits(8, row.count);
        bytes.insert(bytes.end(), rest.begin(), rest.end());
        EXPECT_EQ(usagesOf(HIDDescriptor(bytes)), row.expected) << row.name;
    }
}

TEST(HIDDescriptor, LocalUsagesAreClearedByEveryMainItem) {
    HIDDescriptor d(Items().usagePage(0x01).usage(0x30).inputBits(8).inputBits(8));
    // The second Input still makes a field. Its entry is 0 and not 0x10000, so without a usage the
    // page in force is left out too.
    EXPECT_EQ(usagesOf(d), (std::vector<std::uint32_t>{0x10030, 0}));
}

TEST(HIDDescriptor, FieldsLieAtRunningBitOffsets) {
    HIDDescriptor d(Items()
                        .usage(1)
                        .inputBits(3, 2)  // bits 0 and 3
                        .padding(5)       // constant: bits 6 to 10, no field
                        .reportCount(0)   // count 0: no field, no room
                        .input()
                        .usage(2)
                        .inputBits(4)  // bit 11
                        .usage(3)
                        .reportSize(8)
                        .reportCount(2)
                        .input(0x00)  // array: 16 bits, no field
                        .usage(4)
                        .reportSize(33)
                        .reportCount(1)
                        .input()  // wider than 32 bits: room only
                        .usage(5)
                        .inputBits(1));  // bit 15 + 16 + 33 = 64
    // Items that make no field still take up their bits, or the fields after them would be read
    // from the wrong place: 6 + 5 = 11, then 11 + 4 = 15, and 15 + 16 + 33 = 64.
    EXPECT_EQ(offsetsOf(d), (std::vector<std::int32_t>{0, 3, 11, 64}));
}

TEST(HIDDescriptor, OffsetsAreKeptPerKindAndReportID) {
    HIDDescriptor d(Items()
                        .reportID(1)
                        .usage(1)
                        .inputBits(8)
                        .usage(2)
                        .reportSize(8)
                        .reportCount(1)
                        .feature()
                        .reportID(2)
                        .usage(3)
                        .inputBits(8)
                        .reportID(1)
                        .usage(4)
                        .inputBits(8)
                        .usage(5)
                        .reportSize(8)
                        .reportCount(1)
                        .output());
    ASSERT_EQ(d.fields.size(), 5u);
    EXPECT_TRUE(d.usesReportIDs);
    // Report 1 has separate offsets for input, feature and output, each starting at 0. Going back
    // to report 1 after report 2 continues its input at 8, where the first field ended.
    EXPECT_EQ(offsetsOf(d), (std::vector<std::int32_t>{0, 0, 0, 8, 0}));
    EXPECT_EQ(d.fields[1].kind, HIDField::Kind::feature);
    EXPECT_EQ(d.fields[2].reportID, 2);
    EXPECT_EQ(d.fields[4].kind, HIDField::Kind::output);
}

TEST(HIDDescriptor, ReportIDIsTheLowByte) {
    // 0x0103 is written in two bytes, and only 0x03 is kept.
    HIDDescriptor d(Items().reportID(0x0103, 2).usage(1).inputBits(8));
    ASSERT_EQ(d.fields.size(), 1u);
    EXPECT_EQ(d.fields[0].reportID, 3);
    EXPECT_TRUE(d.usesReportIDs);
}

TEST(HIDDescriptor, PushAndPopSaveAndRestoreAllGlobals) {
    HIDDescriptor d(Items()
                        .usagePage(0x0D)
                        .logicalMax(1)
                        .reportSize(1)
                        .push()
                        .usagePage(0x01)
                        .logicalMax(4095)
                        .reportSize(16)
                        .reportCount(1)
                        .usage(0x30)
                        .input()
                        .pop()
                        .pop()  // nothing left to restore: ignored
                        .reportCount(1)
                        .usage(0x42)
                        .input());
    ASSERT_EQ(d.fields.size(), 2u);
    EXPECT_TRUE(d.fields[0].isUsage(0x01, 0x30));
    EXPECT_EQ(d.fields[0].bitSize, 16);
    // Page, size and maximum are back to the pushed values, not those set after the push. They
    // also show that the second pop, with nothing saved, left them alone.
    EXPECT_TRUE(d.fields[1].isUsage(0x0D, 0x42));
    EXPECT_EQ(d.fields[1].bitSize, 1);
    EXPECT_EQ(d.fields[1].logicalMax, 1);
}

// Instances are numbered from 1 in the order the collections open, and a number is not used again
// after its collection closes: the second Finger collection is 4, not 2. This lets fields of
// different fingers be told apart although their usages are the same.
TEST(HIDDescriptor, FieldsRecordTheirCollectionsAndInnermostInstance) {
    HIDDescriptor d(Items()
                        .usagePage(0x0D)
                        .usage(0x04)
                        .collection(0x01)  // instance 1
                        .usage(0x22)
                        .collection()  // instance 2
                        .collection()  // instance 3, no usage
                        .usage(0x42)
                        .inputBits(1)
                        .endCollection()
                        .endCollection()
                        .usage(0x22)
                        .collection()  // instance 4
                        .usage(0x42)
                        .inputBits(1)
                        .endCollection()
                        .endCollection()
                        .endCollection()  // unbalanced: ignored
                        .usage(0x42)
                        .inputBits(1));
    ASSERT_EQ(d.fields.size(), 3u);
    const HIDCollectionPath& first = d.fields[0].collections;
    // The path runs from the outermost collection to the innermost. The third has usage 0 because
    // opening the second used up the 0x22.
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0], (HIDCollection{0x000D0004, 1}));
    EXPECT_EQ(first[1], (HIDCollection{0x000D0022, 2}));
    EXPECT_EQ(first[2], (HIDCollection{0, 3}));
    EXPECT_EQ(d.fields[0].inCollection(0x0D, 0x22), 2);
    EXPECT_EQ(d.fields[1].inCollection(0x0D, 0x22), 4);
    EXPECT_EQ(d.fields[1].inCollection(0x0D, 0x04), 1);
    // Usage 0x02 of page 0x01 is nowhere in the path.
    EXPECT_EQ(d.fields[1].inCollection(0x01, 0x02), std::nullopt);
    // The surplus End Collection changes nothing; a field outside any collection has an empty
    // path.
    EXPECT_TRUE(d.fields[2].collections.empty());
}

TEST(HIDDescriptor, InnermostOfNestedSameUsageCollectionsWins) {
    // Neither collection is closed, and the field is kept all the same. With no Usage Page given
    // the page is 0, and of instances 1 and 2 the inner one is returned.
    HIDDescriptor d(Items().usage(0x01).collection().usage(0x01).collection().usage(0x30).inputBits(8));
    ASSERT_EQ(d.fields.size(), 1u);
    EXPECT_EQ(d.fields[0].inCollection(0, 0x01), 2);
}

// Each row is a prefix of items that ends the parse; one field before it must survive and
// nothing after it may be parsed.
TEST(HIDDescriptor, LimitsEndTheParseQuietlyWithFieldsSoFar) {
    Items deep = oneField();
    // Opens 32 collections without closing any. The field after them is still parsed, and the
    // collection after that is the one too many, so two fields remain.
    for (int k = 0; k < 32; ++k) deep.collection();
    deep.usage(0x31).inputBits(8);  // 32 deep is still fine
    deep.collection();
    Items pushes = oneField();
    for (int k = 0; k < 33; ++k) pushes.push();

    struct Row {
        const char* name;
        Bytes bytes;
        std::size_t fieldsKept;
    } rows[] = {
        {"33rd nested collection", deep, 2},
        {"33rd push", pushes, 1},
        {"report size over 256", Items(oneField()).reportSize(257).reportCount(1).input(0x03), 1},
        {"report count over 4096", Items(oneField()).reportSize(1).reportCount(4097).input(0x03), 1},
        {"report count of 2^32 - 1", Items(oneField()).reportSize(1).reportCount(0xFFFFFFFF, 4).input(0x03), 1},
        {"offset over 1048576 bits keeps that item's fields",
         Items(oneField()).reportSize(256).reportCount(4095).input(0x03).usage(0x31).inputBits(32, 9), 10},
    };
    // In the last row the offset before the final Input is 8 + 256 * 4095 = 1048328. Nine fields
    // of 32 bits bring it to 1048616, over the limit of 1048576, yet all nine are kept, which
    // makes 10 with the first. The over-limit items in the size and count rows are constant and
    // would add no field anyway.
    for (const Row& row : rows) {
        Bytes bytes = row.bytes;
        // A valid field behind the limit: if parsing went on, the count would be one too high.
        const Bytes after = Items().usage(0x32).inputBits(8);
        bytes.insert(bytes.end(), after.begin(), after.end());
        HIDDescriptor d(bytes);
        EXPECT_EQ(d.fields.size(), row.fieldsKept) << row.name;
    }
}

TEST(HIDDescriptor, RunningOffsetOfExactly1048576BitsIsAllowed) {
    // 256 * 4096 is exactly 1048576. The field has size 0, so it adds no bits and shows the offset
    // at the limit.
    HIDDescriptor d(
        Items().reportSize(256).reportCount(4096).input(0x03).usage(0x30).reportSize(0).reportCount(1).input());
    ASSERT_EQ(d.fields.size(), 1u);
    EXPECT_EQ(d.fields[0].bitOffset, 1048576);
}

// Unlike the limits that end the parse, these only discard the surplus. 4096 + 1 + 4096 fields are
// declared and 4096 remain. The Report ID comes last, so usesReportIDs can only be set if the
// parser got through everything before it.
TEST(HIDDescriptor, FieldAndUsageLimitsDropDataButParsingGoesOn) {
    Items items;
    items.usagePage(0x01).reportSize(1).reportCount(4096).input();  // 4096 fields
    items.usage(0x30).reportCount(1).input();                       // would be the 4097th: dropped
    for (int k = 0; k < 5000; ++k) items.usage(k + 1, 2);           // usages past 4096 are dropped
    items.reportCount(4096).input();
    items.reportID(1);
    HIDDescriptor d(items);
    EXPECT_EQ(d.fields.size(), 4096u);
    EXPECT_TRUE(d.usesReportIDs);  // read after the dropped items
}

TEST(HIDDescriptor, ValueReadsLittleEndianBitsAndChecksBounds) {
    HIDField f;
    f.bitOffset = 4;
    f.bitSize = 12;
    // As a little-endian number the bytes are 0x1230; dropping the lowest four bits leaves 0x123.
    // The field ends at bit 16, exactly the end of the data, so one byte less gives no value.
    const Bytes data{0x30, 0x12};
    EXPECT_EQ(f.value(data), 0x123);
    EXPECT_EQ(f.value(Bytes{0x30}), std::nullopt);

    // Sizes outside 1 to 32 give no value, even with plenty of data.
    HIDField wide = f;
    wide.bitSize = 33;
    EXPECT_EQ(wide.value(Bytes(8, 0xFF)), std::nullopt);
    wide.bitSize = 0;
    EXPECT_EQ(wide.value(Bytes(8, 0xFF)), std::nullopt);

    // The field covers bits 7 to 38: the top bit of the first byte, three whole bytes and seven
    // bits of the fifth.
    HIDField full;
    full.bitOffset = 7;
    full.bitSize = 32;  // spans five bytes
    EXPECT_EQ(full.value(Bytes{0x80, 0xFF, 0xFF, 0xFF, 0x7F}), 0xFFFFFFFF);
    // The same bits now read as -1, because a negative logical minimum makes the field signed.
    full.logicalMin = -1;
    EXPECT_EQ(full.value(Bytes{0x80, 0xFF, 0xFF, 0xFF, 0x7F}), -1);
    // 0x20 in the fifth byte is bit 37 of the data and so bit 30 of the value. The sign bit, 31,
    // is clear, so the result stays positive.
    EXPECT_EQ(full.value(Bytes{0x00, 0x00, 0x00, 0x00, 0x20}), std::int64_t{1} << 30);
    EXPECT_EQ(full.value(Bytes{0x80, 0xFF, 0xFF, 0xFF}), std::nullopt);
}

// The length is the range times ten to the exponent, in centimetres or inches: 2200 * 0.01 cm is
// 220 mm, and 10000 * 0.001 in is 254 mm. With a minimum of 18 the range is 4338 - 18 = 4320. The
// lowest four bits of the unit choose the system, 1 or 3 here, and the next four must be 1, a
// plain length; 0x33 is a length to the third power and gives nothing.
TEST(HIDDescriptor, PhysicalMillimetresForLinearLengthUnitsOnly) {
    struct Row {
        const char* name;
        std::uint32_t unit;
        int exponent;
        std::int64_t min, max;
        std::optional<double> mm;
    } rows[] = {
        {"centimetres e-2", 0x11, -2, 0, 2200, 220.0},
        {"inches e-3", 0x13, -3, 0, 10000, 254.0},
        {"centimetres e-1 from a non-zero minimum", 0x11, -1, 18, 4338, 4320.0},
        {"centimetres e0", 0x11, 0, 0, 30, 300.0},
        {"other nibbles ignored", 0xF0011, -2, 0, 2200, 220.0},
        {"rotation system", 0x12, -2, 0, 2200, std::nullopt},
        {"length cubed", 0x33, -2, 0, 2200, std::nullopt},
        {"no unit", 0x00, -2, 0, 2200, std::nullopt},
        {"empty range", 0x11, -2, 0, 0, std::nullopt},
        {"inverted range", 0x11, -2, 100, 0, std::nullopt},
    };
    for (const Row& row : rows) {
        HIDField f;
        f.unit = row.unit;
        f.unitExponent = row.exponent;
        f.physicalMin = row.min;
        f.physicalMax = row.max;
        // Compares doubles exactly, without a tolerance, so a change in the order of the
        // arithmetic can fail a row.
        EXPECT_EQ(f.physicalMillimetres(), row.mm) << row.name;
    }
}

TEST(HIDDescriptor, PhysicalRangeIsStoredAsDeclared) {
    HIDDescriptor d(Items().logicalMax(4095).usage(0x30).inputBits(16));
    ASSERT_EQ(d.fields.size(), 1u);
    // Without physical items both ends stay 0; the logical range of 0 to 4095 is not copied into
    // them.
    EXPECT_EQ(d.fields[0].physicalMin, 0);
    EXPECT_EQ(d.fields[0].physicalMax, 0);
}

}  // namespace
}  // namespace quorvia
