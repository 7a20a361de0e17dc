// What `--describe` says of touch screens that wrap their contacts in other ways than one Finger
// collection each, and of screens with a pen.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "entry/DescribeTool.h"
#include "entry/EntryTestSupport.h"
#include "hid/DescriptorBuilder.h"

namespace quorvia {
namespace {

using testing::TempDir;
using testing::Wrapping;

// Writes bytes as the hex text that the describe mode reads, so a descriptor built in memory can
// go through a real file.
std::string hexText(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    for (std::uint8_t b : bytes) {
        // Two digits, a space and the terminating NUL fill the four characters exactly.
        char pair[4];
        std::snprintf(pair, sizeof pair, "%02x ", b);
        text += pair;
    }
    return text + "\n";
}

// Nothing but the wrapping departs from the default shape, so the three variants have to be
// described by the same line.
std::vector<std::uint8_t> fiveContacts(Wrapping wrapping) {
    testing::TouchScreenShape s;
    s.wrapping = wrapping;
    return testing::touchScreenDescriptor(s);
}

// Pens must neither add slots nor hide a finger report next to them: the mixed screen is described
// by its report 2 alone. A screen with just a stylus or a puck has no touch report and ends with
// status 1.
TEST(LayoutShapesTest, DescribeGivesEveryContactASlotAndIgnoresPens) {
    const std::string fiveSlots = "report 1: 5 finger slots, x 0...4095 (16 bits), y 0...4095, contact count\n";
    const std::string oneSlot = "report 2: 1 finger slot, x 0...4095 (16 bits), y 0...4095, no contact count\n";
    const std::string none = "no touch screen report\n";
    struct Row {
        const char* name;
        std::vector<std::uint8_t> descriptor;
        int status;
        std::string out;
    } rows[] = {
        {"a Finger collection per contact", fiveContacts(Wrapping::finger), 0, fiveSlots},
        {"Finger named on the first contact only", fiveContacts(Wrapping::firstFingerOnly), 0, fiveSlots},
        {"contacts in no collection", fiveContacts(Wrapping::none), 0, fiveSlots},
        {"a stylus report beside a finger report", testing::penScreenDescriptor(1, 2), 0, oneSlot},
        {"a stylus only", testing::penScreenDescriptor(1, 0), 1, none},
        {"a puck only", testing::penScreenDescriptor(1, 0, 0x21), 1, none},
    };
    TempDir dir;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row overwrites the same file, which is then described twice, by the function and by
        // the executable. Text and status must agree, so the command line adds nothing of its own.
        const std::string path = dir.write("shape.hex", hexText(row.descriptor));
        std::ostringstream out;
        EXPECT_EQ(describeMain(path, out), row.status);
        EXPECT_EQ(out.str(), row.out);

        const testing::RunResult run = testing::runQuorvia({"--describe", path});
        EXPECT_EQ(run.status, row.status);
        EXPECT_EQ(run.out, row.out);
        EXPECT_EQ(run.err, "");
    }
}

// The bit width is that of the field, not derived from the maximum: here 2047 fills its 11 bits,
// while the built screens above report 4095 in 16 bits.
TEST(LayoutShapesTest, DescribeCountsEveryContactOfARealScreenWithUnnamedContactCollections) {
    std::ostringstream out;
    EXPECT_EQ(describeMain(testing::dataPath("stantum_1f87_0002.rdesc.hex"), out), 0);
    EXPECT_EQ(out.str(), "report 3: 10 finger slots, x 0...2047 (11 bits), y 0...2047, contact count\n");
}

}  // namespace
}  // namespace quorvia
