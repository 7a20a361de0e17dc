// The capture tool: its printing on its own, and `quorvia --capture` on hidraw touch screens in a
// umockdev testbed.
#include "entry/Capture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sstream>
#include <string>
#include <vector>

#include "hid/HIDDescriptor.h"
#include "hid/TouchDecoder.h"
#include "platform/linux/Subprocess.h"
#include "platform/linux/Testbed.h"
#include "support/TestData.h"

namespace quorvia {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The printer is built from out and args, so both are declared before it: members are initialised
// in declaration order, whatever the order of the initialiser list.
struct Printed {
    std::ostringstream out;
    std::vector<std::string> args;
    CapturePrinter printer;
    explicit Printed(std::vector<std::string> arguments)
        : args(std::move(arguments)), printer(out, args) {}
};

// Each contact is its ID, x and y, printed as #ID(x,y): the first one comes out as #0(1180,2210).
const Frame twoContacts{{0, 1180, 2210}, {1, 2470, 2190}};

// Times are rounded to three decimals, so 4521.4121 prints as 4521.412. An empty frame still gets
// a line, which ends in a space because no contact follows the count.
TEST(CapturePrinterTest, FrameLinesWithoutHex) {
    Printed p({"quorvia", "--capture"});
    p.printer.report(Bytes{0x01, 0x02}, FrameView(twoContacts), 4521.337);
    p.printer.report(Bytes{0x01, 0x00}, FrameView(), 4521.4121);
    EXPECT_EQ(p.out.str(), "4521.337 contacts=2 #0(1180,2210) #1(2470,2190)\n4521.412 contacts=0 \n");
}

TEST(CapturePrinterTest, RepeatedReportPrintsOnceAndPartialsStillCountAsHandled) {
    Printed p({"quorvia", "--capture"});
    const Frame one{{5, 10, 20}};
    p.printer.report(Bytes{0x01, 0xaa}, FrameView(one), 1.0);
    p.printer.report(Bytes{0x01, 0xaa}, FrameView(one), 1.01);  // the same report again
    p.printer.report(Bytes{0x02, 0x01}, std::nullopt, 1.02);    // partial: no line
    p.printer.report(Bytes{0x02, 0x01}, std::nullopt, 1.03);
    p.printer.report(Bytes{0x01, 0xaa}, FrameView(one), 1.04);  // differs from the partial
    EXPECT_EQ(p.out.str(), "1.000 contacts=1 #5(10,20)\n1.040 contacts=1 #5(10,20)\n");
}

// With hex, a partial report gets its own two lines, and a report of no bytes leaves a second line
// holding only the two-space indent.
TEST(CapturePrinterTest, WithHexEveryNewReportPrintsTwoLines) {
    Printed p({"quorvia", "--hex", "--capture"});
    p.printer.report(Bytes{0x01, 0x0a, 0xff}, FrameView(twoContacts), 2.5);
    p.printer.report(Bytes{0x05}, std::nullopt, 2.6);
    p.printer.report(Bytes{}, FrameView(), 2.7);
    EXPECT_EQ(p.out.str(),
              "2.500 len=3 contacts=2 #0(1180,2210) #1(2470,2190)\n  01 0a ff\n"
              "2.600 len=1 partial \n  05\n"
              "2.700 len=0 contacts=0 \n  \n");
}

// Neither report equals the one before it, so none of the six is dropped. Comparing sizes is
// enough since both contacts print with the same number of digits: 6 lines of 25 characters make
// 150.
TEST(CapturePrinterTest, TwoScreensSendingAlternatelyAlwaysPrint) {
    Printed p({"quorvia", "--capture"});
    const Frame a{{0, 1, 1}};
    const Frame b{{0, 2, 2}};
    for (int i = 0; i < 3; ++i) {
        p.printer.report(Bytes{0x01, 0x01}, FrameView(a), 1);
        p.printer.report(Bytes{0x01, 0x02}, FrameView(b), 1);
    }
    EXPECT_EQ(p.out.str().size(), 6 * std::string("1.000 contacts=1 #0(1,1)\n").size());
}

// ---- the tool itself ----

class CaptureToolTest : public ::testing::Test {
protected:
    // Outside the testbed process the pointer stays null, so each test runs QUORVIA_IN_TESTBED()
    // before it touches testbed.
    void SetUp() override {
        if (testing::inTestbedProcess()) testbed = std::make_unique<testing::Testbed>();
    }
    static testing::FakeTouchScreen bench() {
        testing::FakeTouchScreen screen;
        screen.name = "Bench Panel";
        screen.descriptor = testing::fixtureBytes("touch10_bench.rdesc.hex");
        screen.eventNodes = 0;
        return screen;
    }
    std::unique_ptr<testing::Testbed> testbed;
};

TEST_F(CaptureToolTest, PrintsScreensAndNewReportsWithTheirBytes) {
    QUORVIA_IN_TESTBED();
    const testing::FakeTouchScreen screen = bench();
    const testing::FakeDevice device = testbed->add(screen);
    // The same descriptor that the fake screen presents gives the layout here, so the expected
    // summary and the report bytes follow the fixture instead of being written out by hand.
    const TouchLayout layout = *TouchLayout::from(HIDDescriptor(screen.descriptor));
    testing::Subprocess tool({QUORVIA_EXE, "--capture", "--hex"});
    ASSERT_TRUE(tool.started());
    ASSERT_TRUE(tool.waitForOut("Capturing. Touch the screen. Ctrl-C to stop.\nBench Panel: " + layout.summary() + "\n"))
        << tool.out() << tool.err();
    EXPECT_TRUE(tool.waitForErr("touch screen connected: Bench Panel (04e7:0022), " + layout.summary())) << tool.err();

    // One finger at raw (100, 200) with contact ID 7, then the same report again, then a lift.
    auto report = [&](bool touching) {
        // Works in a 64-byte buffer whose bit offsets leave out the report ID. Every field written
        // must end within it, as put() does not check; the buffer is cut to length afterwards.
        Bytes data(64, 0);
        // Writes a value lowest bit first, across byte borders where needed: 5 at bit offset 14
        // sets bits 14 and 16, which are 0x40 in byte 1 and 0x01 in byte 2. A field the layout
        // lacks is skipped.
        auto put = [&data](const std::optional<HIDField>& f, std::int64_t value) {
            if (!f) return;
            for (int b = 0; b < f->bitSize; ++b) {
                if ((value >> b) & 1) data[static_cast<std::size_t>((f->bitOffset + b) / 8)] |= 1u << ((f->bitOffset + b) % 8);
            }
        };
        const TouchLayout::Slot& s = layout.slots[0];
        if (touching) {
            put(s.tip, 1);
            put(s.confidence, 1);
            put(s.contactID, 7);
            put(s.x, 100);
            put(s.y, 200);
        }
        put(layout.contactCount, touching ? 1 : 0);
        std::int64_t bits = 0;
        // The report ends with whichever y field or contact count reaches furthest, rounded up to
        // whole bytes: 81 bits become 11 bytes.
        for (const TouchLayout::Slot& slot : layout.slots) bits = std::max<std::int64_t>(bits, slot.y.bitOffset + slot.y.bitSize);
        if (layout.contactCount) bits = std::max<std::int64_t>(bits, layout.contactCount->bitOffset + layout.contactCount->bitSize);
        data.resize(static_cast<std::size_t>((bits + 7) / 8));
        // The ID goes in last because it moves every byte along by one, and the offsets used above
        // do not count it.
        if (layout.usesReportIDs) data.insert(data.begin(), layout.reportID);
        return data;
    };
    const Bytes touch = report(true);
    const Bytes lift = report(false);
    auto hex = [](const Bytes& bytes) {
        std::string text;
        // Room for a space, two hex digits and the terminating null.
        char digits[4];
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            std::snprintf(digits, sizeof digits, i == 0 ? "%02x" : " %02x", bytes[i]);
            text += digits;
        }
        return text;
    };
    // A decoder of the test's own supplies the ID and coordinates to expect, so the raw 7, 100 and
    // 200 need not be what the tool prints.
    TouchDecoder decoder(layout);
    const std::optional<FrameView> frame = decoder.decode(touch);
    ASSERT_TRUE(frame && frame->size() == 1);
    const Contact c = (*frame)[0];
    // The expected text starts after the time, which the test cannot know in advance.
    const std::string touchLine = " len=" + std::to_string(touch.size()) + " contacts=1 #" + std::to_string(c.id) + "(" +
                                  std::to_string(c.x) + "," + std::to_string(c.y) + ")\n  " + hex(touch) + "\n";
    const std::string liftLine = " len=" + std::to_string(lift.size()) + " contacts=0 \n  " + hex(lift) + "\n";

    testbed->send(device, touch);
    ASSERT_TRUE(tool.waitForOut(touchLine)) << tool.out();
    testbed->send(device, touch);
    // The condition never holds, so this reads for the full 0.3 seconds. A line for the repeated
    // report would get time to appear before the lift is sent.
    tool.readUntil([] { return false; }, 0.3);
    testbed->send(device, lift);
    ASSERT_TRUE(tool.waitForOut(liftLine)) << tool.out();
    // The repeated report printed nothing: the lift follows the touch directly.
    const std::size_t touchAt = tool.out().find(touchLine);
    const std::string rest = tool.out().substr(touchAt + touchLine.size());
    // liftLine itself begins with " len=", so the two positions agree only if no other report was
    // printed between touch and lift.
    EXPECT_EQ(rest.find(" len="), rest.find(liftLine)) << tool.out();

    testbed->remove(device);
    EXPECT_TRUE(tool.waitForErr("touch screen disconnected: Bench Panel")) << tool.err();
    const int status = tool.stop(SIGINT);
    // The tool must die of SIGINT itself rather than exit with a code.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    EXPECT_NE(tool.err().find("touch screens opened exclusively"), std::string::npos);
    // Checked after the removal, so losing the only screen must not bring up the waiting message
    // either.
    EXPECT_EQ(tool.err().find("no touch screen connected"), std::string::npos);
}

TEST_F(CaptureToolTest, WithoutScreensSaysSoOnceAndWaitsForOne) {
    QUORVIA_IN_TESTBED();
    testing::Subprocess tool({QUORVIA_EXE, "--capture"});
    ASSERT_TRUE(tool.waitForOut("Capturing. Touch the screen. Ctrl-C to stop.\n")) << tool.err();
    ASSERT_TRUE(tool.waitForErr("no touch screen connected; waiting\n")) << tool.err();
    // Plugged in only after the waiting message was seen, so the tool has to pick up a screen that
    // arrives while it runs.
    testbed->add(bench());
    const TouchLayout layout = *TouchLayout::from(HIDDescriptor(bench().descriptor));
    ASSERT_TRUE(tool.waitForOut("Bench Panel: " + layout.summary() + "\n")) << tool.out() << tool.err();
    tool.stop(SIGTERM);
    std::size_t waiting = 0;
    // Counts every occurrence by searching on from one past the last match; a message repeated
    // while waiting would make it more than one.
    for (std::size_t at = tool.err().find("no touch screen connected"); at != std::string::npos;
         at = tool.err().find("no touch screen connected", at + 1)) {
        ++waiting;
    }
    EXPECT_EQ(waiting, 1u);
}

TEST_F(CaptureToolTest, ExitsWithStatusOneWhenNoScreenCanBeOpened) {
    QUORVIA_IN_TESTBED();
    testing::FakeTouchScreen screen = bench();
    // The screen is present in the testbed but has no device node, hence "No such file or
    // directory" in the expected error.
    screen.node = false;
    testbed->add(screen);
    testing::Subprocess tool({QUORVIA_EXE, "--capture"});
    const int status = tool.wait(20);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(
        tool.err().find("cannot open touch screens: No such file or directory (permission to read /dev/hidraw*?)"),
        std::string::npos)
        << tool.err();
    // Not even the "Capturing." line may appear when opening fails.
    EXPECT_EQ(tool.out(), "");
}

}  // namespace
}  // namespace quorvia
