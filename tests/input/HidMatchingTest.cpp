/*
 * Checks how top-level application collections are read from HID report descriptors, and which
 * simulated devices reach a client. Hand-written descriptors in hex pin down single parsing rules,
 * then descriptor fixtures confirm that touch screens yield the pair 0x0D/0x04 and a touchpad does
 * not. The last test follows one device from plug() through open() to the client's callback.
 */
#include "input/HidMatching.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hid/TextNotation.h"
#include "platform/sim/SimHidDevices.h"
#include "support/TestData.h"

namespace quorvia {
namespace {

TEST(HidMatchingTest, ApplicationCollectionsAreTheTopLevelOnesOnly) {
    struct Row {
        const char* name;
        const char* descriptor;
        std::vector<HidUsagePair> usages;
    };
    // The page is global state and outlives main items, while a usage is local and is used up by
    // the next one. So in "05 0d 09 04 75 08 81 02 a1 01 c0" the input item 81 02 consumes usage
    // 04, and the collection a1 01 reports {0x0D, 0x00}.
    const Row rows[] = {
        {"touch screen", "05 0d 09 04 a1 01 09 22 a1 02 c0 c0", {{0x0D, 0x04}}},
        {"nested application collection is not top-level", "05 01 09 02 a1 01 05 0d 09 04 a1 01 c0 c0", {{0x01, 0x02}}},
        {"two top-level collections", "05 0d 09 04 a1 01 c0 05 01 09 02 a1 01 c0", {{0x0D, 0x04}, {0x01, 0x02}}},
        {"physical top-level collection is no application", "05 0d 09 04 a1 00 c0", {}},
        {"extended usage names its own page", "05 01 0b 04 00 0d 00 a1 01 c0", {{0x0D, 0x04}}},
        {"page set after the usage applies", "09 04 05 0d a1 01 c0", {{0x0D, 0x04}}},
        {"first usage of several counts", "05 0d 09 04 09 05 a1 01 c0", {{0x0D, 0x04}}},
        {"usage of an earlier main item is gone", "05 0d 09 04 75 08 81 02 a1 01 c0", {{0x0D, 0x00}}},
        {"pushed page comes back on pop", "05 0d a4 05 01 b4 09 04 a1 01 c0", {{0x0D, 0x04}}},
        {"long item skipped", "fe 02 00 aa bb 05 0d 09 04 a1 01 c0", {{0x0D, 0x04}}},
        {"truncated item ends the scan", "05 0d 09 04 a1 01 c0 05", {{0x0D, 0x04}}},
        {"truncated collection data", "05 0d 09 04 a1", {}},
        {"stray end collections", "c0 c0 05 0d 09 04 a1 01 c0", {{0x0D, 0x04}}},
        {"pop without push changes nothing", "b4 05 0d 09 04 a1 01 c0", {{0x0D, 0x04}}},
        {"reserved main item keeps the usage", "05 0d 09 04 d0 a1 01 c0", {{0x0D, 0x04}}},
        {"empty", "", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The comparison is exact, so order and duplicates count as well as membership.
        EXPECT_EQ(applicationCollections(hexBytes(row.descriptor)), row.usages);
    }
}

TEST(HidMatchingTest, EveryTouchScreenFixtureDeclaresATouchScreenCollection) {
    for (const char* name : {"elo_04e7_0022", "3m_0596_0506", "egalax_0eef_c066_panasonic_cf20", "ilitek_222a_0015",
                             "zytronic_14c8_0006", "touch10_bench"}) {
        SCOPED_TRACE(name);
        const std::vector<HidUsagePair> usages =
            applicationCollections(testing::fixtureBytes(std::string(name) + ".rdesc.hex"));
        // Only membership is checked, so a fixture may declare further top-level collections.
        EXPECT_NE(std::find(usages.begin(), usages.end(), HidUsagePair{0x0D, 0x04}), usages.end());
    }
    const std::vector<HidUsagePair> touchpad = applicationCollections(testing::fixtureBytes("neg_touchpad_xps9360.rdesc.hex"));
    EXPECT_EQ(std::find(touchpad.begin(), touchpad.end(), HidUsagePair{0x0D, 0x04}), touchpad.end());
}

TEST(HidMatchingTest, SimDevicesReportOnlyWantedDevices) {
    SimHidDevices hid;
    std::vector<HidDevice> reported;
    // The filter looks at the vendor alone, so the descriptors play no part in the choice.
    hid.setClient({.wants = [](const DeviceInfo& info) { return info.vendor == 0x04e7; },
                   .added = [&](HidDevice d, const DeviceInfo&) { reported.push_back(d); }});
    const HidDevice early = hid.plug(SimHidDevices::touchScreen("a", 0x04e7, 1, hexBytes("05 0d 09 04 a1 01 c0")));
    EXPECT_TRUE(reported.empty());
    // Opening is what reports a device plugged in earlier; until then the client hears nothing,
    // even of a wanted one.
    ASSERT_FALSE(hid.open(HidAccess::exclusive));
    EXPECT_EQ(reported, std::vector<HidDevice>{early});
    // Same descriptor but another vendor, so wants refuses it and the count stays at 1.
    hid.plug(SimHidDevices::touchScreen("b", 0x0eef, 1, hexBytes("05 0d 09 04 a1 01 c0")));
    EXPECT_EQ(reported.size(), 1u);
}

}  // namespace
}  // namespace quorvia
