#include "hid/TextNotation.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quorvia {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(TextNotation, ContactsAndFramesWriteAndReadBack) {
    const Frame frame{{0, 120, 3075}, {9223372036854775807, 0, 4095}};
    EXPECT_EQ(frameText(frame), "frame contacts=2 #0(120,3075) #9223372036854775807(0,4095)");
    EXPECT_EQ(frameText(Frame{}), "frame contacts=0 ");
    EXPECT_EQ(contactsIn(frameText(frame)), frame);
    // Overflowing numbers drop their contact only; broken notation is no contact.
    EXPECT_EQ(contactsIn("#1(2,3) #99999999999999999999(1,1) #4(5 #6(7,8)x #(1,2)"), (Frame{{1, 2, 3}, {6, 7, 8}}));
}

TEST(TextNotation, HexWritesLowerCasePairsAndReadsAnySpelling) {
    std::string text;
    appendHex(text, Bytes{0x01, 0xAB, 0xff});
    EXPECT_EQ(text, "01 ab ff");
    EXPECT_EQ(hexBytes("01 AB,ff:7"), (Bytes{0x01, 0xab, 0xff}));
}

TEST(TextNotation, ReportLinesAreReadInOnePassAsTheRuleSays) {
    struct Row {
        const char* line;
        std::optional<Bytes> bytes;
    };
    const Row rows[] = {
        {"01 03 00 78", Bytes{0x01, 0x03, 0x00, 0x78}},
        {"0x01,0XAB", Bytes{0x00, 0x10, 0xab}},  // the x is skipped and each 0 before it counts
        {"  #01", Bytes{0x01}},                  // a comment only in the first column
        {"\r", Bytes{}},                         // an empty report, not a blank line
        {"#01 02", std::nullopt},
        {"", std::nullopt},
        {" \t ", std::nullopt},
        {"569.219 len=14 partial", std::nullopt},
        {"Capturing.", std::nullopt},
        {"01 0g", std::nullopt},
    };
    std::vector<std::uint8_t> scratch;
    for (const Row& row : rows) {
        const auto read = readReportLine(row.line, scratch);
        ASSERT_EQ(read.has_value(), row.bytes.has_value()) << row.line;
        if (read) {
            EXPECT_EQ(Bytes(read->begin(), read->end()), *row.bytes) << row.line;
        }
    }
}

}  // namespace
}  // namespace quorvia
