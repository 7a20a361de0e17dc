/*
 * Checks the bytes built for the Device Mode feature report, first by calling multiTouchModeReport
 * on hand-made fields, then through a TouchInput on a simulated port. The direct tests cover where
 * the value 2 lands and how long a report may get. The last test follows a report that is too long
 * through to the log and the list of screens.
 */
#include "input/ModeReport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "input/InputTestSupport.h"
#include "input/TouchInput.h"
#include "platform/sim/SimHidDevices.h"
#include "platform/sim/VirtualScheduler.h"

namespace quorvia {
namespace {

using Bytes = std::vector<std::uint8_t>;

HIDField modeField(std::uint8_t reportID, std::int32_t bitOffset, std::int32_t bitSize) {
    HIDField f;
    f.kind = HIDField::Kind::feature;
    f.usagePage = HIDUsage::digitizer;
    f.usage = HIDUsage::deviceMode;
    f.reportID = reportID;
    f.bitOffset = bitOffset;
    f.bitSize = bitSize;
    return f;
}

TEST(ModeReport, ModeFieldHoldsTwoAndEveryOtherBitIsZero) {
    struct Row {
        const char* name;
        HIDField field;
        Bytes report;
    };
    // The value 2 is shifted by the bit offset: 2 << 3 gives 0x10, and 16 bits at offset 4 end at
    // bit 20, so three data bytes follow the ID.
    const Row rows[] = {
        {"8 bits at offset 0 in report 3", modeField(3, 0, 8), {0x03, 0x02}},
        {"8 bits at offset 8 in report 0: no report ID byte", modeField(0, 8, 8), {0x00, 0x02}},
        {"1 bit cannot hold 2 and is sent as 0", modeField(5, 0, 1), {0x05, 0x00}},
        {"2 bits at offset 3", modeField(4, 3, 2), {0x04, 0x10}},
        {"16 bits at offset 4 end in the third byte", modeField(6, 4, 16), {0x06, 0x20, 0x00, 0x00}},
        {"bit 1 of the field falls in the next byte", modeField(2, 7, 8), {0x02, 0x00, 0x01}},
        {"a field of no bits still sends one byte", modeField(0, 0, 0), {0x00}},
        {"a negative offset counts as 0", modeField(1, -5, 8), {0x01, 0x02}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(multiTouchModeReport(row.field), std::optional<Bytes>(row.report));
    }
}

TEST(ModeReport, DataLongerThanTheLimitGivesNoReport) {
    // The limit counts data bytes without the report ID, hence the + 1 in the size below. Offset
    // limitBits - 8 ends exactly on the limit, and limitBits - 7 ends one bit past it.
    constexpr auto limitBits = static_cast<std::int32_t>(maxModeReportBytes * 8);

    const std::optional<Bytes> atLimit = multiTouchModeReport(modeField(9, limitBits - 8, 8));
    ASSERT_TRUE(atLimit);
    ASSERT_EQ(atLimit->size(), maxModeReportBytes + 1);
    EXPECT_EQ(atLimit->front(), 9);
    EXPECT_EQ(atLimit->back(), 0x02);

    EXPECT_FALSE(multiTouchModeReport(modeField(9, limitBits - 7, 8)));
    EXPECT_FALSE(multiTouchModeReport(modeField(0, limitBits, 1)));
    // Offset plus size exceeds what 32 bits can hold, so a wrapped sum would look short enough.
    EXPECT_FALSE(multiTouchModeReport(modeField(9, INT32_MAX, INT32_MAX)));
}

TEST(ModeReport, DeviceManagerSendsNoOverLongReportAndStillUsesTheScreen) {
    using testing::touchScreenDescriptor;
    testing::LogRecorder log;
    SimHidDevices hid;
    VirtualScheduler clock;
    TouchInput input(hid, clock, {});
    ASSERT_TRUE(input.start());
    // 255 constant fields of 255 bits put the Device Mode field 8 KB into feature report 3.
    hid.plug(SimHidDevices::touchScreen(
        "Panel", 0x04e7, 0x0020,
        touchScreenDescriptor(2, true, "85 03 75 ff 96 ff 00 b1 03 09 52 15 00 25 0a 75 08 95 01 b1 02")));

    // Only the mode switch is given up.
    EXPECT_TRUE(hid.sentReports().empty());
    EXPECT_EQ(log.count("could not set multi-touch mode (its feature report is too long)"), 1u);
    EXPECT_EQ(log.count("multi-touch mode enabled"), 0u);
    EXPECT_EQ(input.screens().size(), 1u);
}

}  // namespace
}  // namespace quorvia
