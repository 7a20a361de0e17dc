// The tools on recordings of the Linux HID tools' recorder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "entry/DecodeTool.h"
#include "entry/DescribeTool.h"
#include "entry/EntryTestSupport.h"

namespace quorvia {
namespace {

using ::testing::HasSubstr;
using testing::dataPath;
using testing::readFile;
using testing::runQuorvia;
using testing::TempDir;

// A hand-made recording of the two-finger screen whose descriptor is in elo_04e7_0022.rdesc.hex:
// a two-finger tap, then a one-finger tap.
const std::string taps = "elo_04e7_0022.taps.hidrec";
const std::string eloSummary =
    "report 1: 2 finger slots, x 0...4095 (16 bits), y 0...4095, contact count, device mode switch";

// The recording with a pen tablet recorded before the touch screen, as device 0.
std::string twoDevices(const TempDir& dir) {
    // Each whitespace-separated word of the hex file is one byte. The count has to stand before
    // the bytes on the R: line, so both are gathered first, and the space put before each byte
    // also parts the count from the first one.
    std::size_t count = 0;
    std::istringstream hex(readFile(dataPath("neg_pen_xppen_artist24.rdesc.hex")));
    std::string bytes;
    for (std::string byte; hex >> byte; ++count) bytes += " " + byte;
    // The E: line follows the same pattern as R:, a time, then a byte count of 3, then those three
    // bytes.
    const std::string pen = "D: 0\nR: " + std::to_string(count) + bytes + "\nN: Pen Tablet\nE: 0.0 3 07 00 00\n";
    std::string touch = readFile(dataPath(taps));
    // The touch recording is cut in from its R: line on, so what stood before it is replaced by
    // the "D: 1" written here. Without an R: line find gives npos and substr throws, which fails
    // the test at once.
    return dir.write("two.hidrec", pen + "D: 1\n" + touch.substr(touch.find("R:")));
}

TEST(RecordingTools, DescribeDecodeAndReplayReadTheRecording) {
    // Six two-finger frames, a lift, three one-finger frames and a lift make the 11 frames that
    // the replay test below counts.
    const std::string frames = "frame contacts=2 #0(1800,2000) #1(2300,2000)\n";
    testing::RunResult describe = runQuorvia({"--describe", dataPath(taps)});
    EXPECT_EQ(describe.status, 0);
    EXPECT_EQ(describe.out, eloSummary + "\n");

    testing::RunResult decode = runQuorvia({"--decode", dataPath(taps)});
    EXPECT_EQ(decode.status, 0);
    std::string expected;
    for (int k = 0; k < 6; ++k) expected += frames;
    expected += "frame contacts=0 \n";
    for (int k = 0; k < 3; ++k) expected += "frame contacts=1 #0(1000,1000)\n";
    expected += "frame contacts=0 \n";
    EXPECT_EQ(decode.out, expected);

    // As the REPORTS of the two-argument form, with the descriptor given apart.
    testing::RunResult reports = runQuorvia({"--decode", dataPath("elo_04e7_0022.rdesc.hex"), dataPath(taps)});
    EXPECT_EQ(reports.status, 0);
    EXPECT_EQ(reports.out, expected);
}

TEST(RecordingTools, ReplayPlaysTheRecordingAtItsPace) {
    // The right click falls midway between the fingers: x (1800+2300)/2 = 2050 gives -1920 +
    // 2050/4095 * 1919 = -959.3, printed without its fraction as -959, and y 2000/4095 * 1079 =
    // 526.98 is printed as 526.
    testing::RunResult r = runQuorvia({"--replay", dataPath(taps)});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "replaying 11 frames over 0.78 s (scrollable=true)\n"
              "EVENT move -959,526\nEVENT move -959,526\nEVENT rightDown -959,526\nEVENT rightUp -959,526\n"
              "EVENT move -1451,263\nEVENT move -1451,263\nEVENT leftDown -1451,263\nEVENT leftUp -1451,263\n"
              "replay done\n");
    EXPECT_THAT(r.err, HasSubstr("two-finger tap: right click"));
}

TEST(RecordingTools, ARecordingOfSeveralDevicesUsesTheFirstTouchScreenAndSaysSo) {
    TempDir dir;
    const std::string path = twoDevices(dir);
    // The note is expected on standard error, so that standard output stays the same as for a
    // recording of one device.
    const std::string note =
        "the recording holds 2 devices; using device 1 (Elo TouchSystems 2700 IntelliTouch(r) USB Touchmonitor "
        "Interface)\n";
    testing::RunResult describe = runQuorvia({"--describe", path});
    EXPECT_EQ(describe.status, 0);
    EXPECT_EQ(describe.out, eloSummary + "\n");
    EXPECT_EQ(describe.err, note);

    testing::RunResult decode = runQuorvia({"--decode", path});
    EXPECT_EQ(decode.status, 0);
    EXPECT_EQ(decode.out.substr(0, decode.out.find('\n')), "frame contacts=2 #0(1800,2000) #1(2300,2000)");
    EXPECT_EQ(decode.err, note);
}

TEST(RecordingTools, RecordingsWithoutATouchScreen) {
    TempDir dir;
    const std::string penOnly = dir.write("pen.hidrec", "R: 3 05 01 09\nE: 0.0 1 01\n");
    // Both tools write to the same stream, so the text compared at the end holds one refusal from
    // each, in the order of the calls.
    std::ostringstream out;
    EXPECT_EQ(describeMain(penOnly, out), 1);
    EXPECT_EQ(decodeRecordingMain(penOnly, out), 1);
    EXPECT_EQ(out.str(), "no touch screen report\nno touch screen report\n");
}

}  // namespace
}  // namespace quorvia
