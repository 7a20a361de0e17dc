/*
 * Checks the reading of text files line by line, and the reasons given when a file is refused. The
 * fixture writes a text, runs TextLines over it with a chosen line limit and buffer size, and
 * compares the lines with those of a simple splitter that has the whole text in memory. Small
 * buffers make lines and characters cross refills, which must not change the result. The reason
 * for stopping is read from error after next has returned false.
 */
#include "settings/Files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace quorvia {
namespace {

namespace fs = std::filesystem;

// Splits at line feeds the plain way; a final line feed ends the last line, it starts none.
std::vector<std::string> plainLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t end = text.find('\n', from);
        // Without a final line feed the rest of the text is the last line, and from then lands
        // past the end and stops the loop: "a\nb" gives a and b, while "a\n" gives only a.
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(from, end - from));
        from = end + 1;
    }
    return lines;
}

class TextLinesTest : public ::testing::Test {
protected:
    void SetUp() override {
        file = fs::temp_directory_path() / ("quorvia-lines-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override { fs::remove(file); }
    void write(const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

    std::vector<std::string> read(std::size_t maxLine, std::size_t buffer, ReadError& error) {
        TextLines lines(file, maxLine, buffer);
        // Lines are copied into strings because next hands out a view, which need not outlive the
        // following call.
        std::vector<std::string> got;
        std::string_view line;
        while (lines.next(line)) got.emplace_back(line);
        error = lines.error();
        return got;
    }

    fs::path file;
};

TEST_F(TextLinesTest, GivesThePlainLinesWhateverTheBufferSize) {
    const std::string texts[] = {
        "", "\n", "\n\n", "one", "one\n", "one\ntwo", "one\ntwo\n", "a\n\nbb\n\n\nccc\r\n", std::string(100, 'x') + "\ny",
        "caf\xC3\xA9\n\xE2\x82\xAC\n",  // multi-byte characters may straddle a buffer boundary
    };
    for (const std::string& text : texts) {
        write(text);
        for (std::size_t buffer : {1u, 2u, 3u, 7u, 64u, 65536u}) {
            // Starts at a value other than the expected one, so the check below shows that it was
            // really set.
            ReadError error = ReadError::failed;
            EXPECT_EQ(read(TextLines::maxLineBytes, buffer, error), plainLines(text)) << text << " buffer " << buffer;
            EXPECT_EQ(error, ReadError::none);
        }
    }
}

TEST_F(TextLinesTest, StopsAtALineTooLongOrNotUtf8AfterTheGoodOnes) {
    struct Row {
        std::string text;
        std::vector<std::string> lines;
        ReadError error;
    };
    // The limit is 8 bytes and does not count the line feed: 12345678 passes, 123456789 is
    // refused. The byte C3 opens a two-byte character that a line feed cannot complete.
    const Row rows[] = {
        {"12345678\nabc", {"12345678", "abc"}, ReadError::none},  // exactly the limit
        {"ab\n123456789\nc\n", {"ab"}, ReadError::tooLarge},
        {"ab\n123456789", {"ab"}, ReadError::tooLarge},  // the last line, without a line feed
        {"ab\n\xC3\n", {"ab"}, ReadError::notUtf8},
    };
    for (const Row& row : rows) {
        write(row.text);
        for (std::size_t buffer : {1u, 4u, 100u}) {
            ReadError error = ReadError::none;
            // Lines before the bad one are still delivered, so a caller has to look at the error
            // before treating them as the whole file.
            EXPECT_EQ(read(8, buffer, error), row.lines) << row.text;
            EXPECT_EQ(error, row.error) << row.text;
        }
    }
}

TEST(FilesTest, RefusalsNameTheirReason) {
    EXPECT_EQ(cannotReadLine("/x", ReadError::missing), "cannot read /x (missing)");
    EXPECT_EQ(readRegularFile("/nonexistent/x", 10).error, ReadError::missing);
    // The device can be opened and read, so it is refused for its kind and not for a failed read.
    EXPECT_EQ(readRegularFile("/dev/null", 10).error, ReadError::notRegularFile);
    TextLines missing("/nonexistent/x");
    std::string_view line;
    // Constructing a reader on a missing file does not throw; the failure shows when the first
    // next returns false.
    EXPECT_FALSE(missing.next(line));
    EXPECT_EQ(missing.error(), ReadError::missing);
}

}  // namespace
}  // namespace quorvia
