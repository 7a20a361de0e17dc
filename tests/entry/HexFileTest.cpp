/*
 * Checks the reading of hex text files: which byte strings count as UTF-8, and which paths loadHex
 * refuses and with what message. A refusal gives no value and writes one line with the path and
 * the reason; success writes nothing.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>

#include "entry/EntryTestSupport.h"
#include "entry/HexFile.h"

namespace quorvia {
namespace {

// The string with a NUL is built with an explicit length, because a plain literal would end at the
// NUL and test just "a".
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
    // Commas, colons, spaces and both kinds of line ending separate bytes, so one file mixes them.
    auto bytes = loadHex(dir.write("d.hex", "05 0D,\n09:04\r\n"), out);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(*bytes, (std::vector<std::uint8_t>{0x05, 0x0D, 0x09, 0x04}));
    EXPECT_EQ(out.str(), "");

    const std::string fifo = dir.path() + "/fifo.hex";
    // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here,
    // so a blocking open would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::pair<std::string, std::string> refused[] = {
        {dir.path() + "/missing.hex", "missing"},
        {dir.path(), "not a regular file"},
        {fifo, "not a regular file"},  // opening must not wait for a writer
        {"/dev/zero", "not a regular file"},
        {dir.write("bad.hex", "05 0d \xFF"), "not UTF-8"},
        {dir.write("big.hex", std::string(mebibyte + 1, '0')), "too large"},
    };
    for (const auto& [path, reason] : refused) {
        std::ostringstream failure;
        EXPECT_FALSE(loadHex(path, failure).has_value()) << path;
        EXPECT_EQ(failure.str(), "cannot read " + path + " (" + reason + ")\n");
    }
    // The limit is inclusive: exactly one mebibyte of text loads, while one more character is
    // refused above.
    std::ostringstream atLimit;
    EXPECT_TRUE(loadHex(dir.write("limit.hex", std::string(mebibyte, '0')), atLimit).has_value());
}

}  // namespace
}  // namespace quorvia
