/*
 * Checks which hidraw and input event nodes count as part of a touch screen, judged from sysfs
 * alone. Most tests build a fake HID device in a temporary folder and pass its node paths to
 * drives(), which depends on the device's name, its report descriptor and, for event nodes, the
 * capability files. The path parser and the capability check are also called directly on text,
 * with no files behind them. The devices are made to differ in one respect at a time, so that a
 * refusal points to its cause.
 */
#include "input/TouchClassifier.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "input/InputTestSupport.h"
#include "support/TestData.h"

namespace quorvia {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A plain boot-protocol keyboard and mouse, as every USB keyboard and mouse offers.
const Bytes keyboard = hexBytes(
    "05 01 09 06 a1 01 05 07 19 e0 29 e7 15 00 25 01 75 01 95 08 81 02 95 01 75 08 81 01"
    "95 05 75 01 05 08 19 01 29 05 91 02 95 01 75 03 91 01 95 06 75 08 15 00 25 65 05 07"
    "19 00 29 65 81 00 c0");
const Bytes mouse = hexBytes(
    "05 01 09 02 a1 01 09 01 a1 00 05 09 19 01 29 03 15 00 25 01 95 03 75 01 81 02 95 01"
    "75 05 81 01 05 01 09 30 09 31 15 81 25 7f 75 08 95 02 81 06 c0 c0");

// Capabilities as sysfs lists them (64-bit words), from real devices.
struct Capabilities {
    // Each text is a bitmap written as hexadecimal words, the highest word first. In "400 0 0 0 0
    // 0" the value 0x400 stands in word 5, so the bit set is 5 * 64 + 10 = 330, the code of
    // BTN_TOUCH.
    const char* abs;
    const char* key;
    const char* rel;
};
// hid-multitouch's touch screen: ABS_X, ABS_Y, the slot, position and tracking axes; BTN_TOUCH.
constexpr Capabilities touchCaps{"260800000000003\n", "400 0 0 0 0 0\n", "0\n"};
constexpr Capabilities keyboardCaps{"0\n",
                                    "1000000000007 ff9f207ac14057ff febeffdfffefffff fffffffffffffffe\n", "0\n"};
constexpr Capabilities mouseCaps{"0\n", "1f0000 0 0 0 0\n", "103\n"};

// Where a fake HID device put its nodes.
struct FakeNodes {
    std::string device;  // the HID device's directory
    std::string hidraw;  // .../hidraw/hidraw0
    std::string event;   // .../input/input5/event5
};

// A fake sysfs tree in a temporary folder: HID devices under a controller, each with a
// report_descriptor, a hidraw node and an input event node.
class TouchClassifierTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX in place, so it needs a writable string, and pattern holds
        // the real folder name afterwards. The root is set only once the folder exists; TearDown
        // runs even when SetUp fails, and then finds an empty root and removes nothing.
        std::string pattern = ::testing::TempDir() + "quorvia-classify-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    void TearDown() override { fs::remove_all(root); }

    // A HID device named `name` ("BBBB:VVVV:PPPP.NNNN") without its report_descriptor.
    FakeNodes addBareDevice(const std::string& name) {
        FakeNodes nodes;
        // Every fake device sits under the same I2C parent, whatever bus its own name gives. The
        // node names hidraw0 and event5 repeat from device to device without clashing, because
        // each lies below its own device directory. No capabilities are written here, so a test
        // that uses a bare device can tell little from its event node.
        nodes.device = root + "/sys/devices/pci0000:00/0000:00:15.1/i2c_designware.1/i2c-1/i2c-ELAN0001:00/" + name;
        nodes.hidraw = nodes.device + "/hidraw/hidraw0";
        nodes.event = nodes.device + "/input/input5/event5";
        fs::create_directories(nodes.hidraw);
        fs::create_directories(nodes.event);
        return nodes;
    }

    // Gives the event node the capabilities of a touch screen whatever the descriptor says. When a
    // keyboard or mouse descriptor is refused through the event node, the descriptor is therefore
    // the reason and not the capabilities.
    FakeNodes addDevice(const std::string& name, const Bytes& descriptor) {
        FakeNodes nodes = addBareDevice(name);
        writeFile(nodes.device + "/report_descriptor", descriptor);
        setCapabilities(nodes.event, touchCaps);
        return nodes;
    }

    // Another input device of the HID device, as the kernel makes one per application
    // collection; gives its event node.
    static std::string addInput(const FakeNodes& nodes, int number, const Capabilities& caps) {
        // Number 6 gives .../input/input6/event6, beside the input5 that addBareDevice made.
        const std::string event =
            nodes.device + "/input/input" + std::to_string(number) + "/event" + std::to_string(number);
        fs::create_directories(event);
        setCapabilities(event, caps);
        return event;
    }

    static void setCapabilities(const std::string& event, const Capabilities& caps) {
        // The capabilities belong to the inputN directory, one level above the event node: for
        // .../input5/event5 they are in .../input5/capabilities.
        const fs::path dir = fs::path(event).parent_path() / "capabilities";
        fs::create_directories(dir);
        // Each temporary stream is closed at the end of its statement, so the text is in the file
        // before a test asks the classifier.
        std::ofstream(dir / "abs") << caps.abs;
        std::ofstream(dir / "key") << caps.key;
        std::ofstream(dir / "rel") << caps.rel;
    }

    static void writeFile(const std::string& path, const Bytes& bytes) {
        std::ofstream out(path, std::ios::binary);
        // Written by length, since descriptors contain zero bytes that would end a C string.
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    std::string root;
    // An empty allow-list rules nothing out, so with this classifier only the path, the descriptor
    // and the capabilities decide.
    const TouchClassifier anyDevice{Brand::AllowList{}};
};

TEST_F(TouchClassifierTest, TouchScreenFixturesOnAnyBusAreDrivenAndOthersAreNot) {
    // USB, Bluetooth and I2C: the bus does not matter, only the descriptor.
    const char* buses[] = {"0003", "0005", "0018"};
    int instance = 0;
    for (const std::string& fixture : testing::fixtureNames()) {
        SCOPED_TRACE(fixture);
        char name[32];
        // Every fixture gets the same vendor and product, and the instance number keeps the
        // directories apart. The first is 0003:04E7:0022.0001, the second 0005:04E7:0022.0002, and
        // the fourth is back on bus 0003.
        std::snprintf(name, sizeof name, "%s:04E7:0022.%04X", buses[instance % 3], instance + 1);
        ++instance;
        const FakeNodes nodes = addDevice(name, testing::fixtureBytes(fixture));
        // Pens and touchpads are the fixtures named neg_.
        const bool touchScreen = !fixture.starts_with("neg_");
        EXPECT_EQ(anyDevice.drives(nodes.hidraw), touchScreen);
        EXPECT_EQ(anyDevice.drives(nodes.event), touchScreen);
    }
}

TEST_F(TouchClassifierTest, DescriptorsAndFilesThatAreNotAUsableTouchScreenAreRefused) {
    const Bytes touch = testing::fixtureBytes("elo_04e7_0022.rdesc.hex");
    Bytes full = touch;
    // A pair around the size limit: both start with a valid touch descriptor and differ by one
    // zero byte, so the change from accepted to refused comes from the length.
    full.resize(TouchClassifier::maxDescriptorBytes);  // zero bytes after the last item
    Bytes oversize = touch;
    oversize.resize(TouchClassifier::maxDescriptorBytes + 1);

    struct Row {
        const char* name;
        std::optional<Bytes> descriptor;  // nothing: no report_descriptor file
        bool driven;
    } rows[] = {
        {"touch screen", touch, true},
        {"exactly the largest descriptor", full, true},
        {"one byte over the largest descriptor", oversize, false},
        {"keyboard", keyboard, false},
        {"mouse", mouse, false},
        {"empty descriptor", Bytes{}, false},
        {"no report_descriptor", std::nullopt, false},
    };
    int instance = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        char name[32];
        std::snprintf(name, sizeof name, "0018:04E7:0022.%04X", ++instance);
        // An empty descriptor and a missing one are different cases: Bytes{} writes a file of no
        // bytes, while std::nullopt writes no file at all.
        const FakeNodes nodes = row.descriptor ? addDevice(name, *row.descriptor) : addBareDevice(name);
        EXPECT_EQ(anyDevice.drives(nodes.hidraw), row.driven);
        EXPECT_EQ(anyDevice.drives(nodes.event), row.driven);
    }
}

TEST_F(TouchClassifierTest, ReportDescriptorThatIsNoRegularFileIsRefusedWithoutWaiting) {
    const Bytes touch = testing::fixtureBytes("elo_04e7_0022.rdesc.hex");
    const std::string elsewhere = root + "/touch.bin";
    writeFile(elsewhere, touch);

    // A FIFO would block an ordinary open until a writer came; the test hangs if it does.
    const FakeNodes fifo = addBareDevice("0003:04E7:0022.0001");
    // These checks use the hidraw node because a bare device has no capability files, so its event
    // node could be refused for that reason instead.
    ASSERT_EQ(::mkfifo((fifo.device + "/report_descriptor").c_str(), 0600), 0);
    EXPECT_FALSE(anyDevice.drives(fifo.hidraw));

    const FakeNodes link = addBareDevice("0003:04E7:0022.0002");
    // The link leads to a complete touch descriptor, so following it would make the device count
    // as a touch screen. The refusal is for the link itself.
    fs::create_symlink(elsewhere, link.device + "/report_descriptor");
    EXPECT_FALSE(anyDevice.drives(link.hidraw));

    const FakeNodes folder = addBareDevice("0003:04E7:0022.0003");
    fs::create_directory(folder.device + "/report_descriptor");
    EXPECT_FALSE(anyDevice.drives(folder.hidraw));

    // The counterpart to the refusals above: the same bytes in a regular file are read back
    // unchanged. The function takes the HID device's directory, not one of its nodes.
    EXPECT_EQ(TouchClassifier::readReportDescriptor(addDevice("0003:04E7:0022.0004", touch).device), touch);
}

TEST_F(TouchClassifierTest, OnlyTheTouchCollectionsEventNodeOfAMixedDeviceIsDriven) {
    // A touch screen whose descriptor also has a keyboard and a mouse collection.
    Bytes mixed = testing::fixtureBytes("elo_04e7_0022.rdesc.hex");
    const Bytes keys = hexBytes(
        "05 01 09 06 a1 01 85 7e 05 07 19 e0 29 e7 15 00 25 01 75 01 95 08 81 02 95 06 75 08 15 00 25 65"
        "19 00 29 65 81 00 c0");
    const Bytes pointer = hexBytes(
        "05 01 09 02 a1 01 85 7f 09 01 a1 00 05 09 19 01 29 03 15 00 25 01 95 03 75 01 81 02 95 01 75 05"
        "81 01 05 01 09 30 09 31 15 81 25 7f 75 08 95 02 81 06 c0 c0");
    mixed.insert(mixed.end(), keys.begin(), keys.end());
    mixed.insert(mixed.end(), pointer.begin(), pointer.end());
    // All three event nodes share this one descriptor, which does contain a touch screen. Only
    // their capability files can tell them apart.
    const FakeNodes nodes = addDevice("0003:04E7:0022.0001", mixed);
    const std::string keyboardEvent = addInput(nodes, 6, keyboardCaps);
    const std::string mouseEvent = addInput(nodes, 7, mouseCaps);

    // A hidraw node carries the reports of the whole HID device, so one touch collection is enough
    // for it. An event node stands for one collection and has to qualify by itself.
    EXPECT_TRUE(anyDevice.drives(nodes.hidraw));
    EXPECT_TRUE(anyDevice.drives(nodes.event));
    EXPECT_FALSE(anyDevice.drives(keyboardEvent));
    EXPECT_FALSE(anyDevice.drives(mouseEvent));

    // An event node whose capabilities cannot be read is not taken either.
    fs::remove(fs::path(nodes.event).parent_path() / "capabilities" / "rel");
    // Only the rel file is gone, while abs and key still describe a touch screen, so all three
    // files are needed. The hidraw node is judged without them and stays accepted.
    EXPECT_FALSE(anyDevice.drives(nodes.event));
    EXPECT_TRUE(anyDevice.drives(nodes.hidraw));
}

// Works on the texts alone. Two multi-touch position axes are not the only way in: ABS_X and ABS_Y
// with BTN_TOUCH pass as well, unless the pen tool is also there. Keyboard keys or a wheel spoil
// an otherwise good match, since taking that node would take those too. A text that does not parse
// refuses the node, even when the other two are fine; the 17 digits in the last row do not fit a
// 64-bit word.
TEST_F(TouchClassifierTest, TouchCollectionIsTheOneWithMultiTouchAxesAndNoKeysOrMotion) {
    struct Row {
        const char* name;
        Capabilities caps;
        bool touch;
    } rows[] = {
        {"touch screen", touchCaps, true},
        {"touch screen without a newline", {"260800000000003", "400 0 0 0 0 0", "0"}, true},
        {"keyboard", keyboardCaps, false},
        {"mouse", mouseCaps, false},
        {"absolute pointer of a touch screen (ABS_X, ABS_Y, BTN_LEFT)", {"3\n", "10000 0 0 0 0\n", "0\n"}, false},
        {"pen (ABS_X, ABS_Y, ABS_PRESSURE, BTN_TOOL_PEN, BTN_TOUCH)", {"1000003\n", "c01 0 0 0 0 0\n", "0\n"}, false},
        {"single-touch screen as hid-generic makes it (ABS_X, ABS_Y, BTN_TOUCH)", {"3\n", "400 0 0 0 0 0\n", "0\n"}, true},
        {"only one multi-touch axis", {"20000000000000\n", "400 0 0 0 0 0\n", "0\n"}, false},
        {"touch merged with a keyboard", {"260800000000003\n", keyboardCaps.key, "0\n"}, false},
        {"touch merged with a wheel", {"260800000000003\n", "400 0 0 0 0 0\n", "100\n"}, false},
        {"touch with buttons, no keys", {"260800000000003\n", "10400 0 0 0 0 0\n", "0\n"}, true},
        {"empty texts", {"", "", ""}, false},
        {"not hexadecimal", {"26080000000000g3\n", "400 0 0 0 0 0\n", "0\n"}, false},
        {"unreadable keys", {"260800000000003\n", "zz\n", "0\n"}, false},
        {"word longer than a long", {"10260800000000003\n", "400 0 0 0 0 0\n", "0\n"}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TouchClassifier::isTouchCollection(row.caps.abs, row.caps.key, row.caps.rel), row.touch);
    }
}

TEST_F(TouchClassifierTest, AllowListDecidesFromTheIdsInTheDeviceName) {
    const Bytes touch = testing::fixtureBytes("elo_04e7_0022.rdesc.hex");
    // All three devices have the same touch descriptor, so the outcome depends on the vendor and
    // product in their directory names. The sibling shares only the vendor with the listed device,
    // and the third shares only the product.
    const FakeNodes listed = addDevice("0003:04E7:0022.0001", touch);
    const FakeNodes sibling = addDevice("0003:04E7:0023.0002", touch);
    const FakeNodes other = addDevice("0018:0EEF:0022.0003", touch);
    struct Row {
        const char* name;
        std::vector<std::string> strings;
        // An empty list allows everything, but a list whose entries are all malformed allows
        // nothing: a typing error must not open the build to every device. Entries are matched by
        // value, so "04e7:0022" fits a directory named 04E7:0022.
        bool listedDriven, siblingDriven, otherDriven;
    } rows[] = {
        {"no list", {}, true, true, true},
        {"exact entry", {"04e7:0022"}, true, false, false},
        {"vendor entry", {"04e7"}, true, true, false},
        {"only malformed entries", {"0x04e7:0x0022", "04e7/0022"}, false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TouchClassifier classifier(Brand::parseDevices(row.strings));
        EXPECT_EQ(classifier.drives(listed.hidraw), row.listedDriven);
        EXPECT_EQ(classifier.drives(listed.event), row.listedDriven);
        EXPECT_EQ(classifier.drives(sibling.hidraw), row.siblingDriven);
        EXPECT_EQ(classifier.drives(other.event), row.otherDriven);
    }
}

// The paths need not exist, as hidDeviceOf reads only their text. It takes the innermost directory
// above the node whose name has the form bus, vendor, product and instance. The instance may have
// more than four digits: five are accepted here, while three and nine are refused. Relative paths
// and those with "." or ".." components give nothing, because the text would not show which
// directory they really lead to.
TEST_F(TouchClassifierTest, FindsTheNearestHidAncestorFromThePathAlone) {
    const std::string hid = "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/0003:04E7:0022.0001";
    struct Row {
        const char* name;
        std::string path;
        std::optional<HidSysfsDevice> expected;
    } rows[] = {
        {"hidraw node", hid + "/hidraw/hidraw0", HidSysfsDevice{hid, 3, 0x04E7, 0x0022}},
        {"event node", hid + "/input/input5/event5", HidSysfsDevice{hid, 3, 0x04E7, 0x0022}},
        {"trailing slash", hid + "/hidraw/hidraw0/", HidSysfsDevice{hid, 3, 0x04E7, 0x0022}},
        {"lower-case hex and a long instance", "/s/0018:04f3:2a3b.1000A/hidraw/hidraw3",
         HidSysfsDevice{"/s/0018:04f3:2a3b.1000A", 0x18, 0x04F3, 0x2A3B}},
        {"nearest of two", "/s/0003:0001:0002.0001/x/0005:0003:0004.0002/hidraw/hidraw1",
         HidSysfsDevice{"/s/0003:0001:0002.0001/x/0005:0003:0004.0002", 5, 3, 4}},
        {"no HID ancestor", "/sys/devices/virtual/input/input3/event3", std::nullopt},
        {"the node itself is no ancestor", "/sys/devices/0003:04E7:0022.0001", std::nullopt},
        {"no instance", "/s/0003:04E7:0022/hidraw/hidraw0", std::nullopt},
        {"short instance", "/s/0003:04E7:0022.001/hidraw/hidraw0", std::nullopt},
        {"instance too long", "/s/0003:04E7:0022.000000001/hidraw/hidraw0", std::nullopt},
        {"short bus", "/s/003:04E7:0022.0001/hidraw/hidraw0", std::nullopt},
        {"not hex", "/s/0003:04E7:002G.0001/hidraw/hidraw0", std::nullopt},
        {"relative", "s/0003:04E7:0022.0001/hidraw/hidraw0", std::nullopt},
        {"dot-dot", "/s/0003:04E7:0022.0001/../hidraw/hidraw0", std::nullopt},
        {"dot", "/s/0003:04E7:0022.0001/./hidraw0", std::nullopt},
        {"empty", "", std::nullopt},
        {"root", "/", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TouchClassifier::hidDeviceOf(row.path), row.expected);
    }
    EXPECT_FALSE(anyDevice.drives(""));
    // A very long path without a single name in it is refused like the empty one.
    EXPECT_FALSE(anyDevice.drives(std::string(100000, '/')));
}

}  // namespace
}  // namespace quorvia
