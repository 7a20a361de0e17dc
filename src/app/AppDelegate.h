// The driver application: owns every long-lived component, wires them at launch, and routes each
// touch screen's frames through its own mapper and engine to the desktop.
//
// The touch screens are one list. The first entry is the primary: it has the calibrated settings,
// the calibration and the touch status, and lives as long as the application. Each further screen
// maps with the settings minus calibration. Every engine shares one poster and one pointer hider,
// so click counting and pointer hiding span all screens. A new settings record reaches every
// component at once and is saved half a second after the last change.
//
// Everything runs on the main thread; the ports must outlive the delegate.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "aids/CalibrationSurface.h"
#include "aids/Calibrator.h"
#include "aids/KeyboardPanel.h"
#include "aids/OnScreenKeyboard.h"
#include "aids/OverlaySurface.h"
#include "aids/TouchOverlay.h"
#include "app/AppHost.h"
#include "app/DrivenScreen.h"
#include "app/SeatSession.h"
#include "app/StartOnPlugIn.h"
#include "app/StatusMenu.h"
#include "app/StatusMenuPresenter.h"
#include "app/Uninstaller.h"
#include "events/Cursor.h"
#include "events/CursorHider.h"
#include "events/DesktopShortcuts.h"
#include "events/DoubleClickInterval.h"
#include "events/EventOutput.h"
#include "events/EventPoster.h"
#include "events/EventTap.h"
#include "events/Launcher.h"
#include "events/OwnEvent.h"
#include "events/RealMouseWatcher.h"
#include "gestures/GestureEngine.h"
#include "gestures/Pointer.h"
#include "input/HidDevices.h"
#include "input/TouchInput.h"
#include "mapping/DisplayMapper.h"
#include "mapping/DisplayPort.h"
#include "probes/Probes.h"
#include "settings/Config.h"
#include "settings/Scheduler.h"
#include "windows/AppWindows.h"
#include "windows/PermissionRequests.h"
#include "windows/SettingsModel.h"
#include "windows/SetupFlag.h"
#include "windows/SetupModel.h"

namespace quorvia {

class AppDelegate {
public:
    // Makes the settings and setup windows on the delegate's models; called once during
    // construction, as soon as the models exist.
    using WindowsFactory = std::function<std::unique_ptr<AppWindows>(AppDelegate&)>;

    struct Ports {
        HidDevices& hid;
        const DisplayPort& displays;
        Scheduler& scheduler;
        EventOutput& output;
        const DesktopShortcuts& shortcuts;
        StatusMenu& menu;
        AppHost& host;
        // Ports a caller may leave out: each none() answers as if the facility were missing.
        std::reference_wrapper<StartOnPlugIn> agent = StartOnPlugIn::none();
        std::reference_wrapper<Probes> probes = Probes::none();             // nothing under a finger scrolls
        std::reference_wrapper<SetupFlag> setupFlag = SetupFlag::none();    // setup counts as never shown
        std::reference_wrapper<SeatSession> session = SeatSession::none();  // always in front
        WindowsFactory windows = nullptr;                                   // none: AppWindows::none()
        std::reference_wrapper<Pointer> pointer = Pointer::none();          // never taken back
        std::reference_wrapper<const DoubleClickInterval> doubleClickInterval = DoubleClickInterval::standard();
        // Handed on as they are to the poster and the pointer hider, which take none as a null
        // pointer: without them the poster logs why it opens nothing, the hider why it hides nothing.
        Cursor* cursor = nullptr;
        Launcher* launcher = nullptr;
        PermissionRequests* requests = nullptr;  // the setup window's buttons
        // Features built only when their port is given: a stand-in would run a calibration, circles
        // or a keyboard that nobody sees, or a mouse watcher that can watch nothing.
        EventTap* tap = nullptr;                    // none: no real-mouse watcher
        CalibrationSurface* calibration = nullptr;  // none: no calibration
        OverlaySurface* overlay = nullptr;          // none: no touch circles
        KeyboardPanel* keyboard = nullptr;          // none: no on-screen keyboard
        // What the user would enable for touches to reach the desktop, where nothing can post them
        // (the output drops everything): the touch screens are then left to the desktop, and the
        // setup window's access step says it. Empty where the output posts.
        std::string postingAdvice = {};
        // The settings file and the log; empty means Config::url() and logPath().
        std::filesystem::path configFile;
        std::filesystem::path logFile;
    };

    // Seconds between a settings change and its save.
    static constexpr double saveDelaySeconds = 0.5;
    // Quit checks: after launch, and after each device change or a window still open.
    static constexpr double quitCheckAtLaunchSeconds = 10;
    static constexpr double quitCheckSeconds = 5;

    // Reads the settings (saving them back normalised) and builds the components and the windows;
    // nothing runs until launch().
    explicit AppDelegate(const Ports& ports);
    ~AppDelegate();

    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // The models the settings and setup windows show.
    SettingsModel& settingsModel() { return settingsModel_; }
    SetupModel& setupModel() { return setupModel_; }

    // The launch sequence: logs, permissions, agent, menu, engines, input, watcher, quit check,
    // the first window.
    void launch();
    // A new settings record from anywhere: through the settings model, which takes it into use
    // everywhere (apply) and has it saved; an open settings window shows it.
    void changeSettings(const Config& config) { settingsModel_.setConfig(config); }
    // Pushes the "Touch Enabled" switch to every engine and the menu.
    void applyEnabled();
    // A second copy asked this one to come forward: the settings window when setup is done,
    // else the setup window.
    void showMainWindow();
    void openSettings();
    void openSetup();
    // The orderly end: every engine reset, the pointer shown, a pending save written now.
    void terminate();
    // The tray's uninstaller.
    void uninstall();

    // Menu actions.
    void toggleEnabled();
    void chooseDisplay(const std::string& name);
    void calibrate();

    // Gives every mapper its display again; also on every display change of the desktop.
    void refreshDisplay();
    // Schedules one check that quits when no touch screen is connected; never while the session
    // is in the background, where nothing would start the program again on the user's return.
    void scheduleQuitIfDisconnected(double seconds);

    // The primary engine first, then the others' in key order.
    std::vector<GestureEngine*> allEngines();

    const Config& config() const { return config_; }
    // The primary's.
    DisplayMapper& mapper() { return primary().mapper; }
    GestureEngine& engine() { return primary().engine; }
    TouchInput& input() { return input_; }
    CursorHider& cursor() { return cursor_; }
    // The primary first (with no key while no screen is connected), then the others in key order.
    const std::vector<std::unique_ptr<DrivenScreen>>& screens() const { return screens_; }
    std::optional<int> primaryKey() const { return screens_.front()->key; }
    bool userEnabled() const { return userEnabled_; }
    const Calibrator* calibrator() const { return calibrator_ ? &*calibrator_ : nullptr; }
    const TouchOverlay* overlay() const { return overlay_ ? &*overlay_ : nullptr; }
    const OnScreenKeyboard* keyboard() const { return keyboard_ ? &*keyboard_ : nullptr; }
    // Windows the desktop probes look through (the overlay's).
    std::unordered_set<std::uint64_t>& seeThroughWindows() { return probes_.seeThroughWindowNumbers; }

private:
    // The settings model's change handler: takes the record into use everywhere, schedules its save.
    void apply(const Config& config);
    void showFirstWindow();
    DrivenScreen& primary() { return *screens_.front(); }
    bool isPrimary(const DrivenScreen& screen) const { return &screen == screens_.front().get(); }
    // The entry of the connected screen with this key; none when it is not driven.
    DrivenScreen* find(int key);
    // Launch steps: the primary engine's callbacks to the overlay and keyboard, which every other
    // screen copies; the touch screens and the seat session; the real-mouse watcher.
    void wireAids();
    void startInput();
    void startWatcher();
    StatusMenu::Actions menuActions();
    // The setup window's touch line: every connected screen's name, and the primary's display.
    std::pair<std::optional<std::string>, std::optional<std::string>> touchStatus();
    void route(const TouchInput::Screen& screen, FrameView frame);
    void deviceChanged(const TouchInput::Screen& screen, bool connected);
    // The session came to the front or left it: the touch screens follow (TouchInput).
    void sessionChanged(bool active);
    void screenConnected(const TouchInput::Screen& screen);
    // A screen beyond the primary: its own entry, with the primary's switch and callbacks.
    void addScreen(const TouchInput::Screen& screen);
    void screenDisconnected(const TouchInput::Screen& screen);
    // The primary's screen went while others remain: the first of them moves into its entry.
    void promoteNext();
    void followTouches(DisplayMapper& mapper);
    void hideKeyboard();
    // Puts the overlay and the keyboard on this mapper's display.
    void attachAids(const DisplayMapper& mapper);
    void updateStatus();
    // Schedules the record's save; writePendingSave writes it now (nothing when none waits).
    void save(const Config& config);
    void writePendingSave();
    // Resets every engine and shows the pointer: nothing stays down.
    void releaseEverything();

    Ports ports_;
    Probes& probes_;
    Config config_;
    OwnEvents records_;
    EventPoster out_;
    CursorHider cursor_;
    std::vector<std::unique_ptr<DrivenScreen>> screens_;  // never empty: the primary is first
    TouchInput input_;
    std::optional<RealMouseWatcher> watcher_;
    std::optional<Calibrator> calibrator_;
    std::optional<TouchOverlay> overlay_;
    std::optional<OnScreenKeyboard> keyboard_;
    std::optional<Rect> keyboardDisplay_;  // where the keyboard was last attached
    SettingsModel settingsModel_;
    SetupModel setupModel_;
    std::unique_ptr<AppWindows> ownWindows_;  // what the factory made
    AppWindows& windows_;
    StatusMenuPresenter menu_;
    Uninstaller uninstaller_;
    bool accessibilityAtLaunch_ = false;
    bool userEnabled_ = true;
    Timer saveTimer_;
    std::optional<Config> pendingSave_;
    const DisplayMapper* overlayMapper_ = nullptr;
    std::vector<Timer> quitChecks_;
    // Quit checks hold this weakly, so none runs after the delegate is gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace quorvia
