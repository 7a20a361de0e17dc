/*
 * Derives touch layouts from HID report descriptors and checks them: which report carries the
 * contacts, where the fields of each slot lie, and whether there are a contact count, a device
 * mode feature and a physical size. Descriptors come from fixture files, from the shape builder or
 * from chains of Items, and layoutOf takes them all as bytes. Bit offsets count from the first
 * data bit, after any report ID byte. Some tests go on to decode reports with the layout found,
 * which shows that its fields also read the right values.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hid/DescriptorBuilder.h"
#include "hid/TouchDecoder.h"
#include "hid/TouchLayout.h"
#include "support/TestData.h"

namespace quorvia {
namespace {

using testing::Items;
using Bytes = std::vector<std::uint8_t>;

std::optional<TouchLayout> layoutOf(const Bytes& bytes) {
    // The parsed descriptor is a temporary that ends with this call, so the layout must hold its
    // own copies of the fields.
    return TouchLayout::from(HIDDescriptor(bytes));
}

TEST(TouchLayoutFixtures, EveryTouchScreenGivesALayoutAndNegativesGiveNone) {
    const std::vector<std::string> names = testing::fixtureNames();
    // Without this a missing or empty fixture directory would give no names, and the loop would
    // pass without checking anything.
    ASSERT_GE(names.size(), 29u);
    for (const std::string& name : names) {
        const std::optional<TouchLayout> layout = layoutOf(testing::fixtureBytes(name));
        if (name.starts_with("neg_")) {
            EXPECT_FALSE(layout) << name;
            continue;
        }
        ASSERT_TRUE(layout) << name;
        EXPECT_FALSE(layout->slots.empty()) << name;
        for (const TouchLayout::Slot& slot : layout->slots) {
            // The range must be more than a single value, as scaling a position to 0...4095
            // divides by maximum minus minimum.
            EXPECT_LT(slot.x.logicalMin, slot.x.logicalMax) << name;
            EXPECT_LT(slot.y.logicalMin, slot.y.logicalMax) << name;
            // A frame is read from a single report, so a slot's fields must lie in the one the
            // layout names.
            EXPECT_EQ(slot.x.reportID, layout->reportID) << name;
        }
        // Real screens send their contacts in report order, and fill the first slots first.
        for (std::size_t i = 1; i < layout->slots.size(); ++i) {
            EXPECT_LT(layout->slots[i - 1].x.bitOffset, layout->slots[i].x.bitOffset) << name << " slot " << i;
        }
    }
}

// Whatever a touch screen sends, contacts stay in 0...4095.
TEST(TouchLayoutFixtures, EveryFixtureDecodesExtremeReportsIntoTheContactRange) {
    for (const std::string& name : testing::fixtureNames()) {
        const std::optional<TouchLayout> layout = layoutOf(testing::fixtureBytes(name));
        if (!layout) continue;
        TouchDecoder decoder(*layout);
        // The fills give all bits clear, the lowest bit of each byte, all but the highest, the
        // highest alone, and all set, so that signed and unsigned fields both meet their ends. The
        // lengths run from a single byte, too short for a position, to 80 bytes. All of them go to
        // one decoder, so a frame begun by one report may go on in the next.
        for (std::uint8_t fill : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
            for (std::size_t length : {1u, 8u, 80u}) {
                Bytes report(length, fill);
                // With a foreign first byte the decoder would give no frame and nothing would be
                // checked. Screens without report IDs have 0 here, which is then simply the first
                // data byte.
                report[0] = layout->reportID;
                const std::optional<FrameView> frame = decoder.decode(report);
                // No frame is a valid answer, for instance to a contact count above 64 or one that
                // calls for further reports.
                if (!frame) continue;
                for (const Contact& c : *frame) {
                    EXPECT_TRUE(c.x >= 0 && c.x <= 4095 && c.y >= 0 && c.y <= 4095) << name;
                }
            }
        }
    }
}

// Each row picks out traits that vary between devices. Report ID 129 lies above the range of a
// signed byte, and the screens without report IDs show 0 together with usesReportIDs false, which
// tells them from a screen that sends an ID byte.
TEST(TouchLayoutFixtures, KnownTraitsOfRealDevices) {
    struct Row {
        const char* file;
        std::uint8_t reportID;
        bool usesReportIDs;
        std::size_t slots;
        bool contactCount;
        bool deviceMode;
    } rows[] = {
        {"3m_0596_0506.rdesc.hex", 19, true, 6, true, true},
        {"ikaist_2793_0001.rdesc.hex", 19, true, 10, true, true},
        {"zytronic_14c8_0006.rdesc.hex", 1, true, 10, true, true},
        {"ilitek_222a_0015.rdesc.hex", 4, true, 10, true, false},
        {"advanced_silicon_2149_2306.rdesc.hex", 1, true, 5, true, false},
        {"sharp_04dd_9681.rdesc.hex", 129, true, 5, true, false},
        {"lenovo_m14t_2d1f_524c_if0.rdesc.hex", 12, true, 5, true, true},
        {"wacom_cintiq_pro16_056a_0354.rdesc.hex", 12, true, 5, true, true},
        {"huion_kamvas_pro19_256c_006b.rdesc.hex", 4, true, 2, true, false},
        {"atmel_03eb_211c.rdesc.hex", 1, true, 1, false, false},
        {"ideacom_1cb6_6650.rdesc.hex", 10, true, 1, false, false},
        {"lumio_202e_0007.rdesc.hex", 0, false, 1, false, false},
        {"penmount_14e1_3500.rdesc.hex", 0, false, 1, false, false},
    };
    for (const Row& row : rows) {
        const std::optional<TouchLayout> layout = layoutOf(testing::fixtureBytes(row.file));
        ASSERT_TRUE(layout) << row.file;
        EXPECT_EQ(layout->reportID, row.reportID) << row.file;
        EXPECT_EQ(layout->usesReportIDs, row.usesReportIDs) << row.file;
        EXPECT_EQ(layout->slots.size(), row.slots) << row.file;
        EXPECT_EQ(layout->contactCount.has_value(), row.contactCount) << row.file;
        EXPECT_EQ(layout->deviceMode.has_value(), row.deviceMode) << row.file;
    }
}

// Every real touch screen's layout. Only screens whose contacts lie outside Finger collections
// changed when such contacts became slots of their own; each of those is marked with what it
// had when all of them made a single slot.
TEST(TouchLayoutFixtures, EveryRealTouchScreenHasItsKnownLayout) {
    // The summary gives the report, the number of slots, the X range with its field width and the
    // Y range without one. It says in either case whether there is a contact count, but names the
    // size and the device mode switch only when they are known. Comparing the whole text therefore
    // also catches a part that appears where it should not.
    const std::pair<const char*, const char*> rows[] = {
        {"3m_0596_0506.rdesc.hex",  // inch-cubed unit: no size
         "report 19: 6 finger slots, x 0...32767 (16 bits), y 0...32767, contact count, device mode switch"},
        {"3m_0596_051c.rdesc.hex",
         "report 19: 6 finger slots, x 0...32767 (16 bits), y 0...32767, contact count, 482 x 299 mm, device mode "
         "switch"},
        {"advanced_silicon_2149_2306.rdesc.hex",
         "report 1: 5 finger slots, x 0...32767 (16 bits), y 0...32767, contact count, 511 x 288 mm"},
        {"atmel_03eb_211c.rdesc.hex",
         "report 1: 1 finger slot, x 0...4095 (16 bits), y 0...4095, no contact count, 265 x 146 mm"},
        {"cvtouch_1ff7_0013.rdesc.hex",  // was 2 slots: contacts 2 to 6 in collections without a usage
         "report 2: 6 finger slots, x 0...32767 (16 bits), y 0...32767, contact count, device mode switch"},
        {"data_modul_7374_1232.rdesc.hex",
         "report 1: 1 finger slot, x 0...4095 (16 bits), y 0...4095, no contact count, 200 x 160 mm"},
        {"egalax_0eef_c066_panasonic_cf20.rdesc.hex",
         "report 6: 5 finger slots, x 0...4095 (16 bits), y 0...4095, contact count, 217 x 135 mm, device mode "
         "switch"},
        {"elo_04e7_0022.rdesc.hex",  // its one contact outside a Finger collection was a slot already
         "report 1: 2 finger slots, x 0...4095 (16 bits), y 0...4095, contact count, device mode switch"},
        {"eyoyo_10in.rdesc.hex",
         "report 1: 10 finger slots, x 0...32767 (16 bits), y 0...32767, contact count, 277 x 156 mm, device mode "
         "switch"},
        {"focaltech_10c4_81b9.rdesc.hex",  // was 2 slots: contacts 2 to 5 in collections without a usage
         "report 1: 5 finger slots, x 0...1024 (16 bits), y 0...600, contact count"},
        {"huion_kamvas_pro19_256c_006b.rdesc.hex",
         "report 4: 2 finger slots, x 0...32767 (16 bits), y 0...32767, contact count, 309 x 174 mm"},
        {"ideacom_1cb6_6650.rdesc.hex", "report 10: 1 finger slot, x 0...8191 (16 bits), y 0...8191, no contact count"},
        {"ikaist_2793_0001.rdesc.hex",
         "report 19: 10 finger slots, x 0...32767 (16 bits), y 0...32767, contact count, device mode switch"},
        {"ilitek_222a_0015.rdesc.hex",
         "report 4: 10 finger slots, x 0...5826 (16 bits), y 0...3266, contact count, 223 x 125 mm"},
        {"lenovo_m14t_2d1f_524c_if0.rdesc.hex",
         "report 12: 5 finger slots, x 0...12372 (16 bits), y 0...6960, contact count, 309 x 174 mm, device mode "
         "switch"},
        {"lg_1fd2_0064.rdesc.hex",
         "report 1: 2 finger slots, x 0...1920 (16 bits), y 0...1080, contact count, device mode switch"},
        {"lumio_202e_0007.rdesc.hex",
         "report 0: 1 finger slot, x 0...32767 (16 bits), y 0...32767, no contact count, 377 x 305 mm"},
        {"nexio_1870_010d.rdesc.hex",  // was 2 slots: contacts 2 to 6 in collections without a usage
         "report 1: 6 finger slots, x 0...16383 (16 bits), y 0...16383, contact count, device mode switch"},
        {"penmount_14e1_3500.rdesc.hex", "report 0: 1 finger slot, x 0...2047 (16 bits), y 0...2047, no contact count"},
        {"samsung_touch.rdesc.hex",
         "report 1: 10 finger slots, x 0...32767 (16 bits), y 0...32767, contact count, device mode switch"},
        {"sharp_04dd_9681.rdesc.hex",
         "report 129: 5 finger slots, x 0...1920 (16 bits), y 0...1080, contact count, 432 x 243 mm"},
        {"stantum_1f87_0002.rdesc.hex",  // was 2 slots: contacts 2 to 10 in collections without a usage
         "report 3: 10 finger slots, x 0...2047 (11 bits), y 0...2047, contact count"},
        {"synaptics_06cb_1d10.rdesc.hex",
         "report 1: 5 finger slots, x 0...3132 (16 bits), y 0...1777, contact count, 310 x 174 mm"},
        {"touch10_bench.rdesc.hex",
         "report 1: 10 finger slots, x 0...4095 (16 bits), y 0...4095, contact count, 221 x 124 mm, device mode "
         "switch"},
        {"unitec_227d_0103.rdesc.hex",  // was 2 slots: contacts 2 to 5 in collections without a usage
         "report 1: 5 finger slots, x 0...20479 (16 bits), y 0...15359, contact count"},
        {"wacom_cintiq_pro16_056a_0354.rdesc.hex",
         "report 12: 5 finger slots, x 0...13824 (16 bits), y 0...7776, contact count, 346 x 194 mm, device mode "
         "switch"},
        {"zytronic_14c8_0006.rdesc.hex",
         "report 1: 10 finger slots, x 0...4096 (16 bits), y 0...4096, contact count, device mode switch"},
    };
    for (auto [file, summary] : rows) {
        const std::optional<TouchLayout> layout = layoutOf(testing::fixtureBytes(file));
        ASSERT_TRUE(layout) << file;
        EXPECT_EQ(layout->summary(), summary) << file;
    }
    // A new touch screen fixture gets its row here, so that a change of layout is always seen.
    for (const std::string& name : testing::fixtureNames()) {
        // Comparing a std::string with the row's char pointer compares the text, not the
        // addresses.
        const bool listed =
            std::any_of(std::begin(rows), std::end(rows), [&](const auto& row) { return name == row.first; });
        EXPECT_TRUE(listed || name.starts_with("neg_")) << name << " has no row";
    }
}

// A report with every slot of the layout touching: contact identifiers 1, 2, 3, ..., X at the
// logical maximum in even slots and at the minimum in odd ones, and the slot count as contact count.
Bytes everySlotTouching(const TouchLayout& layout) {
    // Room for 2048 bits of data. A field beyond them makes at() throw, which fails the test
    // instead of writing outside the buffer.
    Bytes data(256, 0);
    // Writes a value bit by bit, lowest bit first, so fields that are not whole bytes or start
    // within one work too, such as the 11-bit axes of one fixture. Bit offset 13 is bit 5 of byte
    // 1. Bits are only ever set, which relies on the buffer starting as zeros and on each field
    // being written once. A field the screen lacks is skipped.
    const auto put = [&](const std::optional<HIDField>& f, std::int64_t value) {
        if (!f) return;
        for (int bit = 0; bit < f->bitSize; ++bit) {
            const std::size_t at = static_cast<std::size_t>(f->bitOffset + bit);
            if ((value >> bit) & 1) data.at(at / 8) = static_cast<std::uint8_t>(data.at(at / 8) | 1u << (at % 8));
        }
    };
    for (std::size_t i = 0; i < layout.slots.size(); ++i) {
        const TouchLayout::Slot& slot = layout.slots[i];
        put(slot.tip, 1);
        put(slot.inRange, 1);
        put(slot.confidence, 1);
        put(slot.contactID, static_cast<std::int64_t>(i + 1));
        // Neighbouring slots get opposite ends of X, so contacts that were merged, swapped or read
        // from the wrong slot give a different frame.
        put(slot.x, i % 2 == 0 ? slot.x.logicalMax : slot.x.logicalMin);
        put(slot.y, slot.y.logicalMin);
    }
    // A count equal to the number of slots completes the frame with this one report.
    put(layout.contactCount, static_cast<std::int64_t>(layout.slots.size()));
    // The ID goes in last because the offsets used above do not count it; inserted earlier, it
    // would shift all fields by eight bits.
    if (layout.usesReportIDs) data.insert(data.begin(), layout.reportID);
    return data;
}

TEST(TouchLayoutFixtures, ScreensWithContactsOutsideFingerCollectionsDecodeEveryContact) {
    const std::pair<const char*, std::size_t> rows[] = {
        {"cvtouch_1ff7_0013.rdesc.hex", 6},  {"focaltech_10c4_81b9.rdesc.hex", 5}, {"nexio_1870_010d.rdesc.hex", 6},
        {"stantum_1f87_0002.rdesc.hex", 10}, {"unitec_227d_0103.rdesc.hex", 5},    {"elo_04e7_0022.rdesc.hex", 2},
    };
    for (auto [file, contacts] : rows) {
        const std::optional<TouchLayout> layout = layoutOf(testing::fixtureBytes(file));
        ASSERT_TRUE(layout) << file;
        // The expected frame below is built from the slots found, so their number is checked
        // against the table first; otherwise missing slots would go unnoticed.
        ASSERT_EQ(layout->slots.size(), contacts) << file;
        Frame expected;
        for (std::size_t i = 0; i < layout->slots.size(); ++i) {
            // The ends of the logical range, whatever they are on this screen, scale to 4095 and
            // 0.
            expected.push_back(Contact{static_cast<std::int64_t>(i + 1), i % 2 == 0 ? 4095 : 0, 0});
        }
        TouchDecoder decoder(*layout);
        const std::optional<FrameView> frame = decoder.decode(everySlotTouching(*layout));
        ASSERT_TRUE(frame) << file;
        EXPECT_EQ(Frame(frame->begin(), frame->end()), expected) << file;
    }
}

// A Touch Screen application collection with the given fingers in report `id`; each finger has
// X and Y of the given range and, when `full`, Tip Switch, In Range, Confidence and Contact ID.
Items touchReportItems(int id, int fingers, int xMax = 4095, bool full = true) {
    Items d;
    d.usagePage(0x0D).usage(0x04).collection(0x01).reportID(id);
    for (int f = 0; f < fingers; ++f) {
        d.usagePage(0x0D).usage(0x22).collection(0x02).logicalMin(0).logicalMax(1);
        // A full finger has three flag bits, five bits of padding and an 8-bit identifier before
        // its two 16-bit axes, 48 bits in all. Without these fields it has 32 bits.
        if (full)
            d.usage(0x42).usage(0x32).usage(0x47).inputBits(1, 3).padding(5).logicalMax(15).usage(0x51).inputBits(8);
        // A logical maximum holds for all later fields until it is set again, so Y needs its own
        // 4095 after X. With xMax 0 only X loses its range and Y stays usable.
        d.usagePage(0x01).logicalMax(xMax).usage(0x30).inputBits(16).logicalMax(4095).usage(0x31).inputBits(16);
        d.endCollection();
    }
    // The count comes after the last finger, so its offset depends on their number: 96 after two
    // full fingers.
    d.usagePage(0x0D).logicalMax(10).usage(0x54).inputBits(8).endCollection();
    return d;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    // The parts become one descriptor, in which global items such as the usage page, logical range
    // and report ID carry over from one part to the next. A part must therefore set the ones it
    // relies on, as touchReportItems does.
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(TouchLayout, SlotHoldsTheFingersFields) {
    const std::optional<TouchLayout> layout = layoutOf(touchReportItems(3, 2));
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->reportID, 3);
    EXPECT_TRUE(layout->usesReportIDs);
    ASSERT_EQ(layout->slots.size(), 2u);
    const TouchLayout::Slot& second = layout->slots[1];
    // These must be present before they are read through below, so a missing one ends the test
    // here.
    ASSERT_TRUE(second.tip && second.inRange && second.confidence && second.contactID);
    EXPECT_TRUE(second.tip->isUsage(0x0D, 0x42));
    EXPECT_TRUE(second.inRange->isUsage(0x0D, 0x32));
    EXPECT_TRUE(second.confidence->isUsage(0x0D, 0x47));
    EXPECT_TRUE(second.contactID->isUsage(0x0D, 0x51));
    // The second finger starts after the 48 bits of the first. Its flags and identifier take 16
    // bits, so X is at 64 and Y at 80. The ID byte of report 3 is not counted.
    EXPECT_EQ(second.tip->bitOffset, 48);
    EXPECT_EQ(second.x.bitOffset, 64);
    EXPECT_EQ(second.y.bitOffset, 80);
    ASSERT_TRUE(layout->contactCount);
    EXPECT_EQ(layout->contactCount->bitOffset, 96);
    EXPECT_FALSE(layout->deviceMode);
}

// Ten slots win over five whether their report comes first or second in the descriptor. With five
// each, report 1 wins although report 2 is described first, so the choice does not depend on
// order.
TEST(TouchLayout, TheReportWithMostSlotsWinsAndTiesKeepTheLowerID) {
    EXPECT_EQ(layoutOf(concat({touchReportItems(1, 5), touchReportItems(2, 10)}))->reportID, 2);
    EXPECT_EQ(layoutOf(concat({touchReportItems(2, 10), touchReportItems(1, 5)}))->reportID, 2);
    EXPECT_EQ(layoutOf(concat({touchReportItems(2, 5), touchReportItems(1, 5)}))->reportID, 1);
}

// An X of 0...0 cannot be scaled, so its finger gives no slot. Report 1 then has no slots despite
// its three fingers, and loses to the single usable finger of report 2.
TEST(TouchLayout, FingersWithoutARangeGiveNoSlot) {
    EXPECT_FALSE(layoutOf(touchReportItems(1, 1, 0)));
    // The empty report is passed over for the usable one.
    const std::optional<TouchLayout> layout = layoutOf(concat({touchReportItems(1, 3, 0), touchReportItems(2, 1)}));
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->reportID, 2);
}

TEST(TouchLayout, InputsOutsideATouchScreenCollectionAreIgnored) {
    for (int application : {0x02 /* Digitizers Pen */, 0x05 /* Touch Pad */}) {
        Items d;
        // There are a Finger collection and usable axes inside, so the application collection
        // around them is the only reason to refuse.
        d.usagePage(0x0D).usage(application).collection(0x01).usage(0x22).collection();
        d.usagePage(0x01).logicalMax(4095).usage(0x30).usage(0x31).inputBits(16, 2).endCollection().endCollection();
        EXPECT_FALSE(layoutOf(d)) << application;
    }
    Items mouse;
    mouse.usagePage(0x01).usage(0x02).collection(0x01).logicalMax(4095).usage(0x30).usage(0x31).inputBits(16, 2);
    mouse.endCollection();
    EXPECT_FALSE(layoutOf(mouse));
    // A top-level X and Y in no collection at all.
    EXPECT_FALSE(layoutOf(Items().usagePage(0x01).logicalMax(4095).usage(0x30).usage(0x31).inputBits(16, 2)));
}

TEST(TouchLayout, TouchScreenWithoutFingerCollectionsGivesOneBareSlot) {
    // The fields lie directly in the Touch Screen collection, as on a simple single-touch screen.
    // X and Y are enough for a slot; the tip is added when there is one.
    Items d;
    d.usagePage(0x0D).usage(0x04).collection(0x01).usage(0x42).logicalMax(1).inputBits(1).padding(7);
    d.usagePage(0x01).logicalMax(4095).usage(0x30).usage(0x31).inputBits(16, 2).endCollection();
    std::optional<TouchLayout> layout = layoutOf(d);
    ASSERT_TRUE(layout);
    ASSERT_EQ(layout->slots.size(), 1u);
    EXPECT_TRUE(layout->slots[0].tip);
    EXPECT_FALSE(layout->slots[0].contactID);
    EXPECT_FALSE(layout->usesReportIDs);
    EXPECT_EQ(layout->summary(), "report 0: 1 finger slot, x 0...4095 (16 bits), y 0...4095, no contact count");

    // Without even a tip the slot still counts. The decoder takes such a slot as touching in each
    // report.
    Items bare;
    bare.usagePage(0x0D).usage(0x04).collection(0x01);
    bare.usagePage(0x01).logicalMax(4095).usage(0x30).usage(0x31).inputBits(16, 2).endCollection();
    layout = layoutOf(bare);
    ASSERT_TRUE(layout);
    const TouchLayout::Slot& slot = layout->slots[0];
    EXPECT_FALSE(slot.tip || slot.inRange || slot.confidence || slot.contactID);
}

// The order is Y at 0, X at 16 and tip at 32, each found by its usage. Taking the first axis for X
// would swap the two coordinates without any other sign of trouble.
TEST(TouchLayout, SlotsAreFoundByUsageNotPosition) {
    Items d;
    d.usagePage(0x0D).usage(0x04).collection(0x01).usage(0x22).collection();
    d.usagePage(0x01).logicalMax(4095).usage(0x31).usage(0x30).inputBits(16, 2);  // Y first
    d.usagePage(0x0D).usage(0x42).logicalMax(1).inputBits(1);                     // tip last
    d.endCollection().endCollection();
    const std::optional<TouchLayout> layout = layoutOf(d);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->slots[0].x.bitOffset, 16);
    EXPECT_EQ(layout->slots[0].y.bitOffset, 0);
    EXPECT_EQ(layout->slots[0].tip->bitOffset, 32);
}

// The first X of 0...0 settles the matter: the finger gives no slot, although the X and Y after it
// would make a good one by themselves.
TEST(TouchLayout, OnlyTheFirstXOfAFingerIsTried) {
    Items d;
    d.usagePage(0x0D).usage(0x04).collection(0x01).usage(0x22).collection().usagePage(0x01);
    d.logicalMax(0).usage(0x30).inputBits(16);                    // unusable X
    d.logicalMax(4095).usage(0x30).usage(0x31).inputBits(16, 2);  // a good X and Y after it
    d.endCollection().endCollection();
    EXPECT_FALSE(layoutOf(d));
}

// The device mode feature may lie in another application collection and another report than the
// contacts. Here it is in report 7, while report 2 wins by its five fingers.
TEST(TouchLayout, DeviceModeIsTheFirstFeatureAnywhere) {
    Items config;
    config.usagePage(0x0D).usage(0x0E).collection(0x01).reportID(7).usage(0x22).collection(0x02);
    config.usage(0x52).logicalMax(10).reportSize(8).reportCount(1).feature();
    // A main item uses up the usage, so it is given again, while size, count and range carry over.
    // This second feature lies at bit 8, and offset 0 below therefore proves that the first was
    // taken.
    config.usage(0x52).feature().endCollection().endCollection();
    const std::optional<TouchLayout> layout =
        layoutOf(concat({config, touchReportItems(1, 2), touchReportItems(2, 5)}));
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->reportID, 2);
    ASSERT_TRUE(layout->deviceMode);
    EXPECT_EQ(layout->deviceMode->reportID, 7);
    EXPECT_EQ(layout->deviceMode->bitOffset, 0);
    EXPECT_EQ(layout->summary(),
              "report 2: 5 finger slots, x 0...4095 (16 bits), y 0...4095, contact count, device mode switch");
}

TEST(TouchLayout, PhysicalSizeNeedsBothAxes) {
    auto withSize = [](bool height) {
        Items d;
        d.usagePage(0x0D).usage(0x04).collection(0x01).reportID(2);
        for (int f = 0; f < 10; ++f) {
            d.usagePage(0x0D).usage(0x22).collection().usage(0x42).logicalMax(1).inputBits(1).padding(7);
            // The unit is the centimetre and the exponent 0x0E stands for -2, so a physical unit
            // is a tenth of a millimetre: 5090 gives 509 mm and 2860 gives 286 mm.
            d.usagePage(0x01).logicalMax(4095).unit(0x11).unitExponent(0x0E).physicalMax(5090);
            // A physical maximum of 0 leaves Y without a physical range and so without a height.
            // The next finger sets 5090 again before its X.
            d.usage(0x30).inputBits(16).physicalMax(height ? 2860 : 0).usage(0x31).inputBits(16).endCollection();
        }
        // Unit and physical range would otherwise carry over from the last Y to the contact count
        // and the feature.
        d.usagePage(0x0D).unit(0).physicalMax(0).logicalMax(10).usage(0x54).inputBits(8);
        d.usage(0x52).feature().endCollection();
        return layoutOf(d);
    };
    const std::optional<TouchLayout> sized = withSize(true);
    ASSERT_TRUE(sized);
    EXPECT_EQ(sized->physicalWidthMM, 509.0);
    EXPECT_EQ(sized->physicalHeightMM, 286.0);
    EXPECT_EQ(sized->summary(),
              "report 2: 10 finger slots, x 0...4095 (16 bits), y 0...4095, contact count, 509 x 286 mm, "
              "device mode switch");
    const std::optional<TouchLayout> widthOnly = withSize(false);
    ASSERT_TRUE(widthOnly);
    EXPECT_EQ(widthOnly->physicalWidthMM, 509.0);
    EXPECT_FALSE(widthOnly->physicalHeightMM);
    // The known width stays in the layout, but the summary names a size only when it has both
    // sides.
    EXPECT_EQ(widthOnly->summary(),
              "report 2: 10 finger slots, x 0...4095 (16 bits), y 0...4095, contact count, device mode switch");
}

// Contacts outside Finger collections.

std::optional<Frame> decode(TouchDecoder& decoder, const Bytes& report) {
    // Copies the frame out of the view, which is good only until the next call, so that successive
    // results can be compared.
    const std::optional<FrameView> view = decoder.decode(report);
    if (!view) return std::nullopt;
    return Frame(view->begin(), view->end());
}

// However a screen wraps its contacts, the same reports give the same frames.
TEST(TouchLayoutShapes, ContactsWithoutFingerCollectionsGiveOneSlotEach) {
    using testing::Finger;
    using testing::Wrapping;
    const std::vector<Finger> fingers = {
        {true, 10, 100, 200}, {true, 11, 300, 400}, {false, 0, 0, 0}, {true, 13, 500, 600}, {true, 14, 700, 800}};
    // The fields are the same in all three shapes and only the collections around them differ, so
    // offsets, summary and frames must not change with the wrapping.
    for (Wrapping wrapping : {Wrapping::finger, Wrapping::firstFingerOnly, Wrapping::none}) {
        SCOPED_TRACE(static_cast<int>(wrapping));
        testing::TouchScreenShape s;
        s.wrapping = wrapping;
        const std::optional<TouchLayout> layout = layoutOf(testing::touchScreenDescriptor(s));
        ASSERT_TRUE(layout);
        EXPECT_EQ(layout->summary(), "report 1: 5 finger slots, x 0...4095 (16 bits), y 0...4095, contact count");
        for (std::size_t i = 0; i < layout->slots.size(); ++i) {
            const TouchLayout::Slot& slot = layout->slots[i];
            const int base = 48 * static_cast<int>(i);  // tip byte, contact ID, X, Y
            ASSERT_TRUE(slot.tip && slot.contactID) << i;
            EXPECT_EQ(slot.tip->bitOffset, base) << i;
            EXPECT_EQ(slot.contactID->bitOffset, base + 8) << i;
            EXPECT_EQ(slot.x.bitOffset, base + 16) << i;
            EXPECT_EQ(slot.y.bitOffset, base + 32) << i;
        }
        ASSERT_TRUE(layout->contactCount);
        // Five contacts of 48 bits come before it.
        EXPECT_EQ(layout->contactCount->bitOffset, 240);

        TouchDecoder decoder(*layout);
        // The third finger is lifted, so five slots read give four contacts.
        EXPECT_EQ(decode(decoder, testing::touchReport(s, 5, fingers)),
                  (Frame{{10, 100, 200}, {11, 300, 400}, {13, 500, 600}, {14, 700, 800}}));
        EXPECT_EQ(decode(decoder, testing::touchReport(s, 2, fingers)), (Frame{{10, 100, 200}, {11, 300, 400}}));
        // Seven contacts over two reports.
        EXPECT_EQ(decode(decoder, testing::touchReport(s, 7, fingers)), std::nullopt);
        // The first report covers five of the seven slots and this one the remaining two. The
        // lifted third slot uses up one of the seven, so the finished frame has six contacts.
        // Count 0 marks the report as a continuation of the frame.
        EXPECT_EQ(decode(decoder, testing::touchReport(s, 0, {{true, 15, 1, 2}, {true, 16, 3, 4}})),
                  (Frame{{10, 100, 200}, {11, 300, 400}, {13, 500, 600}, {14, 700, 800}, {15, 1, 2}, {16, 3, 4}}));
    }
}

// Extended usages (page << 16 | id) for the rows below.
constexpr std::uint32_t X = 0x010030, Y = 0x010031, tip = 0x0D0042, inRange = 0x0D0032, contactID = 0x0D0051,
                        width = 0x0D0048, pressure = 0x0D0030, count = 0x0D0054, vendor = 0xFF000001;

// A Touch Screen collection whose one report holds an 8-bit field (0...255) for each usage in
// turn, in no collection other than the Touch Screen one.
Bytes bareFields(const std::vector<std::uint32_t>& usages) {
    Items d;
    d.usagePage(0x0D).usage(0x04).collection(0x01).logicalMin(0).logicalMax(255).reportSize(8).reportCount(1);
    // A usage of four bytes carries its own page in the upper half, so the Digitizers page set
    // above does not apply and axes, digitizer fields and vendor fields can be mixed freely. At
    // eight bits each, field n starts at bit 8 * n.
    for (std::uint32_t usage : usages) d.usage(usage, 4).input();
    d.endCollection();
    return d.bytes();
}

TEST(TouchLayoutShapes, WhereContactsOutsideFingerCollectionsBegin) {
    // Each slot as (X, Y, tip) bit offsets; a missing tip is -1.
    struct SlotAt {
        int x, y, tip;
        // Lets whole vectors of slots be compared, so a surplus or missing slot fails as surely as
        // a wrong offset.
        bool operator==(const SlotAt&) const = default;
    };
    // A tip, X or contact ID that the contact already has starts the next one, but only once the
    // contact has both X and Y. In tip, X, tip, inRange, Y, tip, X, Y the tip at 16 comes before
    // any Y and does not cut; the one at 40 does. The first tip counts, so the slots are X 8, Y
    // 32, tip 0 and X 48, Y 56, tip 40.
    struct Row {
        const char* name;
        std::vector<std::uint32_t> usages;
        std::vector<SlotAt> slots;
    } rows[] = {
        {"one X and Y", {X, Y}, {{0, 8, -1}}},
        {"a repeated tip starts the next contact", {tip, X, Y, tip, X, Y}, {{8, 16, 0}, {32, 40, 24}}},
        {"a repeated X starts the next contact", {X, Y, tip, X, Y, tip}, {{0, 8, 16}, {24, 32, 40}}},
        {"a repeated contact ID starts the next contact",
         {contactID, Y, X, contactID, Y, X},
         {{16, 8, -1}, {40, 32, -1}}},
        {"no cut before the contact has its X and Y", {tip, X, tip, inRange, Y, tip, X, Y}, {{8, 32, 0}, {48, 56, 40}}},
        {"X without Y ends in no slot", {X, Y, X}, {{0, 8, -1}}},
        {"other usages never cut",
         {count, tip, X, Y, width, width, pressure, vendor, vendor, tip, X, Y, width, count, count},
         {{16, 24, 8}, {80, 88, 72}}},
        {"a second X or Y in a row is the centre point",
         {tip, X, X, Y, Y, tip, X, X, Y, Y},
         {{8, 24, 0}, {48, 64, 40}}},
        {"Y pair before X pair", {Y, Y, X, X, tip, Y, Y, X, X, tip}, {{16, 0, 32}, {56, 40, 72}}},
        {"a usage between breaks the centre point", {X, Y, vendor, X, Y}, {{0, 8, -1}, {24, 32, -1}}},
    };
    // An axis repeated at once belongs to the same contact, and its first field is used: tip, X,
    // X, Y, Y gives X at 8 and Y at 24, not 16 and 32. With a vendor field between, as in X, Y,
    // vendor, X, Y, the X at 24 starts a contact of its own. Repeated widths, counts and vendor
    // fields start nothing.
    for (const Row& row : rows) {
        const std::optional<TouchLayout> layout = layoutOf(bareFields(row.usages));
        ASSERT_TRUE(layout) << row.name;
        std::vector<SlotAt> slots;
        for (const TouchLayout::Slot& s : layout->slots) {
            // No field has a negative offset, so -1 cannot be mistaken for a tip at bit 0.
            slots.push_back({s.x.bitOffset, s.y.bitOffset, s.tip ? s.tip->bitOffset : -1});
        }
        EXPECT_EQ(slots, row.slots) << row.name;
    }
}

// Contacts outside Finger collections come after, between or before Finger collections: slots
// follow the first field of each contact.
TEST(TouchLayoutShapes, FingerCollectionsAndLooseContactsInOneReport) {
    Items d;
    d.usagePage(0x0D).usage(0x04).collection(0x01).reportID(1).logicalMax(255).reportSize(8).reportCount(1);
    d.usage(count, 4).input();                                                               // 0: a count first
    d.usage(0x22).collection(0x02).usage(X, 4).input().usage(Y, 4).input().endCollection();  // 8
    d.usage(X, 4).input().usage(Y, 4).input();                                               // 24: loose
    d.usage(0x22).collection(0x02).usage(X, 4).input().usage(Y, 4).input().endCollection();  // 40
    d.usage(X, 4).input().usage(Y, 4).input();                                               // 56: loose
    d.endCollection();
    const std::optional<TouchLayout> layout = layoutOf(d);
    ASSERT_TRUE(layout);
    // The loose contacts at 24 and 56 have a Finger collection between them and must stay two
    // slots. The order matters as well, since a contact count smaller than the number of slots
    // reads only the first ones.
    std::vector<int> xs;
    for (const TouchLayout::Slot& s : layout->slots) xs.push_back(s.x.bitOffset);
    EXPECT_EQ(xs, (std::vector<int>{8, 24, 40, 56}));
}

TEST(TouchLayoutShapes, PensAreNotFingers) {
    constexpr int stylus = 0x20, puck = 0x21;
    // A fingerReport of 0 goes with the rows that have a pen alone, where no layout is expected
    // even though the pen has a position. In a report shared with the pen the finger's X moves
    // from bit 8 to 48, behind the pen's fields, and there must still be only one slot.
    struct Row {
        const char* name;
        int penReport, fingerReport, penUsage;
        std::optional<int> reportID;  // of the layout; nothing for none
        int x;                        // bit offset of the one slot's X
    } rows[] = {
        {"stylus report beside a finger report", 1, 2, stylus, 2, 8},
        {"puck report beside a finger report", 1, 2, puck, 2, 8},
        {"stylus and finger in one report", 1, 1, stylus, 1, 48},
        {"stylus only", 1, 0, stylus, std::nullopt, 0},
        {"puck only", 3, 0, puck, std::nullopt, 0},
    };
    for (const Row& row : rows) {
        const std::optional<TouchLayout> layout =
            layoutOf(testing::penScreenDescriptor(row.penReport, row.fingerReport, row.penUsage));
        // Both sides must agree on whether there is a layout, so past the next line the expected
        // report ID is known to be present.
        ASSERT_EQ(layout.has_value(), row.reportID.has_value()) << row.name;
        if (!layout) continue;
        EXPECT_EQ(layout->reportID, *row.reportID) << row.name;
        ASSERT_EQ(layout->slots.size(), 1u) << row.name;
        EXPECT_EQ(layout->slots[0].x.bitOffset, row.x) << row.name;
        EXPECT_FALSE(layout->slots[0].inRange) << row.name << ": the pen's In Range is not the finger's";
    }

    // The pen's reports are foreign to the decoder; the finger's give frames.
    TouchDecoder decoder(layoutOf(testing::penScreenDescriptor(1, 2)).value());
    // The pen sends full-scale values here, so if its report were read as the finger's, a contact
    // would be likely to show.
    EXPECT_EQ(decode(decoder, testing::penScreenReport(1, 0x07, 4095, 4095)), std::nullopt);
    EXPECT_EQ(decode(decoder, testing::penScreenReport(2, 0x01, 4095, 0)), (Frame{{0, 4095, 0}}));
    // A report of the finger without a touch is a complete, empty frame, unlike the pen's report,
    // which gives none at all.
    EXPECT_EQ(decode(decoder, testing::penScreenReport(2, 0x00, 4095, 0)), Frame{});
}

}  // namespace
}  // namespace quorvia
