#include <gtest/gtest.h>

#include <sstream>

#include "entry/EntryTestSupport.h"
#include "entry/HexFile.h"

namespace quorvia {
namespace {

TEST(HexFileTest, AcceptsOnlyWellFormedUtf8) {
    struct Row {
        const char* name;
        std::string bytes;
        bool valid;
    } rows[] = {
        {"empty", "", true},
        {"ascii", "05 0d 09 04\n", true},
        {"twoByte", "\xC3\xA9", true},
        {"fourByte", "\xF0\x9F\x98\x80", true},
        {"nul", std::string("a\0b", 3), true},
        {"loneContinuation", "\x80", false},
        {"truncatedAtEnd", "ab\xE2\x82", false},
        {"overlongSlash", "\xC0\xAF", false},
        {"overlongThreeByte", "\xE0\x80\xAF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"pastUnicode", "\xF4\x90\x80\x80", false},
        {"latin1", "caf\xE9", false},
        {"byteFF", "\xFF", false},
    };
    for (const Row& row : rows) EXPECT_EQ(isValidUtf8(row.bytes), row.valid) << row.name;
}

TEST(HexFileTest, LoadHexReadsTextOrSaysItCannot) {
    testing::TempDir dir;
    std::ostringstream out;
    auto bytes = loadHex(dir.write("d.hex", "05 0D,\n09:04\r\n"), out);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(*bytes, (std::vector<std::uint8_t>{0x05, 0x0D, 0x09, 0x04}));
    EXPECT_EQ(out.str(), "");

    for (const std::string& path : {dir.path() + "/missing.hex", dir.path(), dir.write("bad.hex", "05 0d \xFF")}) {
        std::ostringstream failure;
        EXPECT_FALSE(loadHex(path, failure).has_value()) << path;
        EXPECT_EQ(failure.str(), "cannot read " + path + "\n");
    }
}

}  // namespace
}  // namespace quorvia
