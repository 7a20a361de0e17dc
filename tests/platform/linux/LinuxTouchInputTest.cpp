// The device manager on the real Linux HID devices, with hidraw touch screens in a umockdev
// testbed: what udev shows, what the nodes deliver, and what reaches the kernel by ioctl.
#include <linux/hidraw.h>
#include <linux/input.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hid/HIDDescriptor.h"
#include "hid/TouchDecoder.h"
#include "hid/TouchLayout.h"
#include "input/InputTestSupport.h"
#include "input/TouchInput.h"
#include "platform/linux/LinuxHidDevices.h"
#include "platform/linux/Testbed.h"
#include "platform/qt/EventLoop.h"
#include "platform/qt/QtScheduler.h"
#include "support/TestData.h"

namespace quorvia {
namespace {

using testing::FakeDevice;
using testing::FakeTouchScreen;
using testing::LogRecorder;
using testing::reportFor;
using Bytes = std::vector<std::uint8_t>;

// Drives TouchInput over LinuxHidDevices and checks what comes out at each end: contacts, raw
// reports and device changes on one side, log lines and ioctls on the other. A test adds fake
// screens to the testbed, calls start(), and runs the event loop until a condition holds, since
// devices and reports arrive through that loop. The callbacks set in start() fill the lists the
// tests compare. Ioctls on a node are looked at after handleIoctls() was called for it, which has
// to happen before the manager gets to the node.
constexpr double waitSeconds = 10;

// Outside the testbed process SetUp returns early and leaves testbed and log null, so each test
// body begins with QUORVIA_IN_TESTBED() before it touches them.
class LinuxTouchInputTest : public ::testing::Test {
protected:
    struct Raw {
        Bytes report;
        // Whether a decoded frame came with the report; onRaw is also told of reports that gave
        // none.
        bool framed;
    };

    void SetUp() override {
        // The testbed lives only in the child process that runs the test under the preload library.
        if (!testing::inTestbedProcess()) return;
        EventLoop::ensureApplication();
        testbed = std::make_unique<testing::Testbed>();
        log = std::make_unique<LogRecorder>();
    }

    // Builds the manager and the input, and sets the callbacks before input->start(), so that
    // screens already present are recorded too. The result goes to `started` because some tests
    // expect a failure. Call it once per test: a second call would replace the manager under the
    // TouchInput built on it.
    TouchInput& start(Brand::AllowList allowList = {}) {
        manager = std::make_unique<LinuxHidDevices>();
        input = std::make_unique<TouchInput>(*manager, scheduler, std::move(allowList));
        input->onContacts = [this](const TouchInput::Screen& s, FrameView f) {
            // Contacts come as a view, so they are copied to outlast the callback.
            frames.push_back({s.key, Frame(f.begin(), f.end())});
        };
        input->onRaw = [this](std::span<const std::uint8_t> r, std::optional<FrameView> f) {
            raws.push_back({Bytes(r.begin(), r.end()), f.has_value()});
        };
        input->onDeviceChange = [this](const TouchInput::Screen& s, bool added) {
            changes.push_back({s.key, added});
        };
        started = input->start();
        return *input;
    }

    // The name chooses the descriptor and nothing else. Identifiers stay at the defaults of
    // FakeTouchScreen, which are logged as 04e7:0022 even for a fixture with other numbers in its
    // name.
    static FakeTouchScreen fixture(const std::string& name) {
        FakeTouchScreen screen;
        screen.descriptor = testing::fixtureBytes(name + ".rdesc.hex");
        return screen;
    }

    // Returns as soon as the condition holds, and false once the time is up. The condition is
    // asked again while events run, so it may look at anything the callbacks change.
    bool waitFor(const std::function<bool()>& done) { return EventLoop::runUntil(done, waitSeconds); }
    bool waitForLine(const std::string& line) {
        return waitFor([&] { return log->count(line) > 0; });
    }
    // Sends one report and waits until it has been read, so that every read takes one report.
    void deliver(const FakeDevice& device, const Bytes& report) {
        // Counted before sending, so the wait ends with this report and not an earlier one. The
        // ASSERT below leaves only deliver(), which is why callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        const std::size_t before = raws.size();
        testbed->send(device, report);
        ASSERT_TRUE(waitFor([&] { return raws.size() > before; })) << "report not read";
    }
    // Lets queued work and pending events run.
    void settle(double seconds = 0.1) { EventLoop::runUntil([] { return false; }, seconds); }

    // Members are destroyed from the last to the first: the input goes before the manager and
    // scheduler it was given, and the testbed goes after everything that has its nodes open.
    std::unique_ptr<testing::Testbed> testbed;
    std::unique_ptr<LogRecorder> log;
    QtScheduler scheduler;
    std::unique_ptr<LinuxHidDevices> manager;
    std::unique_ptr<TouchInput> input;
    bool started = false;
    // The int here and in `changes` is the screen's key, 1 for the first screen of a run.
    std::vector<std::pair<int, Frame>> frames;
    std::vector<Raw> raws;
    std::vector<std::pair<int, bool>> changes;
};

TEST_F(LinuxTouchInputTest, ScreenPresentAtStartIsSeizedReadAndReleasedWhenUnplugged) {
    QUORVIA_IN_TESTBED();
    FakeTouchScreen screen = fixture("elo_04e7_0022");
    screen.name = "Elo Panel";
    screen.eventNodes = 2;
    const FakeDevice device = testbed->add(screen);
    // Before start(), because a screen that is already present is grabbed while the manager opens.
    for (const std::string& node : device.eventNodes) testbed->handleIoctls(node);

    start();
    ASSERT_TRUE(started);
    const TouchLayout layout = *TouchLayout::from(HIDDescriptor(screen.descriptor));
    ASSERT_TRUE(waitFor([&] { return input->connected(); }));
    EXPECT_EQ(log->lines.at(0), "touch screens opened exclusively");
    EXPECT_EQ(log->count("touch screen connected: Elo Panel (04e7:0022), " + layout.summary()), 1u);
    EXPECT_EQ(changes, (std::vector<std::pair<int, bool>>{{1, true}}));
    for (const std::string& node : device.eventNodes) {
        const std::vector<testing::SeenIoctl> seen = testbed->ioctls(node);
        ASSERT_EQ(seen.size(), 1u) << node;
        // EVIOCGRAB with value 1 takes an event node away from other readers, and 0 gives it back.
        // Both nodes need exactly one grab, or the desktop would still get part of the input.
        EXPECT_EQ(seen[0].request, static_cast<unsigned long>(EVIOCGRAB));
        EXPECT_EQ(seen[0].value, 1u);
    }

    // Each report arrives whole and decodes as it would from a file.
    TouchDecoder reference(layout);
    const std::int64_t maxX = layout.slots[0].x.logicalMax;
    const std::int64_t maxY = layout.slots[0].y.logicalMax;
    // Two contacts, then the first moved by 10 units with the second gone, then none, so that
    // contacts are seen to move and to end.
    const std::vector<Bytes> reports = {reportFor(layout, {{0, maxX / 4, maxY / 2}, {1, maxX, 0}}),
                                        reportFor(layout, {{0, maxX / 4 + 10, maxY / 2}}), reportFor(layout, {})};
    for (const Bytes& report : reports) ASSERT_NO_FATAL_FAILURE(deliver(device, report));
    ASSERT_EQ(raws.size(), reports.size());
    std::vector<std::pair<int, Frame>> expected;
    for (std::size_t i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(raws[i].report, reports[i]);
        // A second decoder with the same layout gets the same reports in the same order, starting
        // fresh as the one in the input did.
        std::optional<FrameView> f = reference.decode(reports[i]);
        ASSERT_TRUE(f.has_value());
        expected.push_back({1, Frame(f->begin(), f->end())});
    }
    // Guards the comparison below, which would also pass if both decoders found no contacts.
    EXPECT_EQ(expected[0].second.size(), 2u);
    EXPECT_EQ(frames, expected);

    testbed->remove(device);
    ASSERT_TRUE(waitForLine("touch screen disconnected: Elo Panel"));
    EXPECT_EQ(changes.back(), (std::pair<int, bool>{1, false}));
    EXPECT_FALSE(input->connected());
    for (const std::string& node : device.eventNodes) {
        const std::vector<testing::SeenIoctl> seen = testbed->ioctls(node);
        // One grab and one release per node, even though the screen is already unplugged.
        ASSERT_EQ(seen.size(), 2u) << node;
        EXPECT_EQ(seen[1].value, 0u) << "grab released";
    }
}

TEST_F(LinuxTouchInputTest, KeyboardCollectionOfATouchScreenStaysTheDesktops) {
    QUORVIA_IN_TESTBED();
    FakeTouchScreen screen = fixture("elo_04e7_0022");
    screen.keyboardNodes = 1;
    const FakeDevice device = testbed->add(screen);
    ASSERT_EQ(device.eventNodes.size(), 1u);
    ASSERT_EQ(device.keyboardNodes.size(), 1u);
    testbed->handleIoctls(device.eventNodes[0]);
    // The keyboard node is watched too, so that a grab on it would be recorded and the empty list
    // at the end means something.
    testbed->handleIoctls(device.keyboardNodes[0]);

    start();
    ASSERT_TRUE(started);
    ASSERT_TRUE(waitFor([&] { return input->connected(); }));
    const std::vector<testing::SeenIoctl> touch = testbed->ioctls(device.eventNodes[0]);
    ASSERT_EQ(touch.size(), 1u);
    EXPECT_EQ(touch[0].request, static_cast<unsigned long>(EVIOCGRAB));
    EXPECT_TRUE(testbed->ioctls(device.keyboardNodes[0]).empty()) << "the keyboard's keys would stop reaching the desktop";
}

TEST_F(LinuxTouchInputTest, WhileTheSessionIsAwayNodesAndGrabsAreLetGoAndTakenBackOnItsReturn) {
    QUORVIA_IN_TESTBED();
    FakeTouchScreen screen = fixture("elo_04e7_0022");
    const FakeDevice present = testbed->add(screen);
    testbed->handleIoctls(present.eventNodes[0]);
    start();
    ASSERT_TRUE(started);
    ASSERT_TRUE(waitFor([&] { return input->connected(); }));

    // Nothing is waited for here: the screen must be gone and its grab released by the time the
    // call returns.
    input->setSessionActive(false);
    EXPECT_FALSE(input->connected());
    EXPECT_EQ(changes, (std::vector<std::pair<int, bool>>{{1, true}, {1, false}}));
    std::vector<testing::SeenIoctl> grabs = testbed->ioctls(present.eventNodes[0]);
    ASSERT_EQ(grabs.size(), 2u);
    EXPECT_EQ(grabs[1].value, 0u) << "grab released for the next user";
    // Plugged in while away: the next user's, not opened.
    const FakeDevice later = testbed->add(screen);
    testbed->handleIoctls(later.eventNodes[0]);
    // That nothing happens can only be checked by giving it time, so settle() runs the loop for
    // its whole 0.1 seconds.
    settle();
    EXPECT_FALSE(input->connected());
    EXPECT_TRUE(testbed->ioctls(later.eventNodes[0]).empty());

    input->setSessionActive(true);
    ASSERT_TRUE(waitFor([&] { return input->screens().size() == 2; }));
    grabs = testbed->ioctls(present.eventNodes[0]);
    // The values for this node are now 1, 0, 1: grabbed at start, released when the session left,
    // grabbed on its return. The later screen has only its first grab.
    ASSERT_EQ(grabs.size(), 3u);
    EXPECT_EQ(grabs[2].value, 1u);
    EXPECT_EQ(testbed->ioctls(later.eventNodes[0]).size(), 1u);
    const TouchLayout layout = *TouchLayout::from(HIDDescriptor(screen.descriptor));
    // A grab alone does not show that the hidraw node was opened again; a report that is read
    // does.
    ASSERT_NO_FATAL_FAILURE(deliver(present, reportFor(layout, {{0, 100, 100}})));
}

TEST_F(LinuxTouchInputTest, PluggedInScreenIsReportedOnceEvenWhenAnnouncedTwice) {
    QUORVIA_IN_TESTBED();
    start();
    ASSERT_TRUE(started);
    settle();
    EXPECT_FALSE(input->connected());
    FakeTouchScreen screen = fixture("touch10_bench");
    // With no event nodes there is nothing to grab, and the screen is driven through its hidraw
    // node alone.
    screen.eventNodes = 0;
    const FakeDevice device = testbed->add(screen);
    ASSERT_TRUE(waitFor([&] { return input->connected(); }));
    testbed->announceAgain(device);
    settle();
    EXPECT_EQ(input->screens().size(), 1u);
    EXPECT_EQ(changes.size(), 1u);

    // Unplugged and plugged again: a new key.
    testbed->remove(device);
    ASSERT_TRUE(waitFor([&] { return !input->connected(); }));
    testbed->add(screen);
    ASSERT_TRUE(waitFor([&] { return input->connected(); }));
    // Keys are not used again: the first plug-in had 1, so the same screen now has 2.
    EXPECT_EQ(input->screens().begin()->first, 2);
}

TEST_F(LinuxTouchInputTest, RefusedGrabSharesTheScreenWithTheDesktop) {
    QUORVIA_IN_TESTBED();
    // Another program holds the event node: EVIOCGRAB fails with EBUSY.
    const FakeDevice present = testbed->add(fixture("elo_04e7_0022"));
    // Each ioctl on this node now returns -1 with errno EBUSY. The refusal at start decides the
    // mode for the manager as a whole, not just for this screen.
    testbed->handleIoctls(present.eventNodes[0], -1, EBUSY);
    start();
    ASSERT_TRUE(started);
    EXPECT_EQ(log->lines.at(0),
              "exclusive open refused (Device or resource busy); sharing the touch screen with the desktop");
    ASSERT_TRUE(waitFor([&] { return input->screens().size() == 1; }));

    // Later screens are shared too, since the manager was opened shared: no grab is tried.
    const FakeDevice later = testbed->add(fixture("ilitek_222a_0015"));
    // Answers with success, so a grab that was tried after all would appear in the list checked
    // below.
    testbed->handleIoctls(later.eventNodes[0]);
    ASSERT_TRUE(waitFor([&] { return input->screens().size() == 2; }));
    EXPECT_TRUE(testbed->ioctls(later.eventNodes[0]).empty());
}

TEST_F(LinuxTouchInputTest, PluggedInScreenWhoseGrabFailsIsSharedAndLogged) {
    QUORVIA_IN_TESTBED();
    start();
    // No screen is present yet, so nothing can refuse the grab and the manager opens exclusively.
    // The failure further down concerns one screen alone.
    ASSERT_EQ(log->lines.at(0), "touch screens opened exclusively");
    FakeTouchScreen screen = fixture("ilitek_222a_0015");
    screen.eventNodes = 2;
    const FakeDevice device = testbed->add(screen);
    testbed->handleIoctls(device.eventNodes[0]);
    // The first node grants the grab and the second refuses. The expected 1 and 0 on the first
    // node rely on the nodes being tried in this order.
    testbed->handleIoctls(device.eventNodes[1], -1, EBUSY);
    ASSERT_TRUE(waitFor([&] { return input->connected(); }));
    EXPECT_EQ(log->count("exclusive open refused (Device or resource busy); sharing the touch screen with the desktop"),
              1u);
    // The grab already taken is given back: the desktop sees all of the screen or none of it.
    const std::vector<testing::SeenIoctl> first = testbed->ioctls(device.eventNodes[0]);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].value, 1u);
    EXPECT_EQ(first[1].value, 0u);
}

TEST_F(LinuxTouchInputTest, DeviceModeIsSetThroughAFeatureReportWithTheReportNumberFirst) {
    QUORVIA_IN_TESTBED();
    struct Row {
        const char* name;
        Bytes descriptor;
        // The bytes expected in the ioctl, report number first, then the data.
        Bytes feature;
    };
    using testing::operator+;
    const Row rows[] = {
        {"report 3", testing::touchScreenDescriptor(2, true, "85 03 09 52 15 00 25 0a 75 08 95 01 b1 02"), {0x03, 0x02}},
        // Without report IDs hidraw still wants a report number, 0.
        {"no report IDs", testing::touchScreenDescriptor(2, false, "09 53 75 08 95 01 b1 02 09 52 b1 02"), {0x00, 0x00, 0x02}},
    };
    start();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeTouchScreen screen;
        screen.descriptor = row.descriptor;
        screen.eventNodes = 0;
        // A new device's node is known before udev announces it, so it can be watched in time.
        const std::size_t before = changes.size();
        const FakeDevice device = testbed->add(screen);
        testbed->handleIoctls(device.devnode);
        ASSERT_TRUE(waitFor([&] { return changes.size() > before; }));
        const std::vector<testing::SeenIoctl> seen = testbed->ioctls(device.devnode);
        ASSERT_EQ(seen.size(), 1u);
        // The request number contains the buffer length, so it differs by row: the first has 2
        // bytes and the second 3.
        EXPECT_EQ(seen[0].request, static_cast<unsigned long>(HIDIOCSFEATURE(row.feature.size())));
        EXPECT_EQ(seen[0].bytes, row.feature);
    }
    EXPECT_EQ(log->count("multi-touch mode enabled"), 2u);
}

TEST_F(LinuxTouchInputTest, RefusedDeviceModeIsLoggedWithTheErrno) {
    QUORVIA_IN_TESTBED();
    start();
    FakeTouchScreen screen = fixture("touch10_bench");
    screen.eventNodes = 0;
    const FakeDevice device = testbed->add(screen);
    testbed->handleIoctls(device.devnode, -1, EIO);
    // The screen is used even though the mode could not be set; the refusal is only logged.
    ASSERT_TRUE(waitFor([&] { return input->connected(); }));
    EXPECT_EQ(log->count("could not set multi-touch mode (Input/output error)"), 1u);
}

TEST_F(LinuxTouchInputTest, DevicesThatCannotBeDrivenAreRefusedOrNeverSeen) {
    QUORVIA_IN_TESTBED();
    start();
    FakeTouchScreen garbage;
    garbage.name = "Junk";
    garbage.descriptor = hexBytes("05 0d 09 04 a1 01 ff ff 13 37 c0");
    garbage.eventNodes = 1;
    const FakeDevice junk = testbed->add(garbage);
    testbed->handleIoctls(junk.eventNodes[0]);
    // The default name and identifiers are logged here with the reason. This wait also makes sure
    // the screen has been judged before its grabs are read.
    ASSERT_TRUE(waitForLine("Junk (04e7:0022): no multi-touch report in its descriptor; leaving it to the desktop"));

    FakeTouchScreen touchpad = fixture("neg_touchpad_xps9360");
    touchpad.name = "Touchpad";
    testbed->add(touchpad);
    FakeTouchScreen noDescriptor;
    noDescriptor.name = "Blank";
    testbed->add(noDescriptor);
    // These two must leave no trace, so there is no line to wait for, only time to pass.
    settle(0.3);
    EXPECT_FALSE(input->connected());
    for (const std::string& line : log->lines) {
        EXPECT_EQ(line.find("Touchpad"), std::string::npos) << line;
        EXPECT_EQ(line.find("Blank"), std::string::npos) << line;
    }
    // The refused screen went back to the desktop: its grab was released.
    const std::vector<testing::SeenIoctl> grabs = testbed->ioctls(junk.eventNodes[0]);
    // Two entries, because the node is grabbed when the device is opened and the descriptor is
    // turned down after that.
    ASSERT_EQ(grabs.size(), 2u);
    EXPECT_EQ(grabs[0].value, 1u);
    EXPECT_EQ(grabs[1].value, 0u);
}

TEST_F(LinuxTouchInputTest, AllowListKeepsOtherScreensFromEverReachingTheDriver) {
    QUORVIA_IN_TESTBED();
    start(Brand::parseDevices({"04e7:0022"}));
    EXPECT_EQ(log->lines.at(0), "this build drives only: 04e7:0022");
    FakeTouchScreen other = fixture("touch10_bench");
    other.name = "Other";
    // Same vendor as the allowed screen and a product number one higher, 0023 against 0022, so a
    // match on the vendor alone would let it through.
    other.hidID = "0003:000004E7:00000023";
    other.eventNodes = 1;
    const FakeDevice otherDevice = testbed->add(other);
    testbed->handleIoctls(otherDevice.eventNodes[0]);
    FakeTouchScreen allowed = fixture("touch10_bench");
    allowed.name = "Allowed";
    allowed.eventNodes = 0;
    // Added after the other screen, so once this one is connected the other has had its chance to
    // be opened.
    testbed->add(allowed);
    ASSERT_TRUE(waitFor([&] { return input->connected(); }));
    settle();
    EXPECT_EQ(input->deviceName(), "Allowed");
    for (const std::string& line : log->lines) EXPECT_EQ(line.find("Other"), std::string::npos) << line;
    // Not even opened: its event node was never grabbed.
    EXPECT_TRUE(testbed->ioctls(otherDevice.eventNodes[0]).empty());
}

TEST_F(LinuxTouchInputTest, NameAndIdentifiersComeFromTheHidParent) {
    QUORVIA_IN_TESTBED();
    start();
    FakeTouchScreen anonymous = fixture("touch10_bench");
    // Without a name and identifiers the screen is still driven, as "touch screen" with 0000:0000.
    anonymous.name.reset();
    anonymous.hidID.reset();
    anonymous.eventNodes = 0;
    testbed->add(anonymous);
    ASSERT_TRUE(waitFor([&] { return input->connected(); }));
    EXPECT_EQ(input->screens().begin()->second->name, "touch screen");
    bool found = false;
    // rfind with position 0 tests the start of the line only; the layout summary follows and is
    // left out of the comparison.
    for (const std::string& line : log->lines) found |= line.rfind("touch screen connected: touch screen (0000:0000), ", 0) == 0;
    EXPECT_TRUE(found);

    FakeTouchScreen named = fixture("touch10_bench");
    named.name = "Bench Panel";
    // Bus, vendor and product in hexadecimal. The eight digits 0000222A and 00000015 are logged as
    // 222a:0015.
    named.hidID = "0018:0000222A:00000015";
    named.eventNodes = 0;
    testbed->add(named);
    ASSERT_TRUE(waitFor([&] { return input->screens().size() == 2; }));
    // Names are joined with a comma in the order of the keys, the nameless screen first.
    EXPECT_EQ(input->deviceName(), "touch screen, Bench Panel");
    found = false;
    for (const std::string& line : log->lines) found |= line.rfind("touch screen connected: Bench Panel (222a:0015), ", 0) == 0;
    EXPECT_TRUE(found);
}

TEST_F(LinuxTouchInputTest, FifthScreenIsLeftToTheDesktop) {
    QUORVIA_IN_TESTBED();
    start();
    // One more than the four screens that can be driven at once. The numbered names show that the
    // last one to arrive is turned away and the earlier ones stay.
    for (int i = 1; i <= 5; ++i) {
        FakeTouchScreen screen = fixture("touch10_bench");
        screen.name = "Panel " + std::to_string(i);
        screen.eventNodes = 0;
        testbed->add(screen);
    }
    ASSERT_TRUE(waitForLine("Panel 5 (04e7:0022): too many touch screens; leaving it to the desktop"));
    EXPECT_EQ(input->screens().size(), 4u);
}

TEST_F(LinuxTouchInputTest, ScreenThatVanishesInTheMiddleOfReadingIsRemovedAndItsOwnerTold) {
    QUORVIA_IN_TESTBED();
    FakeTouchScreen screen = fixture("touch10_bench");
    screen.name = "Flaky";
    screen.eventNodes = 0;
    const FakeDevice device = testbed->add(screen);
    start();
    ASSERT_TRUE(waitFor([&] { return input->connected(); }));
    const TouchLayout layout = *TouchLayout::from(HIDDescriptor(screen.descriptor));
    // The contact is never lifted, so its frames would go on being repeated if the screen were not
    // properly removed.
    ASSERT_NO_FATAL_FAILURE(deliver(device, reportFor(layout, {{1, 100, 100}})));

    // The node ends before udev says anything.
    testbed->hangUp(device);
    ASSERT_TRUE(waitForLine("touch screen disconnected: Flaky"));
    EXPECT_EQ(changes, (std::vector<std::pair<int, bool>>{{1, true}, {1, false}}));
    // udev's word comes later and changes nothing.
    testbed->remove(device);
    settle();
    EXPECT_EQ(changes.size(), 2u);
    EXPECT_EQ(log->count("touch screen disconnected: Flaky"), 1u);
    // Frames repeated for the resting finger stopped with the screen.
    const std::size_t framesAfter = frames.size();
    settle(0.1);
    EXPECT_EQ(frames.size(), framesAfter);
}

TEST_F(LinuxTouchInputTest, ReportsOfAnyLengthArriveWhole) {
    QUORVIA_IN_TESTBED();
    FakeTouchScreen screen = fixture("touch10_bench");
    screen.eventNodes = 0;
    const FakeDevice device = testbed->add(screen);
    start();
    ASSERT_TRUE(waitFor([&] { return input->connected(); }));
    // Lengths on both sides of 64 bytes. Whether a report decodes does not matter here, as
    // deliver() waits for onRaw. Each length is at least 1, so report[0] exists.
    for (std::size_t length : {1u, 2u, 63u, 1000u}) {
        Bytes report(length, 0x5a);
        report[0] = 0x01;
        ASSERT_NO_FATAL_FAILURE(deliver(device, report));
        EXPECT_EQ(raws.back().report, report);
    }
}

TEST_F(LinuxTouchInputTest, ScreenWhoseNodeCannotBeOpenedFailsTheStart) {
    QUORVIA_IN_TESTBED();
    FakeTouchScreen screen = fixture("touch10_bench");
    // udev shows the device but there is no node to open, which gives "No such file or directory".
    screen.node = false;
    screen.eventNodes = 0;
    testbed->add(screen);
    start();
    EXPECT_FALSE(started);
    // The whole log is compared: the exclusive open is tried first, then the shared one, and
    // start() gives up after the second failure.
    EXPECT_EQ(log->lines,
              (std::vector<std::string>{
                  "exclusive open refused (No such file or directory); sharing the touch screen with the desktop",
                  "cannot open touch screens: No such file or directory (permission to read /dev/hidraw*?)"}));
}

}  // namespace
}  // namespace quorvia
