/*
 * Runs TouchInput against a simulated HID port and a clock that moves only when a test advances
 * it. The fixture's start() hooks recorders to the three callbacks, so a test plugs devices, sends
 * reports, moves the clock and then compares what was recorded and logged. The tests follow a
 * device's life: opening the port, accepting or refusing a device, setting its mode, decoding its
 * reports and repeating the last frame while fingers rest. The final test puts the real
 * descriptors through the same path with pseudo-random reports.
 */
#include "input/TouchInput.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "input/InputTestSupport.h"
#include "platform/sim/SimHidDevices.h"
#include "platform/sim/VirtualScheduler.h"
#include "support/TestData.h"

namespace quorvia {
namespace {

using testing::LogRecorder;
using testing::operator+;
using testing::touchReport;
using testing::touchScreenDescriptor;
using Bytes = std::vector<std::uint8_t>;

class TouchInputTest : public ::testing::Test {
protected:
    // One call of onRaw. A frame without a value means that the report held no frame, whereas an
    // empty frame means that no finger is down.
    struct Raw {
        Bytes report;
        std::optional<Frame> frame;
    };

    // Builds a new TouchInput on the fixture's port and clock, replacing an earlier one. The
    // callbacks are set before input->start(), because devices that are already plugged in are
    // taken up while that call runs. The recorders copy what they are given, since a span does not
    // own its bytes. The result goes to started, so that a test of a failing open can look at it.
    TouchInput& start(Brand::AllowList allowList = {}) {
        input = std::make_unique<TouchInput>(hid, clock, std::move(allowList));
        input->onContacts = [this](const TouchInput::Screen& s, FrameView f) {
            frames.push_back({s.key, Frame(f.begin(), f.end())});
        };
        input->onRaw = [this](std::span<const std::uint8_t> r, std::optional<FrameView> f) {
            raws.push_back({Bytes(r.begin(), r.end()),
                            f ? std::optional<Frame>(Frame(f->begin(), f->end())) : std::nullopt});
        };
        input->onDeviceChange = [this](const TouchInput::Screen& s, bool added) {
            changes.push_back({s.key, added});
        };
        started = input->start();
        return *input;
    }

    // The default vendor and product are the 04e7:0020 that the allow-lists in these tests name,
    // so a test that needs a refusal has to pass other numbers.
    HidDevice plugScreen(std::string name = "Panel", int vendor = 0x04e7, int product = 0x0020,
                         Bytes descriptor = touchScreenDescriptor()) {
        return hid.plug(SimHidDevices::touchScreen(std::move(name), vendor, product, std::move(descriptor)));
    }

    // An empty frame sends a report with no finger down, which is how the tests lift all fingers.
    void send(HidDevice device, const Frame& down) { hid.send(device, touchReport(down)); }

    LogRecorder log;
    SimHidDevices hid;
    // Starts at 100 s and not at zero, so the tests measure from clock.now() after a send.
    VirtualScheduler clock{100.0};
    // Declared after the port and the clock it is built on, and so destroyed before them.
    std::unique_ptr<TouchInput> input;
    bool started = false;
    // Holds the screen's key with each frame. Repeats made by the timer arrive here just like
    // frames from reports, while raws grows only with real reports.
    std::vector<std::pair<int, Frame>> frames;
    std::vector<Raw> raws;
    // The key of the screen, with true when it was added and false when it was removed.
    std::vector<std::pair<int, bool>> changes;
};

// Each contact is an identifier followed by x and y. Identifier 3 occurs in both frames, so going
// from one to the other moves that finger by 10 on each axis and lifts finger 4.
const Frame twoFingers{{3, 100, 200}, {4, 1000, 2000}};
const Frame oneFinger{{3, 110, 210}};

// ---- starting ----

TEST_F(TouchInputTest, WithoutAllowListMatchesEveryTouchScreenAndOpensExclusively) {
    start();
    EXPECT_TRUE(started);
    EXPECT_TRUE(hid.wanted(SimHidDevices::touchScreen("Any", 0x1234, 0x5678, hexBytes("05 0d 09 04 a1 01 c0"))));
    // A single exclusive open: when it succeeds, the shared mode is not tried.
    EXPECT_EQ(hid.openCalls(), std::vector<HidAccess>{HidAccess::exclusive});
    EXPECT_EQ(log.lines, std::vector<std::string>{"touch screens opened exclusively"});
}

// Asks the port which devices it would hand over, without plugging any in. A full entry such as
// 04e7:0020 covers one product, so 04e7:0021 is left out, while 0eef alone covers the whole
// vendor. A device without identifiers passes only when there is no list, since nothing can match
// it against an entry. The touch screen has to be a top-level collection: beside a mouse it
// counts, nested inside one it does not.
TEST_F(TouchInputTest, OnlyTouchScreenCollectionsThatTheAllowListNamesAreWanted) {
    const Bytes touchScreen = hexBytes("05 0d 09 04 a1 01 c0");
    const Bytes mouse = hexBytes("05 01 09 02 a1 01 c0");
    auto device = [](std::optional<int> vendor, std::optional<int> product, Bytes descriptor) {
        DeviceInfo info;
        info.vendor = vendor;
        info.product = product;
        info.descriptor = std::move(descriptor);
        return info;
    };
    struct Row {
        const char* name;
        DeviceInfo info;
        bool unrestricted;  // wanted without an allow-list
        bool listed;        // wanted with the list 04e7:0020, 0eef
    };
    const Row rows[] = {
        {"named vendor and product", device(0x04e7, 0x0020, touchScreen), true, true},
        {"other product of a named vendor", device(0x04e7, 0x0021, touchScreen), true, false},
        {"any product of an open vendor", device(0x0eef, 0xc066, touchScreen), true, true},
        {"other vendor", device(0x04e8, 0x0020, touchScreen), true, false},
        {"no identifiers", device(std::nullopt, std::nullopt, touchScreen), true, false},
        {"touch screen beside a mouse", device(0x04e7, 0x0020, mouse + touchScreen), true, true},
        {"touchpad collection", device(0x04e7, 0x0020, hexBytes("05 0d 09 05 a1 01 c0")), false, false},
        {"touch screen nested in a mouse",
         device(0x04e7, 0x0020, hexBytes("05 01 09 02 a1 01 05 0d 09 04 a1 01 c0 c0")), false, false},
        {"no descriptor", device(0x04e7, 0x0020, {}), false, false},
    };
    start();
    for (const Row& row : rows) EXPECT_EQ(hid.wanted(row.info), row.unrestricted) << row.name;
    // The second pass asks about the same rows on a fresh port and with an empty log, so that the
    // first line below comes from the start with a list.
    hid = SimHidDevices();
    log.lines.clear();
    start(Brand::parseDevices({"04E7:0020", "0eef"}));
    for (const Row& row : rows) EXPECT_EQ(hid.wanted(row.info), row.listed) << row.name;
    ASSERT_FALSE(log.lines.empty());
    // The log shows the entries as they were understood and not as typed: 04E7 becomes lower case,
    // and a vendor alone gets a star for its products.
    EXPECT_EQ(log.lines[0], "this build drives only: 04e7:0020, 0eef:*");
}

// The entries look like 04e7:0022 to a reader, so the test plugs in exactly that device and
// expects it to be refused. A list without one valid entry refuses the valid-looking 04e7:0020
// too, instead of being treated as no list.
TEST_F(TouchInputTest, MalformedAllowListEntriesMatchNothingAndAreLoggedOnce) {
    struct Row {
        const char* name;
        std::vector<std::string> strings;
        bool wantsValidEntry;  // 04e7:0020
        std::vector<std::string> lines;
    };
    const Row rows[] = {
        {"beside a valid entry", {"04e7:0020", "0x04e7:0x0022", "04e7:0x0022"}, true,
         {"this build drives only: 04e7:0020",
          "allow-list entry \"0x04e7:0x0022\" is malformed; it allows nothing",
          "allow-list entry \"04e7:0x0022\" is malformed; it allows nothing", "touch screens opened exclusively"}},
        {"no valid entry at all", {"04E7-0022", "04e7/0022"}, false,
         {"this build drives no touch screen: its allow-list has no valid entry",
          "allow-list entry \"04E7-0022\" is malformed; it allows nothing",
          "allow-list entry \"04e7/0022\" is malformed; it allows nothing", "touch screens opened exclusively"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        hid = SimHidDevices();
        log.lines.clear();
        changes.clear();
        start(Brand::parseDevices(row.strings));
        EXPECT_EQ(hid.wanted(SimHidDevices::touchScreen("Valid", 0x04e7, 0x0020, touchScreenDescriptor())),
                  row.wantsValidEntry);
        EXPECT_FALSE(hid.wanted(SimHidDevices::touchScreen("Typo", 0x04e7, 0x0022, touchScreenDescriptor())));
        // Even a device that the port reports anyway is refused, unless an entry names it.
        hid.setReportsEveryDevice(true);
        const HidDevice asWritten = plugScreen("Typo", 0x04e7, 0x0022);
        EXPECT_TRUE(hid.isReleased(asWritten));
        EXPECT_TRUE(changes.empty());
        // The last log line belongs to the refused device and is compared separately. The others
        // come from start(), and each malformed entry appears among them once although the filter
        // has been asked several times by then.
        std::vector<std::string> lines(log.lines.begin(), log.lines.end() - 1);
        EXPECT_EQ(lines, row.lines);
        EXPECT_EQ(log.lines.back(), "Typo (04e7:0022): not supported by this build; leaving it to the desktop");
    }
}

// The results are errno values, with 0 for success, and the log shows their system texts. A
// refused exclusive open is logged and followed by one shared attempt. Only when that fails as
// well does start() return false, with a second line that hints at missing permission.
TEST_F(TouchInputTest, RefusedExclusiveOpenFallsBackToSharedOrFails) {
    struct Row {
        const char* name;
        int seizeResult;
        int sharedResult;
        bool started;
        std::vector<std::string> lines;
        std::vector<HidAccess> opens;
    };
    const Row rows[] = {
        {"shared works", EBUSY, 0, true,
         {"exclusive open refused (Device or resource busy); sharing the touch screen with the desktop"},
         {HidAccess::exclusive, HidAccess::shared}},
        {"nothing works", EPERM, EACCES, false,
         {"exclusive open refused (Operation not permitted); sharing the touch screen with the desktop",
          "cannot open touch screens: Permission denied (permission to read /dev/hidraw*?)"},
         {HidAccess::exclusive, HidAccess::shared}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        hid = SimHidDevices();
        log.lines.clear();
        hid.setOpenResult(HidAccess::exclusive, row.seizeResult);
        hid.setOpenResult(HidAccess::shared, row.sharedResult);
        start();
        EXPECT_EQ(started, row.started);
        EXPECT_EQ(log.lines, row.lines);
        EXPECT_EQ(hid.openCalls(), row.opens);
        input.reset();
    }
}

// ---- devices coming and going ----

TEST_F(TouchInputTest, ConnectedScreenIsLoggedAndAnnounced) {
    start();
    HidDevice d = plugScreen("Elo Panel", 0x04e7, 0x0022);
    ASSERT_EQ(input->screens().size(), 1u);
    // Screens are held by key, and the first one gets key 1.
    const TouchInput::Screen& s = *input->screens().at(1);
    EXPECT_EQ(s.key, 1);
    EXPECT_EQ(s.device, d);
    EXPECT_EQ(s.name, "Elo Panel");
    EXPECT_EQ(changes, (std::vector<std::pair<int, bool>>{{1, true}}));
    // The end of the line is taken from the layout itself, so a change to the summary's wording
    // does not break this test.
    EXPECT_EQ(log.count("touch screen connected: Elo Panel (04e7:0022), " + s.layout.summary()), 1u);
    EXPECT_TRUE(input->connected());
    EXPECT_FALSE(hid.isReleased(d));
}

// The port may announce a device again that is already in use. The second announcement adds no
// screen, makes no callback and uses up no key, so the next key is still 2.
TEST_F(TouchInputTest, DeviceReportedTwiceGivesOneScreen) {
    start();
    HidDevice d = plugScreen();
    hid.reportAgain(d);
    EXPECT_EQ(input->screens().size(), 1u);
    EXPECT_EQ(changes.size(), 1u);
    EXPECT_EQ(input->nextKey(), 2);
}

// Plugs the device in before there is a TouchInput at all; opening the port has to deliver it.
TEST_F(TouchInputTest, DevicesPresentBeforeStartAreTakenWhenTheManagerOpens) {
    plugScreen("Early");
    start();
    ASSERT_EQ(input->screens().size(), 1u);
    EXPECT_EQ(input->screens().at(1)->name, "Early");
}

// A device can be refused at two stages. The first two rows fail at the allow-list, once because
// no entry has the vendor together with that product and once for a sibling product. The other
// three carry the allowed 04e7:0020, so they get past the list and fail because no multi-touch
// layout can be made from their descriptors.
TEST_F(TouchInputTest, RefusedDevicesAreLoggedClosedAndNeverBecomeScreens) {
    struct Row {
        const char* name;
        DeviceInfo info;
        std::string line;
    };
    const Row rows[] = {
        {"not on the allow-list", SimHidDevices::touchScreen("Other", 0x1234, 0x0001, touchScreenDescriptor()),
         "Other (1234:0001): not supported by this build; leaving it to the desktop"},
        {"product not allowed", SimHidDevices::touchScreen("Sibling", 0x04e7, 0x0021, touchScreenDescriptor()),
         "Sibling (04e7:0021): not supported by this build; leaving it to the desktop"},
        {"garbage descriptor", SimHidDevices::touchScreen("Junk", 0x04e7, 0x0020, hexBytes("05 0d 09 04 a1 01 ff ff 13 37 c0")),
         "Junk (04e7:0020): no multi-touch report in its descriptor; leaving it to the desktop"},
        {"touch screen collection without fingers",
         SimHidDevices::touchScreen("Empty", 0x04e7, 0x0020, hexBytes("05 0d 09 04 a1 01 09 54 75 08 95 01 81 02 c0")),
         "Empty (04e7:0020): no multi-touch report in its descriptor; leaving it to the desktop"},
        {"no descriptor", SimHidDevices::touchScreen("Bare", 0x04e7, 0x0020, {}),
         "Bare (04e7:0020): no multi-touch report in its descriptor; leaving it to the desktop"},
    };
    start(Brand::parseDevices({"04e7:0020", "1234:0002"}));
    // A port may report more than its owner wants; the allow-list still holds.
    hid.setReportsEveryDevice(true);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        log.lines.clear();
        HidDevice d = hid.plug(row.info);
        EXPECT_EQ(log.lines, std::vector<std::string>{row.line});
        // A refused device is given back, so that the desktop can go on using it.
        EXPECT_TRUE(hid.isReleased(d));
        EXPECT_TRUE(input->screens().empty());
        EXPECT_TRUE(changes.empty());
        hid.unplug(d);
    }
    // Five refusals later the next key is still 1, and no feature report has been sent: the mode
    // is set only on a device that becomes a screen.
    EXPECT_EQ(input->nextKey(), 1);
    EXPECT_TRUE(hid.sentReports().empty());
}

// Missing details are no reason to refuse a device. Without a name it is called "touch screen",
// and missing identifiers are shown as 0000.
TEST_F(TouchInputTest, NamesAndLabelsFallBackWhenTheSystemDoesNotTellThem) {
    struct Row {
        const char* name;
        DeviceInfo info;
        std::string screenName;
        std::string labelStart;
    };
    const DeviceInfo full = SimHidDevices::touchScreen("Panel", 0x0eef, 0xc066, touchScreenDescriptor());
    DeviceInfo noName = full;
    noName.name.reset();
    DeviceInfo noIDs = full;
    noIDs.vendor.reset();
    noIDs.product.reset();
    const Row rows[] = {
        {"all present", full, "Panel", "touch screen connected: Panel (0eef:c066), "},
        {"no product", noName, "touch screen", "touch screen connected: touch screen (0eef:c066), "},
        {"no identifiers", noIDs, "Panel", "touch screen connected: Panel (0000:0000), "},
    };
    start();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        log.lines.clear();
        HidDevice d = hid.plug(row.info);
        ASSERT_EQ(input->screens().size(), 1u);
        // Taken with begin() instead of key 1, because every round plugs in a new device and keys
        // are not reused.
        EXPECT_EQ(input->screens().begin()->second->name, row.screenName);
        ASSERT_FALSE(log.lines.empty());
        // A result of 0 from rfind with start position 0 means that the line begins with the text.
        // The layout summary that follows is not compared.
        EXPECT_EQ(log.lines[0].rfind(row.labelStart, 0), 0u) << log.lines[0];
        hid.unplug(d);
    }
}

// At most four screens are in use at once. The limit counts those present, so removing one makes
// room for the next device that is plugged in.
TEST_F(TouchInputTest, FifthScreenIsRefusedUntilOneOfTheFourIsRemoved) {
    start();
    std::vector<HidDevice> four;
    for (int i = 0; i < 4; ++i) four.push_back(plugScreen("Panel " + std::to_string(i + 1), 0x04e7, 0x0020 + i));
    HidDevice fifth = plugScreen("Panel 5", 0x04e7, 0x0030);
    EXPECT_EQ(input->screens().size(), 4u);
    EXPECT_TRUE(hid.isReleased(fifth));
    EXPECT_EQ(log.count("Panel 5 (04e7:0030): too many touch screens; leaving it to the desktop"), 1u);

    hid.unplug(four[1]);
    EXPECT_EQ(log.count("touch screen disconnected: Panel 2"), 1u);
    HidDevice sixth = plugScreen("Panel 6", 0x04e7, 0x0031);
    EXPECT_EQ(input->screens().size(), 4u);
    EXPECT_FALSE(hid.isReleased(sixth));
    // The names come in the order of the keys. Panel 5 is not among them: a device refused for
    // lack of room is not picked up later when a place becomes free.
    EXPECT_EQ(input->deviceName(), "Panel 1, Panel 3, Panel 4, Panel 6");
}

// An owner may keep a key after its screen has gone, so a returning device gets a new one even
// when its name and identifiers are the same. Here A gets 1, comes back as 2, B gets 3 and A
// returns once more as 4, which leaves 3 and 4.
TEST_F(TouchInputTest, KeysOnlyGrowAndAreNeverReused) {
    start();
    HidDevice a = plugScreen("A");
    hid.unplug(a);
    HidDevice again = plugScreen("A");
    EXPECT_EQ(input->screens().begin()->first, 2);
    HidDevice b = plugScreen("B");
    hid.unplug(again);
    plugScreen("A");
    std::vector<int> keys;
    for (const auto& [key, s] : input->screens()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<int>{3, 4}));
    EXPECT_EQ(changes, (std::vector<std::pair<int, bool>>{{1, true}, {1, false}, {2, true}, {3, true}, {2, false}, {4, true}}));
    (void)b;
}

// The finger is still down when the device goes, so a frame is left that the timer could repeat.
// Neither a late report nor the clock may bring another frame after the removal, and a second
// removal is not announced.
TEST_F(TouchInputTest, RemovalTellsTheOwnerOnceAndLaterReportsAreIgnored) {
    start();
    HidDevice d = plugScreen("Gone");
    send(d, oneFinger);
    hid.unplug(d);
    hid.unplug(d);
    EXPECT_EQ(changes, (std::vector<std::pair<int, bool>>{{1, true}, {1, false}}));
    EXPECT_EQ(log.count("touch screen disconnected: Gone"), 1u);
    EXPECT_FALSE(input->connected());
    EXPECT_EQ(input->deviceName(), "");
    const std::size_t before = frames.size();
    hid.send(d, touchReport(oneFinger));
    clock.advance(1);
    EXPECT_EQ(frames.size(), before);
}

// The owner was never told about the refused device, so its removal is passed over without a
// callback or a log line.
TEST_F(TouchInputTest, RemovingAnUnknownDeviceDoesNothing) {
    start(Brand::parseDevices({"04e7:0020"}));
    HidDevice refused = plugScreen("Refused", 0x1111, 0x2222);
    log.lines.clear();
    hid.unplug(refused);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_TRUE(changes.empty());
}

// ---- device mode ----

TEST_F(TouchInputTest, DeviceModeFeatureReportHoldsTwoInTheModeField) {
    struct Row {
        const char* name;
        Bytes descriptor;
        std::uint8_t reportID;
        Bytes sent;
    };
    // A Device Configuration collection with the Device Mode feature field.
    auto config = [](const char* items) {
        // Puts a second top-level collection after the touch screen, so the mode field is found
        // outside the collection that describes the fingers.
        return touchScreenDescriptor() + hexBytes("05 0d 09 0e a1 01") + hexBytes(items) + hexBytes("c0");
    };
    // The bytes start with the report ID, or with 0 when the descriptor numbers no reports. The
    // value 2 is placed at the field's bit offset: at offset 3 it becomes 0x10, at offset 4 it
    // becomes 0x20.
    const Row rows[] = {
        {"8 bits at offset 0 in report 3", config("85 03 09 23 a1 02 09 52 15 00 25 0a 75 08 95 01 b1 02 c0"), 3, {0x03, 0x02}},
        {"offset 8 after an 8-bit field in report 0",
         touchScreenDescriptor(2, false) + hexBytes("05 0d 09 0e a1 01 09 23 a1 02 09 53 15 00 25 0a 75 08 95 01 b1 02 09 52 b1 02 c0 c0"),
         0, {0x00, 0x02}},
        {"1 bit in report 5", config("85 05 09 52 15 00 25 01 75 01 95 01 b1 02 c0"), 5, {0x05, 0x00}},
        {"2 bits at offset 3 in report 4", config("85 04 75 03 95 01 b1 03 09 52 25 03 75 02 b1 02"), 4, {0x04, 0x10}},
        {"16 bits at offset 4 in report 6", config("85 06 75 04 95 01 b1 03 09 52 26 ff 00 75 10 b1 02"), 6, {0x06, 0x20, 0x00, 0x00}},
    };
    start();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        log.lines.clear();
        // The port keeps the sent reports of all rounds, so each round counts from what was there
        // before.
        const std::size_t sentBefore = hid.sentReports().size();
        HidDevice d = plugScreen("Panel", 0x04e7, 0x0020, row.descriptor);
        ASSERT_EQ(hid.sentReports().size(), sentBefore + 1);
        const SimHidDevices::SentReport& sent = hid.sentReports().back();
        EXPECT_EQ(sent.device, d);
        EXPECT_EQ(sent.reportID, row.reportID);
        EXPECT_EQ(sent.bytes, row.sent);
        EXPECT_EQ(log.count("multi-touch mode enabled"), 1u);
        EXPECT_EQ(input->screens().size(), 1u);
        hid.unplug(d);
    }
}

// Setting the mode is only an attempt. When the port returns an error, its text is logged and the
// screen is still added and announced.
TEST_F(TouchInputTest, RefusedDeviceModeIsLoggedAndTheScreenStillUsed) {
    hid.setFeatureResult(ENOTTY);  // hidraw on a device without feature reports
    start();
    plugScreen("Panel", 0x04e7, 0x0020,
               touchScreenDescriptor(2, true, "85 03 09 52 15 00 25 0a 75 08 95 01 b1 02"));
    EXPECT_EQ(log.count("could not set multi-touch mode (Inappropriate ioctl for device)"), 1u);
    EXPECT_EQ(log.count("multi-touch mode enabled"), 0u);
    EXPECT_EQ(input->screens().size(), 1u);
    EXPECT_EQ(changes.size(), 1u);
}

// Most touch reports need no mode switch first, so a descriptor without the field causes neither a
// report nor a log line.
TEST_F(TouchInputTest, WithoutDeviceModeFieldNothingIsSent) {
    start();
    plugScreen();
    EXPECT_TRUE(hid.sentReports().empty());
    EXPECT_EQ(log.count("multi-touch mode enabled"), 0u);
}

// ---- reports and frames ----

TEST_F(TouchInputTest, ReportsBecomeFramesAndEveryReportReachesOnRaw) {
    start();
    HidDevice d = plugScreen();
    send(d, twoFingers);
    hid.send(d, {0x02, 0x55, 0x66});  // another report ID: no frame
    send(d, {});
    // Three reports give three raw records but only two frames: the one with the other ID is
    // passed to onRaw without a frame and never reaches onContacts.
    ASSERT_EQ(raws.size(), 3u);
    EXPECT_EQ(raws[0].report, touchReport(twoFingers));
    EXPECT_EQ(raws[0].frame, twoFingers);
    EXPECT_EQ(raws[1].report, (Bytes{0x02, 0x55, 0x66}));
    EXPECT_FALSE(raws[1].frame.has_value());
    // Lifting every finger is a frame of its own, with a value but no contacts. The owner needs it
    // to learn that the touch has ended.
    EXPECT_EQ(raws[2].frame, Frame{});
    EXPECT_EQ(frames, (std::vector<std::pair<int, Frame>>{{1, twoFingers}, {1, Frame{}}}));
}

TEST_F(TouchInputTest, ReportWithoutFrameLeavesTheLastFrameAlone) {
    start();
    HidDevice d = plugScreen();
    send(d, oneFinger);
    const double t = clock.now();
    // Moves the time a little, so that a report without a frame that wrongly renewed lastFrameTime
    // would be noticed. The step is shorter than the 0.01 s tick, so no repeat gets in between.
    clock.advance(0.005);
    // One report has an ID that the layout does not use, and one has no bytes at all. Neither may
    // replace the resting finger or end its repeats.
    hid.send(d, {0x07, 0x01});
    hid.send(d, Bytes{});
    const TouchInput::Screen& s = *input->screens().at(1);
    EXPECT_EQ(s.lastFrame, oneFinger);
    EXPECT_DOUBLE_EQ(s.lastFrameTime, t);
    EXPECT_EQ(raws.size(), 3u);
}

// Covers lengths below, around and far above that of a normal report. The first byte is set to the
// touch report's ID, so that the decoder really works on the data instead of turning it away by
// its ID. A report of no bytes has no ID and gives no frame, but it still reaches onRaw.
TEST_F(TouchInputTest, ReportsOfAnyLengthAreHandled) {
    start();
    HidDevice d = plugScreen();
    for (std::size_t length : {0u, 1u, 2u, 7u, 8u, 9u, 64u, 4096u}) {
        Bytes report(length, 0xff);
        if (!report.empty()) report[0] = 0x01;
        hid.send(d, report);
    }
    EXPECT_EQ(raws.size(), 8u);
    EXPECT_FALSE(raws[0].frame.has_value());
    EXPECT_EQ(raws[7].report.size(), 4096u);
}

// The port was never given a device with this handle, so not even onRaw is called: there is no
// screen the report could belong to.
TEST_F(TouchInputTest, ReportsOfUnknownDevicesAreIgnored) {
    start();
    hid.send(HidDevice{99}, touchReport(oneFinger));
    EXPECT_TRUE(raws.empty());
    EXPECT_TRUE(frames.empty());
}

// The descriptors differ in their number of finger slots, two for A and one for B, and touchReport
// is told the same for B. Each report has to be decoded with the layout of the screen it came
// from.
TEST_F(TouchInputTest, TwoScreensReportUnderTheirOwnKeys) {
    start();
    HidDevice a = plugScreen("A");
    HidDevice b = plugScreen("B", 0x04e7, 0x0021, touchScreenDescriptor(1));
    send(a, oneFinger);
    hid.send(b, touchReport({{9, 4095, 0}}, 1));
    EXPECT_EQ(frames, (std::vector<std::pair<int, Frame>>{{1, oneFinger}, {2, Frame{{9, 4095, 0}}}}));
    EXPECT_EQ(input->deviceName(), "A, B");
}

TEST_F(TouchInputTest, PhysicalSizeIsKnownOnlyWhenBothAxesDeclareIt) {
    start();
    plugScreen("No size");
    // x and y with physical extents of 300 and 200 hundredths of a centimetre (unit 0x11, exponent -2).
    Bytes sized = hexBytes("05 0d 09 04 a1 01 85 01 09 22 a1 02 09 42 15 00 25 01 75 01 95 01 81 02 75 07 81 03"
                           "05 01 26 ff 0f 75 10 95 01 65 11 55 0e 09 30 46 2c 01 81 02 09 31 46 c8 00 81 02 c0 c0");
    plugScreen("Sized", 0x04e7, 0x0021, sized);
    EXPECT_FALSE(input->screens().at(1)->sizeMM().has_value());
    ASSERT_TRUE(input->screens().at(2)->sizeMM().has_value());
    // 300 hundredths of a centimetre are 3 cm, or 30 mm, and 200 are 20 mm. The comparison allows
    // for rounding in the conversion.
    const SizeMM size = *input->screens().at(2)->sizeMM();
    EXPECT_NEAR(size.width, 30.0, 1e-6);
    EXPECT_NEAR(size.height, 20.0, 1e-6);
}

// ---- repeating the last frame ----

TEST_F(TouchInputTest, ScreenThatRepeatsItsReportsIsMarkedOnceAndGetsNoRepeats) {
    start();
    HidDevice d = plugScreen("Chatty");
    // The second report equals the first while fingers are down, which shows that the screen
    // reports resting fingers by itself. The equal frames are still delivered, three in all, but
    // the timer adds nothing during the second that follows.
    send(d, twoFingers);
    send(d, twoFingers);
    send(d, twoFingers);
    EXPECT_TRUE(input->screens().at(1)->repeatsWhileStill);
    EXPECT_EQ(log.count("Chatty repeats reports while fingers rest"), 1u);
    const std::size_t delivered = frames.size();
    EXPECT_EQ(delivered, 3u);
    clock.advance(1.0);
    EXPECT_EQ(frames.size(), delivered);
    send(d, {});
    send(d, {});
    // The mark stays after the fingers lift, and it is logged only the first time.
    EXPECT_TRUE(input->screens().at(1)->repeatsWhileStill);
    EXPECT_EQ(log.count("Chatty repeats reports while fingers rest"), 1u);
}

// Contacts are told apart by their identifier, so one frame must not hold the same identifier
// twice. The first contact is kept and the later one dropped. Two such frames cause one log line,
// and the third frame, with distinct identifiers, passes unchanged.
TEST_F(TouchInputTest, RepeatedIdentifierReachesTheOwnerOnceAndIsLoggedOncePerScreen) {
    start();
    HidDevice d = plugScreen("Glitchy");
    // A glitch reports one finger in both slots: a two-finger tap would become a pinch.
    send(d, Frame{{3, 100, 100}, {3, 900, 900}});
    send(d, Frame{{3, 110, 100}, {3, 910, 900}});
    send(d, Frame{{3, 120, 100}, {4, 900, 900}});
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].second, (Frame{{3, 100, 100}}));
    EXPECT_EQ(frames[1].second, (Frame{{3, 110, 100}}));
    EXPECT_EQ(frames[2].second, (Frame{{3, 120, 100}, {4, 900, 900}}));
    EXPECT_EQ(log.count("Glitchy sent one contact identifier twice in a frame; keeping the first"), 1u);
}

// Two equal frames mark a screen only when fingers are down. Were empty ones to count, the screen
// would lose the repeats it needs for a finger that rests later.
TEST_F(TouchInputTest, EqualEmptyFramesDoNotMarkTheScreen) {
    start();
    HidDevice d = plugScreen();
    send(d, {});
    send(d, {});
    EXPECT_FALSE(input->screens().at(1)->repeatsWhileStill);
}

// Follows one silent screen through the delay before the first repeat, a change of frame, and the
// end of the repeats after thirty seconds.
TEST_F(TouchInputTest, SilentScreenGetsItsLastFrameAtEveryTickUntilReplacedOrThirtySecondsPass) {
    start();
    HidDevice d = plugScreen();
    send(d, twoFingers);
    const double t = clock.now();
    frames.clear();

    // Ticks come every 0.01 s; the frame is repeated once it is older than 0.012 s.
    clock.advanceTo(t + 0.0115);
    // At the first tick the frame is 0.01 s old, which is still below 0.012 s, so the first repeat
    // waits for the tick at 0.02 s.
    EXPECT_TRUE(frames.empty());
    clock.advanceTo(t + 0.0505);
    // The age counts from the report and not from the last repeat. Otherwise the tick at 0.03 s
    // would find a frame only 0.01 s old and skip it. Stopping at 0.0505 s, between two ticks,
    // keeps rounding from changing the count.
    EXPECT_EQ(frames.size(), 4u);  // ticks at t + 0.02, 0.03, 0.04, 0.05
    for (const auto& [key, f] : frames) EXPECT_EQ(f, twoFingers);

    send(d, oneFinger);
    const double t2 = clock.now();
    frames.clear();
    clock.advanceTo(t2 + 0.1);
    ASSERT_FALSE(frames.empty());
    for (const auto& [key, f] : frames) EXPECT_EQ(f, oneFinger);

    clock.advanceTo(t2 + 29.99);
    const std::size_t repeats = frames.size();
    // About 100 ticks a second for nearly 30 s come to just under 3000 repeats, so the timer has
    // not paused on the way.
    EXPECT_GT(repeats, 2900u);
    clock.advanceTo(t2 + 30.05);
    // A finger that has been silent for this long is taken as gone, and the stored frame is
    // emptied. At most two more frames come around that moment, and none after it.
    EXPECT_TRUE(input->screens().at(1)->lastFrame.empty());
    const std::size_t atEnd = frames.size();
    EXPECT_LE(atEnd - repeats, 2u);
    clock.advance(5);
    EXPECT_EQ(frames.size(), atEnd);
    // The repeats come from the timer and not from the device, so they do not mark the screen as
    // one that repeats its own reports.
    EXPECT_FALSE(input->screens().at(1)->repeatsWhileStill);
}

// The fingers rest long enough for the repeats to be running before they lift. From the empty
// report on, nothing more is delivered.
TEST_F(TouchInputTest, LiftStopsTheRepeatsAtOnce) {
    start();
    HidDevice d = plugScreen();
    send(d, twoFingers);
    clock.advance(0.1);
    send(d, {});
    frames.clear();
    clock.advance(1);
    EXPECT_TRUE(frames.empty());
}

// The timer runs only while some screen needs it, so an idle program is not woken a hundred times
// a second. firings() counts the calls made by the clock and pending() those still waiting, which
// also catches a timer that runs without delivering anything.
TEST_F(TouchInputTest, RepeatTimerSleepsWhileNoFingerRestsOnASilentScreen) {
    start();
    HidDevice a = plugScreen("A");
    HidDevice b = plugScreen("B");
    clock.advance(10);
    EXPECT_EQ(clock.firings(), 0u);
    EXPECT_EQ(clock.pending(), 0u);

    send(a, twoFingers);
    clock.advance(0.105);
    const std::size_t whileDown = clock.firings();
    // Ticks from 0.01 to 0.10 s make ten. The first one counts too, although the frame is then too
    // young to be repeated.
    EXPECT_EQ(whileDown, 10u);
    send(a, {});
    clock.advance(10);
    EXPECT_EQ(clock.firings(), whileDown);

    // A screen that repeats its own reports never needs the timer.
    send(b, oneFinger);
    // The second equal report marks B before any time has passed, so no tick falls between the
    // two.
    send(b, oneFinger);
    const std::size_t chatty = clock.firings();
    clock.advance(10);
    EXPECT_EQ(clock.firings(), chatty);

    // Nor does a removed one.
    send(a, oneFinger);
    hid.unplug(a);
    clock.advance(10);
    EXPECT_EQ(clock.firings(), chatty);
    EXPECT_EQ(clock.pending(), 0u);

    // Nor one whose frame went stale.
    HidDevice c = plugScreen("C");
    send(c, oneFinger);
    // One second past the thirty after which a resting frame is dropped, so the timer has had time
    // to stop.
    clock.advance(31);
    const std::size_t stale = clock.firings();
    clock.advance(10);
    EXPECT_EQ(clock.firings(), stale);
}

// Both screens have fingers down, and the silent one keeps the timer running. Each tick therefore
// has to leave out the marked screen, or its owner would get every frame twice.
TEST_F(TouchInputTest, RepeatsReachTheOwnerOnlyForTheSilentScreen) {
    start();
    HidDevice chatty = plugScreen("Chatty");
    HidDevice silent = plugScreen("Silent");
    send(chatty, oneFinger);
    send(chatty, oneFinger);
    send(silent, twoFingers);
    frames.clear();
    clock.advance(0.05);
    ASSERT_FALSE(frames.empty());
    for (const auto& [key, f] : frames) {
        EXPECT_EQ(key, 2);
        EXPECT_EQ(f, twoFingers);
    }
}

// The finger is down when the input is destroyed, so a repeat is due. The callbacks write to the
// fixture, which outlives the input, so any late call would show in the recorded lists.
TEST_F(TouchInputTest, DestroyedInputIsNeverCalledBack) {
    start();
    HidDevice d = plugScreen();
    send(d, oneFinger);
    input.reset();
    frames.clear();
    clock.advance(1);
    hid.send(d, touchReport(oneFinger));
    hid.unplug(d);
    plugScreen();
    EXPECT_TRUE(frames.empty());
    // Only the first connection is recorded: neither the removal nor the new device reaches an
    // input that no longer exists.
    EXPECT_EQ(changes.size(), 1u);
}

// ---- every real touch screen ----

TEST_F(TouchInputTest, EveryFixtureIsTakenOrRefusedAndSurvivesArbitraryReports) {
    start();
    // Every fixture reaches the device manager, whatever its collections: its layout alone decides.
    hid.setReportsEveryDevice(true);
    int taken = 0;
    // A fixed seed makes every run send the same reports, so a failure can be repeated. The
    // unsigned product wraps at 32 bits, and the top byte is used because the low bits of such a
    // generator repeat after short cycles.
    std::uint32_t seed = 1;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<std::uint8_t>(seed >> 24);
    };
    for (const char* name :
         {"3m_0596_0506", "3m_0596_051c", "advanced_silicon_2149_2306", "atmel_03eb_211c", "cvtouch_1ff7_0013",
          "data_modul_7374_1232", "egalax_0eef_c066_panasonic_cf20", "elo_04e7_0022", "eyoyo_10in",
          "focaltech_10c4_81b9", "huion_kamvas_pro19_256c_006b", "ideacom_1cb6_6650", "ikaist_2793_0001",
          "ilitek_222a_0015", "lenovo_m14t_2d1f_524c_if0", "lg_1fd2_0064", "lumio_202e_0007",
          "neg_pen_xppen_artist24", "neg_touchpad_xps9360", "nexio_1870_010d", "penmount_14e1_3500",
          "samsung_touch", "sharp_04dd_9681", "stantum_1f87_0002", "synaptics_06cb_1d10", "touch10_bench",
          "unitec_227d_0103", "wacom_cintiq_pro16_056a_0354", "zytronic_14c8_0006"}) {
        SCOPED_TRACE(name);
        const Bytes descriptor = testing::fixtureBytes(std::string(name) + ".rdesc.hex");
        // Works out the expected answer from the descriptor alone, apart from the TouchInput that
        // is being tested.
        const std::optional<TouchLayout> layout = TouchLayout::from(HIDDescriptor(descriptor));
        log.lines.clear();
        HidDevice d = hid.plug(SimHidDevices::touchScreen(name, 0x0001, 0x0002, descriptor));
        ASSERT_EQ(input->connected(), layout.has_value());
        ASSERT_FALSE(log.lines.empty());
        if (layout) {
            ++taken;
            EXPECT_EQ(log.lines[0], std::string("touch screen connected: ") + name + " (0001:0002), " + layout->summary());
            for (int i = 0; i < 300; ++i) {
                // The length is between 0 and 79 bytes. Non-empty reports with an even i get the
                // layout's report ID, so that they get past the ID check and their random contents
                // are decoded.
                Bytes report(static_cast<std::size_t>(next()) % 80, 0);
                for (auto& b : report) b = next();
                if (!report.empty() && i % 2 == 0) report[0] = layout->reportID;
                hid.send(d, report);
            }
            // Lets the timer repeat whatever frame the random reports left behind.
            clock.advance(0.05);
            // Removed before the next fixture, as more than four screens at once would be refused
            // whatever their descriptors say.
            hid.unplug(d);
        } else {
            EXPECT_EQ(log.lines[0],
                      std::string(name) + " (0001:0002): no multi-touch report in its descriptor; leaving it to the desktop");
            EXPECT_TRUE(hid.isReleased(d));
        }
        EXPECT_FALSE(input->connected());
    }
    // The loop accepts a refusal wherever no layout is found, so it would also pass if no
    // descriptor could be understood any more. This lower bound rules that out.
    EXPECT_GE(taken, 20);
}

}  // namespace
}  // namespace quorvia
