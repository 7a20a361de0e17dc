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
    return TouchLayout::from(HIDDescriptor(bytes));
}

TEST(TouchLayoutFixtures, EveryTouchScreenGivesALayoutAndNegativesGiveNone) {
    const std::vector<std::string> names = testing::fixtureNames();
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
            EXPECT_LT(slot.x.logicalMin, slot.x.logicalMax) << name;
            EXPECT_LT(slot.y.logicalMin, slot.y.logicalMax) << name;
            EXPECT_EQ(slot.x.reportID, layout->reportID) << name;
        }
    }
}

// Whatever a touch screen sends, contacts stay in 0...4095.
TEST(TouchLayoutFixtures, EveryFixtureDecodesExtremeReportsIntoTheContactRange) {
    for (const std::string& name : testing::fixtureNames()) {
        const std::optional<TouchLayout> layout = layoutOf(testing::fixtureBytes(name));
        if (!layout) continue;
        TouchDecoder decoder(*layout);
        for (std::uint8_t fill : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
            for (std::size_t length : {1u, 8u, 80u}) {
                Bytes report(length, fill);
                report[0] = layout->reportID;
                const std::optional<FrameView> frame = decoder.decode(report);
                if (!frame) continue;
                for (const Contact& c : *frame) {
                    EXPECT_TRUE(c.x >= 0 && c.x <= 4095 && c.y >= 0 && c.y <= 4095) << name;
                }
            }
        }
    }
}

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

TEST(TouchLayoutFixtures, SummariesOfRealDevices) {
    const std::pair<const char*, const char*> rows[] = {
        {"touch10_bench.rdesc.hex",
         "report 1: 10 finger slots, x 0...4095 (16 bits), y 0...4095, contact count, 221 x 124 mm, device mode "
         "switch"},
        {"advanced_silicon_2149_2306.rdesc.hex",
         "report 1: 5 finger slots, x 0...32767 (16 bits), y 0...32767, contact count, 511 x 288 mm"},
        {"sharp_04dd_9681.rdesc.hex",
         "report 129: 5 finger slots, x 0...1920 (16 bits), y 0...1080, contact count, 432 x 243 mm"},
        {"3m_0596_0506.rdesc.hex",  // inch-cubed unit: no size
         "report 19: 6 finger slots, x 0...32767 (16 bits), y 0...32767, contact count, device mode switch"},
        {"lumio_202e_0007.rdesc.hex",
         "report 0: 1 finger slot, x 0...32767 (16 bits), y 0...32767, no contact count, 377 x 305 mm"},
    };
    for (auto [file, summary] : rows) {
        const std::optional<TouchLayout> layout = layoutOf(testing::fixtureBytes(file));
        ASSERT_TRUE(layout) << file;
        EXPECT_EQ(layout->summary(), summary) << file;
    }
}

// A Touch Screen application collection with the given fingers in report `id`; each finger has
// X and Y of the given range and, when `full`, Tip Switch, In Range, Confidence and Contact ID.
Items touchReportItems(int id, int fingers, int xMax = 4095, bool full = true) {
    Items d;
    d.usagePage(0x0D).usage(0x04).collection(0x01).reportID(id);
    for (int f = 0; f < fingers; ++f) {
        d.usagePage(0x0D).usage(0x22).collection(0x02).logicalMin(0).logicalMax(1);
        if (full)
            d.usage(0x42).usage(0x32).usage(0x47).inputBits(1, 3).padding(5).logicalMax(15).usage(0x51).inputBits(8);
        d.usagePage(0x01).logicalMax(xMax).usage(0x30).inputBits(16).logicalMax(4095).usage(0x31).inputBits(16);
        d.endCollection();
    }
    d.usagePage(0x0D).logicalMax(10).usage(0x54).inputBits(8).endCollection();
    return d;
}

Bytes concat(std::initializer_list<Bytes> parts) {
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
    ASSERT_TRUE(second.tip && second.inRange && second.confidence && second.contactID);
    EXPECT_TRUE(second.tip->isUsage(0x0D, 0x42));
    EXPECT_TRUE(second.inRange->isUsage(0x0D, 0x32));
    EXPECT_TRUE(second.confidence->isUsage(0x0D, 0x47));
    EXPECT_TRUE(second.contactID->isUsage(0x0D, 0x51));
    EXPECT_EQ(second.tip->bitOffset, 48);
    EXPECT_EQ(second.x.bitOffset, 64);
    EXPECT_EQ(second.y.bitOffset, 80);
    ASSERT_TRUE(layout->contactCount);
    EXPECT_EQ(layout->contactCount->bitOffset, 96);
    EXPECT_FALSE(layout->deviceMode);
}

TEST(TouchLayout, TheReportWithMostSlotsWinsAndTiesKeepTheLowerID) {
    EXPECT_EQ(layoutOf(concat({touchReportItems(1, 5), touchReportItems(2, 10)}))->reportID, 2);
    EXPECT_EQ(layoutOf(concat({touchReportItems(2, 10), touchReportItems(1, 5)}))->reportID, 2);
    EXPECT_EQ(layoutOf(concat({touchReportItems(2, 5), touchReportItems(1, 5)}))->reportID, 1);
}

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

    Items bare;
    bare.usagePage(0x0D).usage(0x04).collection(0x01);
    bare.usagePage(0x01).logicalMax(4095).usage(0x30).usage(0x31).inputBits(16, 2).endCollection();
    layout = layoutOf(bare);
    ASSERT_TRUE(layout);
    const TouchLayout::Slot& slot = layout->slots[0];
    EXPECT_FALSE(slot.tip || slot.inRange || slot.confidence || slot.contactID);
}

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

TEST(TouchLayout, OnlyTheFirstXOfAFingerIsTried) {
    Items d;
    d.usagePage(0x0D).usage(0x04).collection(0x01).usage(0x22).collection().usagePage(0x01);
    d.logicalMax(0).usage(0x30).inputBits(16);                    // unusable X
    d.logicalMax(4095).usage(0x30).usage(0x31).inputBits(16, 2);  // a good X and Y after it
    d.endCollection().endCollection();
    EXPECT_FALSE(layoutOf(d));
}

TEST(TouchLayout, DeviceModeIsTheFirstFeatureAnywhere) {
    Items config;
    config.usagePage(0x0D).usage(0x0E).collection(0x01).reportID(7).usage(0x22).collection(0x02);
    config.usage(0x52).logicalMax(10).reportSize(8).reportCount(1).feature();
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
            d.usagePage(0x01).logicalMax(4095).unit(0x11).unitExponent(0x0E).physicalMax(5090);
            d.usage(0x30).inputBits(16).physicalMax(height ? 2860 : 0).usage(0x31).inputBits(16).endCollection();
        }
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
    EXPECT_EQ(widthOnly->summary(),
              "report 2: 10 finger slots, x 0...4095 (16 bits), y 0...4095, contact count, device mode switch");
}

}  // namespace
}  // namespace quorvia
