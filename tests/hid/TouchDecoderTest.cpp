/*
 * Turns touch reports into frames of contacts and checks the result. A TouchScreenShape describes
 * a screen, and from it come both the descriptor, which decoderFor turns into a layout and a
 * decoder, and the reports sent to that decoder. The decoder keeps a frame in progress between
 * calls, so the reports of one sequence must go to the same decoder in order, while independent
 * cases get a new one. No value means that no frame is complete; an empty Frame is a complete one
 * without contacts.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "hid/DescriptorBuilder.h"
#include "hid/TouchDecoder.h"
#include "support/AllocationCounter.h"

namespace quorvia {
namespace {

using testing::Finger;
using testing::TouchScreenShape;
using Bytes = std::vector<std::uint8_t>;

TouchDecoder decoderFor(const TouchScreenShape& shape) {
    std::optional<TouchLayout> layout = TouchLayout::from(HIDDescriptor(testing::touchScreenDescriptor(shape)));
    // The fatal assertions of GoogleTest need a function returning void, so this records a plain
    // failure and goes on with an empty layout instead of reading a missing one.
    if (!layout) ADD_FAILURE() << "the test touch screen has no layout";
    return TouchDecoder(layout.value_or(TouchLayout{}));
}

std::optional<Frame> decode(TouchDecoder& decoder, const Bytes& report) {
    const std::optional<FrameView> view = decoder.decode(report);
    if (!view) return std::nullopt;
    // The view is good only until the decoder's next call; the copy can be compared at any time.
    return Frame(view->begin(), view->end());
}

Finger at(int id, int x, int y) {
    return Finger{true, id, x, y};
}
Finger lifted() {
    return Finger{false, 0, 0, 0};
}

// Five fingers, all touching, with IDs 10 + slot index.
std::vector<Finger> allFive(int base = 0) {
    std::vector<Finger> f;
    // With base 5 the slots hold identifiers 15 to 19, X 500 to 900 and Y 1000 to 1800, so they
    // share no identifier with those of base 0.
    for (int i = 0; i < 5; ++i) f.push_back(at(10 + base + i, 100 * (base + i), 200 * (base + i)));
    return f;
}

// Gives the contacts expected from the first `count` slots. Lifted fingers use up a slot but give
// no contact, and a count beyond the list ends at its last finger. Positions are taken over
// unscaled, which is right only for axes of 0...4095.
Frame contactsOf(const std::vector<Finger>& fingers, std::size_t count) {
    Frame out;
    for (std::size_t i = 0; i < count && i < fingers.size(); ++i) {
        if (fingers[i].touching) out.push_back(Contact{fingers[i].id, fingers[i].x, fingers[i].y});
    }
    return out;
}

// A sequence of reports to one decoder and what each must give.
struct Step {
    Bytes report;
    std::optional<Frame> expected;
};
struct Case {
    const char* name;
    std::vector<Step> steps;
};

TEST(TouchDecoder, FramesOfAFiveSlotScreenWithContactCount) {
    const TouchScreenShape s;  // report ID 1, five slots, tip, contact ID, 0...4095, 8-bit count
    const auto report = [&](int count, std::vector<Finger> fingers) { return testing::touchReport(s, count, fingers); };
    const std::vector<Finger> first = allFive();
    const std::vector<Finger> second = allFive(5);
    const Frame firstFive = contactsOf(first, 5);
    // Seven contacts need two reports of five slots: all five of the first and the first two of
    // the second. The other three touching slots of the second must be left out.
    Frame hybrid = firstFive;
    hybrid.push_back(Contact{15, 500, 1000});
    hybrid.push_back(Contact{16, 600, 1200});

    // The steps of a case build on each other. After count 65 the frame of seven is gone, so the
    // count 0 report that follows is read as an idle one and gives its own five contacts instead
    // of the hybrid. With count 64 the two reports cover ten slots of 64, so no frame is complete
    // yet. In the short report the first slot reads as identifier 9 at 16, 32, while the second
    // ends within its X and is left out.
    const Case cases[] = {
        {"one report with all fingers", {{report(5, first), firstFive}}},
        {"count 3 of 5 reads only three slots", {{report(3, first), contactsOf(first, 3)}}},
        {"lifted slots are left out", {{report(3, {at(1, 5, 6), lifted(), at(3, 7, 8)}), Frame{{1, 5, 6}, {3, 7, 8}}}}},
        {"count 0 when idle reads every slot",
         {{report(0, {}), Frame{}}, {report(0, {lifted(), at(2, 1, 1)}), Frame{{2, 1, 1}}}}},
        {"hybrid frame over two reports",
         {{report(7, first), std::nullopt}, {report(0, second), hybrid}, {report(1, first), contactsOf(first, 1)}}},
        {"count 65 drops the frame in progress",
         {{report(7, first), std::nullopt},
          {report(65, first), std::nullopt},
          {report(0, second), contactsOf(second, 5)}}},
        {"count 64 is accepted", {{report(64, first), std::nullopt}, {report(0, second), std::nullopt}}},
        {"new count during a frame starts afresh",
         {{report(7, first), std::nullopt}, {report(2, second), contactsOf(second, 2)}}},
        {"foreign or empty report leaves the frame alone",
         {{report(7, first), std::nullopt},
          {Bytes{2, 1, 1, 1, 1, 1, 1, 1}, std::nullopt},
          {Bytes{}, std::nullopt},
          {report(0, second), hybrid}}},
        {"too short for the count: a frame of every slot it can read",
         {{Bytes{1, 1, 9, 0x10, 0, 0x20, 0, 1, 8, 0x30}, Frame{{9, 16, 32}}}}},
    };
    for (const Case& c : cases) {
        // One decoder per case: a frame left unfinished by one case would otherwise run into the
        // next.
        TouchDecoder decoder = decoderFor(s);
        for (std::size_t k = 0; k < c.steps.size(); ++k) {
            EXPECT_EQ(decode(decoder, c.steps[k].report), c.steps[k].expected) << c.name << ", report " << k;
        }
    }
}

TEST(TouchDecoder, NegativeCountFromASignedFieldDropsTheFrame) {
    TouchScreenShape s;
    s.signedCount = true;
    TouchDecoder decoder = decoderFor(s);
    const std::vector<Finger> fingers = allFive();
    EXPECT_EQ(decode(decoder, testing::touchReport(s, 7, fingers)), std::nullopt);
    EXPECT_EQ(decode(decoder, testing::touchReport(s, 0xFF, fingers)), std::nullopt);  // -1
    // The frame of seven was dropped by the -1, so this count 0 report stands alone and all five
    // slots are read.
    EXPECT_EQ(decode(decoder, testing::touchReport(s, 0, fingers)), contactsOf(fingers, 5));
}

TEST(TouchDecoder, EveryReportIsAFrameWithoutContactCount) {
    TouchScreenShape s;
    s.contactCount = false;
    s.fingers = 2;
    TouchDecoder decoder = decoderFor(s);
    EXPECT_EQ(decode(decoder, testing::touchReport(s, 0, {at(4, 1, 2)})), (Frame{{4, 1, 2}}));
    // Without a count no report waits for another: one without fingers is a complete, empty frame,
    // not a missing one.
    EXPECT_EQ(decode(decoder, testing::touchReport(s, 0, {})), Frame{});
}

TEST(TouchDecoder, WholeReportIsDataWithoutReportIDs) {
    TouchScreenShape s;
    s.reportID = 0;
    s.fingers = 1;
    TouchDecoder decoder = decoderFor(s);
    EXPECT_EQ(decode(decoder, testing::touchReport(s, 1, {at(4, 1, 2)})), (Frame{{4, 1, 2}}));
    // With report IDs an empty report is foreign and gives no frame. Here there is no ID to miss,
    // so it gives an empty one.
    EXPECT_EQ(decode(decoder, Bytes{}), Frame{});  // nothing readable: every slot read, none touches
}

// Tip decides when the screen has it, otherwise in range, and a slot with neither is taken as
// touching. Two rows send the same finger, not touching but with identifier and position filled
// in: it is left out where in range says so and kept where no field can say so.
TEST(TouchDecoder, WhichSlotsTouch) {
    struct Row {
        const char* name;
        bool tip, inRange, contactID;
        Finger finger;
        Frame expected;
    } rows[] = {
        {"tip set", true, false, true, at(7, 1, 2), {{7, 1, 2}}},
        {"tip clear", true, false, true, lifted(), {}},
        {"in range without tip", false, true, true, at(7, 1, 2), {{7, 1, 2}}},
        {"out of range without tip", false, true, true, Finger{false, 7, 1, 2}, {}},
        {"neither field: always touching", false, false, true, Finger{false, 7, 1, 2}, {{7, 1, 2}}},
        {"no contact ID: the slot index", true, false, false, at(0, 1, 2), {{0, 1, 2}}},
    };
    for (const Row& row : rows) {
        TouchScreenShape s;
        s.fingers = 1;
        s.tip = row.tip;
        s.inRange = row.inRange;
        s.contactID = row.contactID;
        TouchDecoder decoder = decoderFor(s);
        EXPECT_EQ(decode(decoder, testing::touchReport(s, 1, {row.finger})), row.expected) << row.name;
    }
    // The second of two slots without contact IDs is number 1.
    TouchScreenShape two;
    two.fingers = 2;
    two.contactID = false;
    TouchDecoder decoder = decoderFor(two);
    // Count 1 reads only the first slot, which is lifted. Count 2 reaches the second, whose index
    // 1 becomes its identifier.
    EXPECT_EQ(decode(decoder, testing::touchReport(two, 1, {lifted(), at(0, 3, 4)})), Frame{});
    EXPECT_EQ(decode(decoder, testing::touchReport(two, 2, {lifted(), at(0, 3, 4)})), (Frame{{1, 3, 4}}));
}

TEST(TouchDecoder, ScalesToTheContactRangeRoundingHalvesUp) {
    TouchScreenShape s;
    s.fingers = 1;
    s.xMin = 100;
    s.xMax = 1100;
    s.yMin = -1000;  // a signed axis
    s.yMax = 1000;
    // Raw 600 gives (600 - 100) * 4095 / 1000 = 2047.5, rounded up to 2048, and 101 gives 4.095,
    // rounded to 4. 50 and 1200 lie outside the axis and are held at its ends.
    const std::pair<int, int> xRows[] = {{600, 2048}, {100, 0}, {50, 0}, {1100, 4095}, {1200, 4095}, {101, 4}};
    for (auto [raw, scaled] : xRows) {
        TouchDecoder decoder = decoderFor(s);
        const std::optional<Frame> frame = decode(decoder, testing::touchReport(s, 1, {at(0, raw, 0)}));
        ASSERT_TRUE(frame && frame->size() == 1) << raw;
        EXPECT_EQ((*frame)[0].x, scaled) << "raw " << raw;
        // (0 + 1000) * 4095 / 2000 is again 2047.5 and rounds up.
        EXPECT_EQ((*frame)[0].y, 2048) << "raw y 0 is the middle";
    }
    TouchDecoder decoder = decoderFor(s);
    const std::optional<Frame> low = decode(decoder, testing::touchReport(s, 1, {at(0, 600, -1000)}));
    ASSERT_TRUE(low);
    EXPECT_EQ((*low)[0].y, 0);
}

TEST(TouchDecoder, SteadyStateDecodingAllocatesNothing) {
    TouchScreenShape s;
    s.fingers = 10;
    TouchDecoder decoder = decoderFor(s);
    std::vector<Finger> ten;
    for (int i = 0; i < 10; ++i) ten.push_back(at(i, 40 * i, 30 * i));
    const Bytes full = testing::touchReport(s, 10, ten);
    const Bytes firstHalf = testing::touchReport(s, 64, ten);
    // Follow-up reports carry other identifiers: a frame keeps one contact per identifier.
    std::vector<Bytes> followUps;
    // The six follow-ups use identifiers 10 to 69, and the first report 0 to 9. Together the seven
    // reports offer 70 contacts for a count of 64, so only four are taken from the last.
    for (int r = 1; r <= 6; ++r) {
        std::vector<Finger> next;
        for (int i = 0; i < 10; ++i) next.push_back(at(10 * r + i, 40 * i, 30 * i));
        followUps.push_back(testing::touchReport(s, 0, next));
    }
    // The counter is read after all reports are built, so that only decoding is measured.
    const long before = testing::heapAllocations.load();
    std::size_t contacts = 0;
    for (int k = 0; k < 100; ++k) {
        // This calls the decoder directly, since the decode helper above copies each frame into a
        // vector and would allocate.
        if (auto frame = decoder.decode(full)) contacts += frame->size();
        // The largest possible frame: 64 contacts over seven reports.
        decoder.decode(firstHalf);
        for (const Bytes& followUp : followUps) {
            if (auto frame = decoder.decode(followUp)) contacts += frame->size();
        }
    }
    EXPECT_EQ(testing::heapAllocations.load() - before, 0);
    EXPECT_EQ(contacts, 100u * (10 + 64));
}

TEST(TouchDecoder, FrameViewStaysValidUntilTheNextCall) {
    TouchScreenShape s;
    s.fingers = 2;
    TouchDecoder decoder = decoderFor(s);
    // The report is a temporary and gone before the view is read, so the contacts must not depend
    // on it.
    const std::optional<FrameView> a = decoder.decode(testing::touchReport(s, 2, {at(1, 1, 1), at(2, 2, 2)}));
    ASSERT_TRUE(a);
    EXPECT_EQ(Frame(a->begin(), a->end()), (Frame{{1, 1, 1}, {2, 2, 2}}));
}

}  // namespace
}  // namespace quorvia
