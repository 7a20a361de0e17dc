/*
 * Feeds lines of recorded HID traffic to HidRecording and checks what it makes of them. read takes
 * one line, returns its kind and updates the state: the device chosen by the last D: line, the
 * descriptor and name of each device, and the latest event. Lines must therefore be read in their
 * order in the recording. isRecordingLine judges a single line without any such state.
 */
#include "hid/HidRecording.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvia {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(HidRecording, ReadsEachKindOfLine) {
    struct Row {
        const char* line;
        HidRecording::Line kind;
    };
    // A line with a known letter but a malformed rest is other, not an error. Times are plain
    // non-negative decimals, so inf, 1e3 and -1.0 are refused, while a trailing carriage return
    // does no harm.
    const Row rows[] = {
        {"# a comment", HidRecording::Line::other},
        {"N: Elo Touch", HidRecording::Line::other},
        {"P: usb-0000:00:14.0-1/input0", HidRecording::Line::other},
        {"I: 3 04e7 0022", HidRecording::Line::other},
        {"D: 1", HidRecording::Line::device},
        {"D: -1", HidRecording::Line::other},
        {"R: 3 05 0d 09", HidRecording::Line::descriptor},
        {"R: 2 05 0d 09", HidRecording::Line::descriptor},  // the length bounds the bytes
        {"R: x 05", HidRecording::Line::other},
        {"R: 2 05 0x0d", HidRecording::Line::other},
        {"R: 99999999 05", HidRecording::Line::other},
        {"E: 000001.250000 3 01 02 03", HidRecording::Line::event},
        {"E: 1.5 2 01 02\r", HidRecording::Line::event},
        {"E: -1.0 1 01", HidRecording::Line::other},
        {"E: inf 1 01", HidRecording::Line::other},
        {"E: 1e3 1 01", HidRecording::Line::other},
        {"E: 1.0", HidRecording::Line::other},
        {"", HidRecording::Line::other},
        {"R:", HidRecording::Line::other},
    };
    for (const Row& row : rows) {
        // A fresh recording for each row shows that the kind comes from the line alone: an event
        // counts as one even with no device or descriptor before it.
        HidRecording recording;
        EXPECT_EQ(recording.read(row.line), row.kind) << row.line;
    }
}

TEST(HidRecording, KeepsDescriptorsAndNamesByDeviceAndTagsEvents) {
    HidRecording r;
    // R: and N: lines belong to the device of the D: line before them, in either order. The spaces
    // after Touch are dropped from the name.
    for (const char* line : {"D: 0", "R: 2 05 0d", "N: Pen", "D: 1", "R: 3 05 0d 09", "N: Touch  "}) r.read(line);
    ASSERT_EQ(r.devices().size(), 2u);
    EXPECT_EQ(r.devices().at(0).descriptor, (Bytes{0x05, 0x0d}));
    EXPECT_EQ(r.devices().at(0).name, "Pen");
    EXPECT_EQ(r.devices().at(1).name, "Touch");

    ASSERT_EQ(r.read("E: 000002.500000 4 01 ff 00 7f"), HidRecording::Line::event);
    // The event line names no device; it gets 1 from the last D: line. Choosing device 0 below
    // moves the next event there.
    EXPECT_EQ(r.currentDevice(), 1);
    EXPECT_DOUBLE_EQ(r.eventTime(), 2.5);
    EXPECT_EQ(Bytes(r.eventBytes().begin(), r.eventBytes().end()), (Bytes{0x01, 0xff, 0x00, 0x7f}));
    r.read("D: 0");
    r.read("E: 3.0 1 02");
    EXPECT_EQ(r.currentDevice(), 0);
}

TEST(HidRecording, AFileIsARecordingByItsRAndELines) {
    EXPECT_TRUE(isRecordingLine("R: 1 05"));
    EXPECT_TRUE(isRecordingLine("E: 0.0 1 05"));
    EXPECT_FALSE(isRecordingLine(" R: 1 05"));
    EXPECT_FALSE(isRecordingLine("05 0d 09 04"));
    EXPECT_FALSE(isRecordingLine("D: 0"));
}

}  // namespace
}  // namespace quorvia
