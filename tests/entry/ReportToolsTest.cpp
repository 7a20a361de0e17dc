/*
 * Checks the tools that describe a report descriptor and decode reports, at two levels. Most tests
 * call describeMain and decodeMain directly with a string stream, through describeText and
 * decodeText where that is enough, and compare the complete output and the status. The last tests
 * run the built executable on the same kinds of input and expect the same text and status from it.
 * The descriptor and the two reports defined at the top are shared by both levels, so a change to
 * one of them changes the expected frames in many tests.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>

#include "entry/DecodeTool.h"
#include "entry/DescribeTool.h"
#include "entry/EntryTestSupport.h"
#include "settings/Files.h"

namespace quorvia {
namespace {

using testing::dataPath;
using testing::readFile;
using testing::runQuorvia;
using testing::TempDir;

// A two-finger screen with report ID 1: per finger a tip/in-range byte, an 8-bit contact ID and
// 16-bit X and Y (0...4095), then an 8-bit contact count.
const std::string eloDescriptor = "elo_04e7_0022.rdesc.hex";
// The expected text without its line feed, which the tests add because the tool ends the line.
const std::string eloSummary =
    "report 1: 2 finger slots, x 0...4095 (16 bits), y 0...4095, contact count, device mode switch";
// Values are stored low byte first. After the report ID 01, the first finger is 03, contact 00, x
// 78 00 = 0x0078 = 120 and y 03 0c = 0x0c03 = 3075. The second is 03, contact 01, x a2 08 = 0x08a2
// = 2210 and y 08 07 = 0x0708 = 1800. The last byte is the count of 2.
const std::string twoFingers = "01 03 00 78 00 03 0c 03 01 a2 08 08 07 02";
const std::string noFinger = "01 00 00 00 00 00 00 00 00 00 00 00 00 00";

// The status comes back through a reference so that the text can be the result. Callers start it
// at -1 and check it in a later statement, after the call has set it.
std::string describeText(const std::string& path, int& status) {
    std::ostringstream out;
    status = describeMain(path, out);
    return out.str();
}

// Expects status 0 itself, so callers compare the text alone. Input that must be refused has to go
// to decodeMain directly.
std::string decodeText(const std::string& reports) {
    TempDir dir;
    std::ostringstream out;
    EXPECT_EQ(decodeMain(dataPath(eloDescriptor), dir.write("reports.txt", reports), out), 0);
    return out.str();
}

TEST(DescribeToolTest, PrintsTheSummaryOfAFixture) {
    int status = -1;
    EXPECT_EQ(describeText(dataPath(eloDescriptor), status), eloSummary + "\n");
    EXPECT_EQ(status, 0);
}

// Writes the descriptor in two other ways that must give the same bytes: capital digits with
// commas and a line break after every seventh byte, and the fixture's own text with half a byte
// more at the end.
TEST(DescribeToolTest, SeparatorsAndAnOddLastDigitDoNotChangeTheBytes) {
    TempDir dir;
    const std::vector<std::uint8_t> bytes = testing::fixtureBytes(eloDescriptor);
    std::string commas;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The longest text is two digits, a comma, a line feed and the closing zero, five
        // characters in all.
        char pair[8];
        std::snprintf(pair, sizeof pair, "%02X,%s", bytes[i], i % 7 == 6 ? "\n" : "");
        commas += pair;
    }
    std::string packed = readFile(dataPath(eloDescriptor)) + "f";  // a lone digit is dropped
    for (const std::string& text : {commas, packed}) {
        int status = -1;
        EXPECT_EQ(describeText(dir.write("d.hex", text), status), eloSummary + "\n");
        EXPECT_EQ(status, 0);
    }
}

// Two kinds of failure share status 1: files that cannot be read, and readable ones without a
// touch screen. An empty file belongs to the second kind, and so do the descriptors of a pen
// tablet and a touchpad.
TEST(DescribeToolTest, FailuresPrintOneLineWithStatus1) {
    TempDir dir;
    struct Row {
        std::string path;
        std::string output;
    } rows[] = {
        {dir.path() + "/missing.hex", "cannot read " + dir.path() + "/missing.hex (missing)\n"},
        {dir.write("latin1.hex", "05 0d \xE9"), "cannot read " + dir.path() + "/latin1.hex (not UTF-8)\n"},
        {dataPath("neg_pen_xppen_artist24.rdesc.hex"), "no touch screen report\n"},
        {dataPath("neg_touchpad_xps9360.rdesc.hex"), "no touch screen report\n"},
        {dir.write("empty.hex", ""), "no touch screen report\n"},
    };
    for (const Row& row : rows) {
        int status = -1;
        EXPECT_EQ(describeText(row.path, status), row.output);
        EXPECT_EQ(status, 1) << row.path;
    }
}

TEST(DecodeToolTest, WritesFramesWithTheSharedContactNotation) {
    EXPECT_EQ(decodeText(twoFingers + "\n"), "frame contacts=2 #0(120,3075) #1(2210,1800)\n");
    // A lift: the count, then one space and nothing after it.
    EXPECT_EQ(decodeText(noFinger + "\n"), "frame contacts=0 \n");
}

// The last line would hold hex digits if its # were not in the first column. Lines of spaces and
// tabs count as blank, and a file without any lines is no failure.
TEST(DecodeToolTest, CommentsAndBlankLinesPrintNothing) {
    EXPECT_EQ(decodeText("# captured on the desk\n\n   \n\t \n#01 03\n"), "");
    EXPECT_EQ(decodeText(""), "");
}

TEST(DecodeToolTest, OnlyAHashInTheFirstColumnMakesAComment) {
    // Indented, the line is a report; its hex digits are the two-finger report.
    EXPECT_EQ(decodeText("  #" + twoFingers + "\n"), "frame contacts=2 #0(120,3075) #1(2210,1800)\n");
}

// Each of the six lines gives one line of output. The first announces three contacts but has room
// for two, so the frame is held back until the third line brings contact 7; its bytes 50 00 and 60
// 00 are 80 and 96. The foreign report in between prints "partial" and must not discard the two
// contacts already read. The carriage return alone is what makes the fourth line a report and not
// a blank line.
TEST(DecodeToolTest, HybridFramesForeignReportsAndCarriageReturns) {
    const std::string lines =
        "01 03 05 10 00 20 00 03 06 30 00 40 00 03\n"  // count 3 on two slots: two read, one to come
        "02 03 00 78 00 03 0c 03 01 a2 08 08 07 02\n"  // another report ID leaves the frame alone
        "01 03 07 50 00 60 00 00 00 00 00 00 00 00\n"  // count 0 continues: the third slot
        "\r\n"                                          // an empty report, not a blank line
        + twoFingers + "\r\n" + "01 00 00";              // no final line feed; too short for the count
    EXPECT_EQ(decodeText(lines),
              "partial\n"
              "partial\n"
              "frame contacts=3 #5(16,32) #6(48,64) #7(80,96)\n"
              "partial\n"
              "frame contacts=2 #0(120,3075) #1(2210,1800)\n"
              "frame contacts=0 \n");
}

TEST(DecodeToolTest, CaptureHexTranscriptDecodesOnlyItsReportLines) {
    // What `--capture --hex` prints: text lines around each report's bytes. Their letters beyond
    // a-f mark them as text; decoded, they used to make phantom frames.
    const std::string transcript =
        "Capturing. Touch the screen. Ctrl-C to stop.\n"
        "ELO Touch (04e7:0022): report 1: 2 finger slots\n"
        "569.219 len=14 contacts=2 #0(120,3075) #1(2210,1800)\n"
        "  " + twoFingers + "\n"
        "569.229 len=14 partial\n"
        "  0x" + noFinger.substr(1) + "\n";  // an x is allowed in a report line
    // Of the six lines, the two with report bytes give frames. The second of them starts with
    // "0x1": the x is skipped, and the digits 0 and 1 on either side of it make the report ID 01.
    EXPECT_EQ(decodeText(transcript), "frame contacts=2 #0(120,3075) #1(2210,1800)\nframe contacts=0 \n");
    EXPECT_FALSE(isReportLine("Capturing."));
    // Capital digits, the prefix in either case, commas and spaces are all allowed in a report
    // line.
    EXPECT_TRUE(isReportLine("0xAB 0XCD, ef"));
}

// Most rows pair a good descriptor with a file of reports that is refused. The last two turn this
// round, with good reports and a descriptor that is missing or has no touch screen.
TEST(DecodeToolTest, UnreadableFilesPrintWhyWithStatus1) {
    TempDir dir;
    const std::string fifo = dir.path() + "/fifo.txt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string reports = dir.write("r.txt", twoFingers + "\n");
    struct Row {
        std::string descriptor, reports, output;
    } rows[] = {
        {dataPath(eloDescriptor), dir.path() + "/missing.txt", "cannot read " + dir.path() + "/missing.txt (missing)\n"},
        {dataPath(eloDescriptor), fifo, "cannot read " + fifo + " (not a regular file)\n"},
        {dataPath(eloDescriptor), "/dev/zero", "cannot read /dev/zero (not a regular file)\n"},
        // The file is looked over before any report is decoded: no output before the refusal.
        {dataPath(eloDescriptor), dir.write("bad.txt", twoFingers + "\n\xFF\n"),
         "cannot read " + dir.path() + "/bad.txt (not UTF-8)\n"},
        {dataPath(eloDescriptor), dir.write("long.txt", std::string(TextLines::maxLineBytes + 1, '0')),
         "cannot read " + dir.path() + "/long.txt (too large)\n"},
        {dir.path() + "/d.hex", reports, "cannot read " + dir.path() + "/d.hex (missing)\n"},
        {dataPath("neg_pen_xppen_artist24.rdesc.hex"), reports, "no touch screen report\n"},
    };
    // A new stream for each row, so that the comparison also shows that nothing was printed before
    // the reason.
    for (const Row& row : rows) {
        std::ostringstream out;
        EXPECT_EQ(decodeMain(row.descriptor, row.reports, out), 1) << row.reports;
        EXPECT_EQ(out.str(), row.output);
    }
}

// The built executable.

TEST(ReportToolsExecutableTest, DescribeAndDecodeOutputAndStatus) {
    TempDir dir;
    const std::string reports = dir.write("reports.txt", "# two fingers, then a lift\n" + twoFingers + "\n" + noFinger + "\n");
    struct Row {
        std::vector<std::string> args;
        int status;
        std::string out;
    } rows[] = {
        {{"--describe", dataPath(eloDescriptor)}, 0, eloSummary + "\n"},
        {{"--describe", dataPath("neg_pen_xppen_artist24.rdesc.hex")}, 1, "no touch screen report\n"},
        {{"--describe", dir.path() + "/none.hex"}, 1, "cannot read " + dir.path() + "/none.hex (missing)\n"},
        {{"--describe", "/dev/zero"}, 1, "cannot read /dev/zero (not a regular file)\n"},
        {{"--decode", dataPath(eloDescriptor), reports}, 0,
         "frame contacts=2 #0(120,3075) #1(2210,1800)\nframe contacts=0 \n"},
        {{"--decode", dataPath(eloDescriptor), dir.path() + "/none.txt"}, 1,
         "cannot read " + dir.path() + "/none.txt (missing)\n"},
        {{"--decode", dir.path() + "/none.hex", reports}, 1, "cannot read " + dir.path() + "/none.hex (missing)\n"},
    };
    // The refusals are expected on standard output, and standard error has to stay empty for
    // failures too.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args[0] + " " + row.args[1]);
        testing::RunResult r = runQuorvia(row.args);
        EXPECT_EQ(r.status, row.status);
        EXPECT_EQ(r.out, row.out);
        EXPECT_EQ(r.err, "");
    }
}

// Compares the executable with a direct call for each .hex file in the data folder, so a new
// fixture is covered without writing down its description. Recordings have another extension and
// are skipped.
TEST(ReportToolsExecutableTest, DescribesEveryFixtureWithoutFailingHard) {
    for (const auto& entry : std::filesystem::directory_iterator(QUORVIA_TEST_DATA)) {
        if (entry.path().extension() != ".hex") continue;
        SCOPED_TRACE(entry.path().filename().string());
        int status = -1;
        const std::string expected = describeText(entry.path().string(), status);
        testing::RunResult r = runQuorvia({"--describe", entry.path().string()});
        EXPECT_EQ(r.status, status);
        EXPECT_EQ(r.out, expected);
        // The two ways agreeing is not enough, since both could fail alike. This demands a summary
        // or the plain refusal, so a fixture that cannot be read fails here.
        EXPECT_TRUE(expected.starts_with("report ") || expected == "no touch screen report\n") << expected;
    }
}

}  // namespace
}  // namespace quorvia
