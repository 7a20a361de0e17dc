// The driver application on in-memory ports: launch, several touch screens with their own
// mappers and engines, promotion, the status menu, settings taken into use and saved, quitting
// and uninstalling.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "input/InputTestSupport.h"
#include "platform/sim/SimAppHost.h"
#include "platform/sim/SimAppWindows.h"
#include "platform/sim/SimSetupFlag.h"
#include "platform/sim/SimCalibrationSurface.h"
#include "platform/sim/SimDisplays.h"
#include "platform/sim/SimEventOutput.h"
#include "platform/sim/SimHidDevices.h"
#include "platform/sim/SimKeyboardPanel.h"
#include "platform/sim/SimOverlaySurface.h"
#include "platform/sim/SimSeatSession.h"
#include "platform/sim/SimStatusMenu.h"
#include "platform/sim/VirtualScheduler.h"

namespace quorvia {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::LogRecorder;
using testing::touchReport;
using testing::touchScreenDescriptor;
using Kind = SimEventOutput::Kind;

class FakeAgent final : public StartOnPlugIn {
public:
    void registerAgent() override { ++registers; }
    void unregisterAgent() override { ++unregisters; }
    // Counts decide this, so a test can start registers at -1: the registration at launch brings
    // it to 0, which is not more than 0 unregisters, and the agent stays off.
    bool enabled() override { return registers > unregisters; }
    bool launchedByAgent() override { return byAgent; }
    bool byAgent = false;
    int registers = 0;
    int unregisters = 0;
};

class AppDelegateTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep test processes running side by side out of one
        // another's files. A folder left by an earlier run is removed before the new one is made.
        folder =
            std::filesystem::temp_directory_path() / ("quorvia-app-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "settings");
        // The log file has to exist beforehand so that the uninstall test can see it go.
        std::ofstream(folder / "app.log") << "old log\n";
        delegate = std::make_unique<AppDelegate>(ports(displays, menu, agent, &windows));
    }
    void TearDown() override {
        // The delegate goes first, while the files and ports it was given are still there.
        delegate.reset();
        std::filesystem::remove_all(folder);
    }

    // The ports of a delegate with this test's files, on the given displays and menu, showing its
    // windows on `shown` when given.
    AppDelegate::Ports ports(const DisplayPort& on, StatusMenu& with,
                             StartOnPlugIn& startOnPlugIn = StartOnPlugIn::none(), SimAppWindows* shown = nullptr) {
        // Apart from the displays, menu, agent and windows, the ports are the fixture's own. Two
        // delegates made by one test therefore share the devices, clock, output, host and files.
        // Without `shown` the windows factory is null and the delegate runs without windows.
        return AppDelegate::Ports{.hid = hid,
                                  .displays = on,
                                  .scheduler = clock,
                                  .output = output,
                                  .shortcuts = DesktopShortcuts::forDesktop(""),
                                  .menu = with,
                                  .host = host,
                                  .agent = startOnPlugIn,
                                  .setupFlag = setupFlag,
                                  .windows = shown != nullptr ? lend(*shown) : nullptr,
                                  .calibration = &calibration,
                                  .overlay = &overlaySurface,
                                  .keyboard = &keyboardPanel,
                                  .configFile = folder / "settings" / "config.json",
                                  .logFile = folder / "app.log"};
    }

    // The delegate made anew with the seat session port.
    void withSession() {
        // The first delegate is destroyed before the second is made, so that two of them are not
        // on the same devices and surfaces at once.
        delegate.reset();
        AppDelegate::Ports withSession = ports(displays, menu, agent, &windows);
        withSession.session = session;
        delegate = std::make_unique<AppDelegate>(withSession);
    }

    // The delegate owns its windows: these pass its calls on to `shown`, which the test reads.
    static AppDelegate::WindowsFactory lend(SimAppWindows& shown) {
        class Lent final : public AppWindows {
        public:
            explicit Lent(SimAppWindows& to) : to_(to) {}
            void showSettings() override { to_.showSettings(); }
            void showSetup() override { to_.showSetup(); }
            bool settingsVisible() const override { return to_.settingsVisible(); }
            bool setupVisible() const override { return to_.setupVisible(); }

        private:
            SimAppWindows& to_;
        };
        // The factory keeps a reference to `shown`, so that object has to outlive the delegate. In
        // the tests it is declared before the delegate, which makes C++ destroy it later.
        return [&shown](AppDelegate&) { return std::make_unique<Lent>(shown); };
    }

    // A touch screen with a device mode field, which must be set on every take-over.
    HidDevice plugWithModeField() {
        return hid.plug(SimHidDevices::touchScreen(
            "Panel " + std::to_string(++plugged), 0x04e7, 0x0020,
            touchScreenDescriptor(2, true, "85 03 09 52 15 00 25 0a 75 08 95 01 b1 02")));
    }

    // Panels are numbered in the order they are plugged, starting at Panel 1. The status line test
    // relies on these names.
    HidDevice plug(int product = 0x0020) {
        return hid.plug(
            SimHidDevices::touchScreen("Panel " + std::to_string(++plugged), 0x04e7, product, touchScreenDescriptor()));
    }
    // One finger at raw (x, y) on the device, 10 ms after the last frame.
    void touch(HidDevice device, long x, long y) {
        clock.advance(0.01);
        hid.send(device, touchReport({{0, x, y}}));
    }
    // A report without contacts ends the touch.
    void lift(HidDevice device) {
        clock.advance(0.01);
        hid.send(device, touchReport({}));
    }
    std::vector<Kind> kinds() const {
        std::vector<Kind> result;
        for (const SimEventOutput::Record& r : output.posted) result.push_back(r.kind);
        return result;
    }
    // Reads the file back from disk, so it shows what was really written and not what the delegate
    // holds in memory.
    Config savedConfig() const { return Config::load(false, folder / "settings" / "config.json"); }

    LogRecorder log;
    std::filesystem::path folder;
    SimHidDevices hid;
    // Two displays of the same size side by side, so that two touch screens can have one each and
    // a point's x tells which display it is on.
    SimDisplays displays{
        {Display{1, "Left", false, {}, {0, 0, 1000, 800}}, Display{2, "Right", false, {}, {1000, 0, 1000, 800}}}};
    VirtualScheduler clock{100.0};
    SimEventOutput output;
    SimStatusMenu menu;
    SimAppHost host;
    FakeAgent agent;
    SimCalibrationSurface calibration;
    SimSetupFlag setupFlag;
    SimOverlaySurface overlaySurface;
    SimKeyboardPanel keyboardPanel;
    SimAppWindows windows;
    SimSeatSession session;
    int plugged = 0;
    std::unique_ptr<AppDelegate> delegate;
};

TEST_F(AppDelegateTest, LaunchLogsPermissionsRegistersTheAgentAndShowsTheMenu) {
    delegate->launch();
    EXPECT_THAT(log.lines, Contains("accessibility: on"));
    EXPECT_THAT(log.lines, Contains("touch screen access: not granted"));
    EXPECT_EQ(agent.registers, 1);
    EXPECT_EQ(menu.statusLine, "No touch screen connected");
    EXPECT_TRUE(menu.enabledChecked);
    EXPECT_TRUE(menu.automatic);
    ASSERT_EQ(menu.displays.size(), 2u);
    EXPECT_EQ(menu.displays[1].title, "Right");

    // A second delegate on a menu without a tray. Its own recorder starts empty, so the line found
    // in it cannot come from the first launch.
    SimStatusMenu noTray;
    noTray.trayAvailable = false;
    LogRecorder second;
    AppDelegate other(ports(displays, noTray));
    other.launch();
    EXPECT_THAT(second.lines, Contains("no system tray; the status menu is not shown"));
}

TEST_F(AppDelegateTest, EachTouchScreenDrivesItsOwnDisplayWithItsOwnEngine) {
    delegate->launch();
    const HidDevice first = plug();
    const HidDevice second = plug();
    ASSERT_EQ(delegate->primaryKey(), 1);
    ASSERT_EQ(delegate->screens().size(), 2u);
    const DisplayMapper& extraMapper = delegate->screens()[1]->mapper;
    // Both ids are checked before they are read below, since either mapper could be without a
    // display.
    ASSERT_TRUE(delegate->mapper().displayID && extraMapper.displayID);
    EXPECT_NE(*delegate->mapper().displayID, *extraMapper.displayID) << "the second takes the display left over";
    EXPECT_EQ(menu.statusLine, "Panel 1 \xE2\x86\x92 " + delegate->mapper().screen->name + "\nPanel 2 \xE2\x86\x92 " +
                                   extraMapper.screen->name);

    // Both panels are touched at the same raw point. The presses can therefore only land on
    // different displays if each frame goes through its own screen's mapper.
    touch(first, 2048, 2048);
    lift(first);
    touch(second, 2048, 2048);
    lift(second);
    std::vector<Point> presses;
    for (const SimEventOutput::Record& r : output.posted) {
        if (r.kind == Kind::press) presses.push_back(r.at);
    }
    ASSERT_EQ(presses.size(), 2u);
    EXPECT_TRUE(delegate->mapper().bounds.contains(presses[0]));
    EXPECT_TRUE(extraMapper.bounds.contains(presses[1]));
}

TEST_F(AppDelegateTest, TheExtraGetsEveryGestureSettingButNotTheCalibration) {
    Config calibrated;
    calibrated.rawMinX = 100;
    calibrated.scrollSpeed = 2.5;
    // The settings are written before the new delegate is made, so that it starts from them rather
    // than from defaults.
    calibrated.save(folder / "settings" / "config.json");
    delegate = std::make_unique<AppDelegate>(ports(displays, menu));
    delegate->launch();
    plug();
    plug();
    const DrivenScreen& extra = *delegate->screens()[1];
    EXPECT_EQ(delegate->mapper().config.rawMinX, 100);
    // The extra's mapper keeps the default raw range, because the calibration was measured on the
    // primary panel. Its engine gets the whole record, the raw range included.
    EXPECT_EQ(extra.mapper.config.rawMinX, Config{}.rawMinX);
    EXPECT_EQ(extra.engine.config().scrollSpeed, 2.5);
    EXPECT_EQ(extra.engine.config().rawMinX, 100) << "the engine gets the full record";
}

TEST_F(AppDelegateTest, WhenThePrimaryGoesTheFirstExtraIsPromotedAndADragIsReleased) {
    delegate->launch();
    const HidDevice first = plug();
    plug();
    plug();
    touch(first, 1000, 1000);
    // Ten frames without a lift take the finger from raw 1000 to 1900, far enough to become a
    // drag.
    for (long x = 1000; x < 2000; x += 100) touch(first, x, 1000);
    // Makes sure that a drag is under way before the unplug. The records are then cleared, so a
    // release found below was posted because the screen went.
    ASSERT_THAT(kinds(), Contains(Kind::drag));
    output.posted.clear();

    hid.unplug(first);
    EXPECT_THAT(kinds(), Contains(Kind::release)) << "no button stays down";
    // Keys follow the order of plugging in: 1 goes, 2 becomes the primary and 3 stays as the
    // extra.
    EXPECT_EQ(delegate->primaryKey(), 2);
    ASSERT_EQ(delegate->screens().size(), 2u);
    EXPECT_EQ(delegate->screens()[1]->key, 3);
    EXPECT_EQ(delegate->allEngines().size(), 2u);
}

TEST_F(AppDelegateTest, ADisplayThatGoesOrMovesUnderADragReleasesTheButtonAndOnlyThen) {
    delegate->launch();
    const HidDevice device = plug();
    // A fatal assertion inside a lambda leaves only the lambda, so the calls below are wrapped in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    const auto drag = [&] {
        touch(device, 1000, 1000);
        for (long x = 1000; x < 2000; x += 100) touch(device, x, 1000);
        ASSERT_THAT(kinds(), Contains(Kind::drag));
        output.posted.clear();
    };
    ASSERT_NO_FATAL_FAILURE(drag());
    // A change of displays that leaves the touched one in place must not break off the drag.
    displays.list.push_back(Display{3, "Far", false, {}, {2000, 0, 1000, 800}});
    delegate->refreshDisplay();
    EXPECT_THAT(kinds(), IsEmpty()) << "the touch's display stayed where it was";

    displays.list[0].bounds.y = 100;  // rearranged
    delegate->refreshDisplay();
    EXPECT_THAT(kinds(), ElementsAre(Kind::release));
    // Ends the first touch, so that the second drag begins with a new finger.
    lift(device);

    ASSERT_NO_FATAL_FAILURE(drag());
    displays.list.erase(displays.list.begin());  // unplugged
    delegate->refreshDisplay();
    EXPECT_THAT(kinds(), ElementsAre(Kind::release));
    // No lift has come since the drag, so this frame continues the old touch although its display
    // is gone.
    touch(device, 2000, 1000);
    EXPECT_THAT(kinds(), ::testing::Not(Contains(Kind::press))) << "the finger still down starts nothing new";
}

TEST_F(AppDelegateTest, SettingsApplyEverywhereAndAreSavedOnceHalfASecondAfterTheLastChange) {
    delegate->launch();
    plug();
    plug();
    log.lines.clear();
    Config a = delegate->config();
    a.scrollSpeed = 1.5;
    delegate->changeSettings(a);
    clock.advance(0.2);
    Config b = a;
    b.scrollSpeed = 3;
    delegate->changeSettings(b);
    // The extra's engine has the new value at once; only the write to disk waits.
    EXPECT_EQ(delegate->screens()[1]->engine.config().scrollSpeed, 3);
    // The second change came at 0.2 and moved the save to 0.7. The time is now 0.69 with nothing
    // saved, and the step of 0.02 passes the mark. A save timed from the first change would have
    // come at 0.5.
    clock.advance(0.49);
    EXPECT_EQ(log.count("settings saved"), 0u);
    clock.advance(0.02);
    EXPECT_EQ(log.count("settings saved"), 1u);
    EXPECT_EQ(savedConfig().scrollSpeed, 3);
}

TEST_F(AppDelegateTest, ASaveThatFailsSaysSoInsteadOfSettingsSaved) {
    const std::filesystem::path file = folder / "settings" / "config.json";
    struct Row {
        const char* name;
        std::function<void()> inTheWay;
        const char* line;
    };
    const Row rows[] = {
        {"a folder", [&] { std::filesystem::create_directory(file); },
         "settings not saved (config.json cannot be read: not a regular file)"},
        {"a file too large to be settings",
         [&] { std::ofstream(file, std::ios::binary) << std::string(2 * 1024 * 1024, ' '); },
         "settings not saved (config.json cannot be read: too large)"},
    };
    delegate->launch();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Clears what the row before left, which may be a folder; remove_all() takes either kind
        // and accepts a missing path.
        std::filesystem::remove_all(file);
        row.inTheWay();
        log.lines.clear();
        Config changed = delegate->config();
        // Adds to the current value so that the second row is a real change too.
        changed.scrollSpeed += 1;
        delegate->changeSettings(changed);
        // Past the half second that a save waits.
        clock.advance(0.6);
        EXPECT_EQ(log.count("settings saved"), 0u);
        EXPECT_EQ(log.count(row.line), 1u) << ::testing::PrintToString(log.lines);
    }
    // The large file of the last row is still whole: a failed save does not replace what it could
    // not read.
    EXPECT_TRUE(std::filesystem::file_size(file) == 2u * 1024 * 1024) << "what was in the way stays";
}

TEST_F(AppDelegateTest, TheDisplayMenuChecksTheChoiceAndAChoiceIsSaved) {
    delegate->launch();
    plug();
    delegate->chooseDisplay("Right");
    EXPECT_FALSE(menu.automatic);
    EXPECT_FALSE(menu.displays[0].checked);
    EXPECT_TRUE(menu.displays[1].checked);
    EXPECT_EQ(delegate->mapper().displayID, 2u) << "the mapper chose again";
    clock.advance(0.6);
    EXPECT_EQ(savedConfig().displayName, "Right");

    // An empty name stands for the automatic choice.
    delegate->chooseDisplay("");
    EXPECT_TRUE(menu.automatic);
}

TEST_F(AppDelegateTest, TurningTouchOffResetsEveryEngineAndIgnoresFrames) {
    delegate->launch();
    const HidDevice first = plug();
    touch(first, 1000, 1000);
    for (long x = 1000; x < 2000; x += 100) touch(first, x, 1000);
    output.posted.clear();
    // Turned off through the menu's own action in the middle of a drag, so the button that is down
    // has to be released at once.
    menu.actions.toggleEnabled();
    EXPECT_FALSE(menu.enabledChecked);
    EXPECT_THAT(kinds(), Contains(Kind::release));
    output.posted.clear();
    touch(first, 500, 500);
    lift(first);
    EXPECT_THAT(output.posted, IsEmpty());
    // Touch is still off here, so the state has to reach screens that are plugged in later as
    // well.
    plug();
    EXPECT_FALSE(delegate->screens()[1]->engine.enabled) << "a new screen starts off too";
}

TEST_F(AppDelegateTest, QuitsTenSecondsAfterLaunchOrFiveAfterTheLastScreenGoes) {
    delegate->launch();
    windows.setupOpen = false;  // the user closed the setup window the launch showed
    // The check after launch comes at 10 s: nothing at 9.9, one quit at 10.1. The host only counts
    // quits, so the test can go on after it.
    clock.advance(9.9);
    EXPECT_EQ(host.quits, 0);
    clock.advance(0.2);
    EXPECT_EQ(host.quits, 1);
    EXPECT_THAT(log.lines, Contains("touch controller not connected; quitting until it is plugged in again"));

    const HidDevice device = plug();
    clock.advance(20);
    EXPECT_EQ(host.quits, 1) << "a screen is connected";
    hid.unplug(device);
    // The check falls 5 s after the unplug. A screen comes back after 3 s, so the check, which the
    // next 10 s pass, finds one connected.
    clock.advance(3);
    plug();  // back within five seconds: stays
    clock.advance(10);
    EXPECT_EQ(host.quits, 1);
}

TEST_F(AppDelegateTest, ASwitchToAnotherUserReleasesTheScreensAndTheReturnTakesThemBack) {
    withSession();
    delegate->launch();
    windows.setupOpen = false;
    const HidDevice device = plugWithModeField();
    touch(device, 1000, 1000);
    for (long x = 1000; x < 2000; x += 100) touch(device, x, 1000);
    ASSERT_THAT(kinds(), Contains(Kind::drag));
    // Counts the reports sent so far, among them the one that set the mode when the screen was
    // taken. A higher count after the return means that the mode was set again.
    const std::size_t modeReports = hid.sentReports().size();
    output.posted.clear();

    session.setActive(false);
    EXPECT_THAT(kinds(), Contains(Kind::release)) << "no button stays down in a session no one sees";
    EXPECT_TRUE(hid.suspended());
    EXPECT_FALSE(delegate->input().connected());
    EXPECT_THAT(log.lines, Contains("session in the background; touch screens released"));
    output.posted.clear();
    touch(device, 1500, 1500);  // the next user's touches
    lift(device);
    // Far longer than the five seconds after which a missing screen would otherwise end the
    // driver.
    clock.advance(60);
    EXPECT_THAT(output.posted, IsEmpty());
    EXPECT_EQ(host.quits, 0) << "nothing would start the driver again when the user comes back";

    session.setActive(true);
    EXPECT_FALSE(hid.suspended());
    EXPECT_THAT(log.lines, Contains("session in front again; taking the touch screens back"));
    ASSERT_TRUE(delegate->input().connected());
    // The screen had key 1 before the switch. Taking it back gives it the next key, so a key does
    // not name the same panel across a switch.
    EXPECT_EQ(delegate->primaryKey(), 2) << "taken in as a screen newly found";
    EXPECT_GT(hid.sentReports().size(), modeReports) << "multi-touch mode set again";
    touch(device, 1000, 1000);
    lift(device);
    EXPECT_THAT(kinds(), Contains(Kind::press));

    // With the session in front again, the usual quit check after an unplug is back in force.
    hid.unplug(device);
    clock.advance(AppDelegate::quitCheckSeconds + 0.1);
    EXPECT_EQ(host.quits, 1);
}

TEST_F(AppDelegateTest, StartedBehindAnotherUsersSessionItTakesNothingUntilItsOwnComesBack) {
    withSession();
    // The session is in the background before launch, and the panel is already plugged in, so the
    // launch itself has to hold back from a screen that it could take.
    session.setActive(false);
    plugWithModeField();
    delegate->launch();
    windows.setupOpen = false;
    EXPECT_TRUE(hid.suspended());
    EXPECT_FALSE(delegate->input().connected());
    EXPECT_THAT(hid.sentReports(), IsEmpty());
    clock.advance(30);
    EXPECT_EQ(host.quits, 0);

    session.setActive(true);
    EXPECT_TRUE(delegate->input().connected());
    // Exactly one report: the mode is set when the screen is taken, and nothing was sent to it
    // before that.
    EXPECT_EQ(hid.sentReports().size(), 1u);
}

// An idle driver sleeps: with a touch screen connected and no finger down, once the last touch
// has ended, no timer is left to wake the process, not even a quit check.
TEST_F(AppDelegateTest, NoTimerIsPendingWhileAScreenIsConnectedAndIdle) {
    delegate->launch();
    const HidDevice device = plug();
    touch(device, 1000, 1000);
    lift(device);
    // Gives what the touch left running time to end. The quit check set at launch would be due at
    // 10 s, so finding nothing pending after about one second means that it was dropped and did
    // not simply run out.
    clock.advance(1);
    EXPECT_EQ(host.quits, 0);
    EXPECT_EQ(clock.pending(), 0u);
}

TEST_F(AppDelegateTest, TerminateReleasesWhatIsDownAndWritesAPendingSave) {
    delegate->launch();
    const HidDevice device = plug();
    touch(device, 1000, 1000);
    for (long x = 1000; x < 2000; x += 100) touch(device, x, 1000);
    Config changed = delegate->config();
    changed.scrollSpeed = 4;
    delegate->changeSettings(changed);
    // Only 0.1 s of the half second has passed, so the save is still waiting when terminate() is
    // called and has to be written there.
    clock.advance(0.1);
    output.posted.clear();
    delegate->terminate();
    EXPECT_THAT(kinds(), Contains(Kind::release));
    EXPECT_EQ(savedConfig().scrollSpeed, 4);
}

TEST_F(AppDelegateTest, CalibrationTakesThePrimaryScreensTapsAndItsResultIsAppliedAndSaved) {
    delegate->launch();
    const HidDevice primary = plug();
    const HidDevice extra = plug();
    // Holds the finger for five frames at one point and then lifts it, all on the primary panel.
    const auto tap = [&](long x, long y) {
        for (int i = 0; i < 5; ++i) touch(primary, x, y);
        lift(primary);
    };
    menu.actions.calibrate();
    ASSERT_TRUE(calibration.open);
    EXPECT_EQ(calibration.shownOn, delegate->mapper().screen->bounds) << "over the primary screen's display";

    // The four taps go round the corners: top left, top right, bottom right, bottom left. The
    // expected results fit targets a tenth in from the edges. Across, 3690 - 410 = 3280 is 0.8 of
    // the range, which gives 4100, from 0 to 4100. Down, 3720 - 380 = 3340 gives 4175, which
    // starts at 380 - 417.5 = -37.5.
    tap(410, 380);
    EXPECT_THAT(output.posted, IsEmpty()) << "the primary's taps reach no engine";
    // The extra is dragged between two calibration taps, so its frames must neither count as a tap
    // nor be held back.
    touch(extra, 1000, 1000);
    for (long x = 1000; x < 2000; x += 100) touch(extra, x, 1000);
    lift(extra);
    EXPECT_THAT(kinds(), Contains(Kind::drag)) << "the other screen drives its display meanwhile";
    tap(3690, 380);
    tap(3690, 3720);
    tap(410, 3720);

    EXPECT_FALSE(calibration.open);
    EXPECT_EQ(delegate->config().rawMaxX, 4100);
    EXPECT_EQ(delegate->mapper().config.rawMinY, -37.5);
    EXPECT_EQ(delegate->screens()[1]->mapper.config.rawMaxX, Config{}.rawMaxX) << "extras keep none";
    clock.advance(AppDelegate::saveDelaySeconds + 0.1);
    EXPECT_EQ(savedConfig().rawMaxX, 4100);

    // Cancelled: nothing changes, and the primary's frames drive its engine again.
    menu.actions.calibrate();
    calibration.pressEscape();
    EXPECT_EQ(delegate->config().rawMaxX, 4100);
    output.posted.clear();
    tap(2000, 2000);
    EXPECT_THAT(kinds(), Contains(Kind::press));
}

TEST_F(AppDelegateTest, FirstWindowIsSettingsOnceSetupIsDoneSetupBeforeAndNoneForTheAgent) {
    struct Row {
        const char* name;
        bool accessibility, agentOn, readable, shown, byAgent;
        int settings, setup;
    };
    const Row rows[] = {
        {"setup done, started by the user", true, true, true, true, false, 1, 0},
        {"setup done, started by the agent", true, true, true, true, true, 0, 0},
        {"accessibility off", false, true, true, true, false, 0, 1},
        {"no start on plug-in", true, false, true, true, false, 0, 1},
        {"touch screens unreadable", true, true, false, true, false, 0, 1},
        {"setup never shown", true, true, true, false, false, 0, 1},
        {"setup not done, started by the agent", false, false, false, false, true, 0, 0},
    };
    // The settings window needs accessibility, the agent, readable screens and a setup shown
    // before; one of them missing brings setup instead. A start by the agent opens no window
    // either way, as the second and last rows show.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        host.accessibility = row.accessibility;
        host.inputMonitoring = row.readable;
        setupFlag.shown = row.shown;
        // A new agent and new windows for the row keep its counts apart from those of other rows.
        // Both are declared before the delegate, so they outlive it.
        FakeAgent rowAgent;
        rowAgent.byAgent = row.byAgent;
        if (!row.agentOn) rowAgent.registers = -1;  // registering leaves it off
        SimAppWindows shown;
        AppDelegate app(ports(displays, menu, rowAgent, &shown));
        app.launch();
        EXPECT_EQ(shown.settingsShown, row.settings);
        EXPECT_EQ(shown.setupShown, row.setup);
    }
}

TEST_F(AppDelegateTest, ComingForwardShowsSettingsWhenEverythingIsInPlaceAndSetupOtherwise) {
    host.inputMonitoring = false;
    delegate->launch();
    // Sets the counters back to zero after the launch, which has shown setup. The assignment keeps
    // the same object, so the delegate's windows still pass their calls to it.
    windows = {};
    delegate->showMainWindow();
    EXPECT_EQ(windows.setupShown, 1);
    host.inputMonitoring = true;  // the access rule went in meanwhile
    // The access is looked up again at the call, so the change made after launch counts without a
    // restart.
    delegate->showMainWindow();
    EXPECT_EQ(windows.settingsShown, 1);
    menu.actions.openSetup();
    EXPECT_EQ(windows.setupShown, 2) << "the menu opens what it names";
}

TEST_F(AppDelegateTest, AnOpenWindowKeepsTheDriverRunningUntilFiveSecondsAfterItCloses) {
    delegate->launch();
    windows.settingsOpen = true;
    // Well past the check at launch, which finds a window open and must not quit.
    clock.advance(AppDelegate::quitCheckAtLaunchSeconds + 20);
    EXPECT_EQ(host.quits, 0);
    windows.settingsOpen = false;
    // The launch also opened the setup window, so both have to be closed before the driver can
    // count as unused.
    windows.setupOpen = false;
    clock.advance(5.1);
    EXPECT_EQ(host.quits, 1);
}

TEST_F(AppDelegateTest, EveryChangeOfSettingsGoesThroughTheModelTheWindowShows) {
    delegate->launch();
    Config slower = delegate->config();
    slower.scrollSpeed = 2.0;
    // A change made in the window reaches the engine without a call to changeSettings().
    delegate->settingsModel().setConfig(slower);  // a slider in the window
    EXPECT_EQ(delegate->engine().config().scrollSpeed, 2.0);
    menu.actions.chooseDisplay("Right");
    EXPECT_EQ(delegate->settingsModel().config().displayName, "Right");
    // The menu's choice was added to the slider's change and did not bring back an older record.
    EXPECT_EQ(delegate->settingsModel().config().scrollSpeed, 2.0);
    clock.advance(AppDelegate::saveDelaySeconds + 0.1);
    // The whole record is compared, so a field changed in memory but missing from the file would
    // show.
    EXPECT_EQ(savedConfig(), delegate->settingsModel().config());
}

TEST_F(AppDelegateTest, TouchCirclesFollowTheSettingAndTheScreenTouchedLast) {
    delegate->launch();
    const HidDevice primary = plug();
    const HidDevice extra = plug();
    touch(primary, 1000, 1000);
    EXPECT_TRUE(overlaySurface.circles.empty()) << "touch feedback is off by default";
    lift(primary);

    Config feedback = delegate->config();
    feedback.touchFeedback = true;
    delegate->changeSettings(feedback);
    touch(primary, 1000, 1000);
    EXPECT_EQ(overlaySurface.shownOn, delegate->mapper().screen->bounds);
    EXPECT_EQ(overlaySurface.circles.size(), 1u);
    lift(primary);

    // The other screen's touch moves the overlay to its display, where the circle shows.
    touch(extra, 1000, 1000);
    const DisplayMapper& other = delegate->screens()[1]->mapper;
    EXPECT_EQ(overlaySurface.shownOn, other.screen->bounds);
    ASSERT_EQ(overlaySurface.circles.size(), 1u);
    // The surface's window count is also the number of its newest window, the one on the extra's
    // display.
    EXPECT_TRUE(delegate->seeThroughWindows().contains(overlaySurface.windows)) << "probes look through it";
    menu.actions.toggleEnabled();
    EXPECT_TRUE(overlaySurface.circles.begin()->second.fading) << "turning touch off clears the circles";
}

TEST_F(AppDelegateTest, EveryEngineAsksTheProbesWhetherASwipeScrolls) {
    // A probe that says yes at any point, so whether a swipe scrolls depends only on the engine
    // having asked it.
    class Everything final : public Probes {
    public:
        bool isScrollable(Point) override { return true; }
    } scrolls;
    AppDelegate::Ports withProbes = ports(displays, menu);
    withProbes.probes = scrolls;
    AppDelegate app(withProbes);
    app.launch();
    // Both screens are plugged in before the first round, so one round drives the primary and the
    // other the extra.
    for (const HidDevice& device : {plug(), plug()}) {
        output.posted.clear();
        touch(device, 1000, 1000);
        // The finger moves down the panel, and scroll events have to come out. In the other tests,
        // which set no probes, the same kind of slide sideways drags.
        for (long y = 1000; y < 2000; y += 100) touch(device, 1000, y);
        lift(device);
        EXPECT_THAT(kinds(), Contains(Kind::scroll));
        EXPECT_THAT(kinds(), ::testing::Not(Contains(Kind::drag)));
    }
}

TEST_F(AppDelegateTest, ATapIntoATextFieldBringsTheKeyboardToTheTouchedDisplay) {
    class TextField final : public Probes {
    public:
        std::optional<Rect> focusedEditableFrame() override { return Rect{200, 150, 200, 100}; }  // under the taps
        bool focusedElementIsEditable() override { return true; }
    } field;
    AppDelegate::Ports withField = ports(displays, menu);
    withField.probes = field;
    AppDelegate app(withField);
    app.launch();
    const HidDevice device = plug();
    const auto tap = [&] {
        touch(device, 1000, 1000);
        lift(device);
        // Lets the keyboard's check run, which waits a quarter of a second after the tap.
        clock.advance(1);
    };
    tap();
    ASSERT_NE(app.keyboard(), nullptr);
    EXPECT_TRUE(app.keyboard()->isVisible());
    ASSERT_TRUE(keyboardPanel.frame.has_value());
    EXPECT_TRUE(app.mapper().bounds.contains({keyboardPanel.frame->x, keyboardPanel.frame->y})) << "on the touched screen's display";

    menu.actions.toggleKeyboard();
    EXPECT_FALSE(app.keyboard()->isVisible());
    // Brings the keyboard back, so that the change of the setting below has something to hide.
    menu.actions.toggleKeyboard();
    Config manual = app.config();
    manual.autoKeyboard = false;
    app.changeSettings(manual);
    EXPECT_FALSE(app.keyboard()->isVisible()) << "turning the setting off hides it";
    tap();
    EXPECT_FALSE(app.keyboard()->isVisible()) << "and taps no longer bring it";

    // The menu can still show it with the automatic keyboard off, and this also puts it up again
    // before the unplug.
    menu.actions.toggleKeyboard();
    EXPECT_TRUE(app.keyboard()->isVisible());
    hid.unplug(device);
    EXPECT_FALSE(app.keyboard()->isVisible()) << "the last screen went";
}

TEST_F(AppDelegateTest, ACalibrationWhoseDisplayGoesIsCancelledAndChangesNothing) {
    delegate->launch();
    const HidDevice primary = plug();
    const Config before = delegate->config();
    menu.actions.calibrate();
    ASSERT_TRUE(calibration.open);
    displays.list.erase(displays.list.begin());  // the display it was drawn on is unplugged
    // The delegate sees the changed list when it is told to look again. The calibration is
    // cancelled there, since its targets were drawn on a display that is gone.
    delegate->refreshDisplay();
    EXPECT_FALSE(calibration.open);
    EXPECT_THAT(log.lines, Contains("calibration cancelled: the touch screen's display changed"));
    // The same five frames and a lift that would count as a first calibration tap now have to come
    // out as a press.
    for (int i = 0; i < 5; ++i) touch(primary, 410, 380);
    lift(primary);
    EXPECT_THAT(kinds(), Contains(Kind::press)) << "the screen's taps reach its engine again";
    EXPECT_EQ(delegate->config(), before);
}

TEST_F(AppDelegateTest, CalibratingWithoutATouchDisplayOnlyLogs) {
    // Without displays the mapper has none to draw the targets on, so the menu action must end
    // with a log line.
    SimDisplays none;
    AppDelegate alone(ports(none, menu));
    alone.launch();
    menu.actions.calibrate();
    EXPECT_THAT(log.lines, Contains("cannot calibrate: touch display not found"));
}

TEST_F(AppDelegateTest, UninstallAsksThenRemovesAgentSettingsLogAndDefaults) {
    delegate->launch();
    // Answering no must leave everything in place; the checks below look at the exit and the
    // settings folder, then the same action is run again with a yes.
    host.answerUninstall = false;
    menu.actions.uninstall();
    EXPECT_FALSE(host.exited.has_value());
    EXPECT_TRUE(std::filesystem::exists(folder / "settings"));
    EXPECT_THAT(host.question, ::testing::HasSubstr("Remove the program itself with your package manager"));
    EXPECT_THAT(host.question, ::testing::HasSubstr("sudo apt remove quorvia"));

    host.answerUninstall = true;
    menu.actions.uninstall();
    EXPECT_EQ(agent.unregisters, 1);
    EXPECT_FALSE(std::filesystem::exists(folder / "settings"));
    EXPECT_FALSE(std::filesystem::exists(folder / "app.log"));
    EXPECT_TRUE(host.defaultsRemoved);
    EXPECT_FALSE(host.trashed) << "a packaged program is the package manager's";
    // The host records the exit code instead of ending the process, so 0 here means that the
    // uninstall went through to a normal exit.
    EXPECT_EQ(host.exited, 0);
}

}  // namespace
}  // namespace quorvia
