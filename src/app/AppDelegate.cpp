/*
 * Joins the parts of the touch driver: frames from input_ go through route to the engine of the
 * screen they came from, or to the calibrator, and the engines' callbacks feed the overlay and the
 * keyboard. The first entry of screens_ is the primary one, which exists even with no touch screen
 * connected; further screens follow it in key order. New settings arrive through settingsModel_ in
 * apply, which hands them to mappers and engines and saves them after a delay. Plugging,
 * unplugging and a new display choice meet in refreshDisplay, which assigns displays and places
 * the aids. launch sets the callbacks and starts the input; terminate lets go of everything and
 * writes a waiting save.
 */
#include "app/AppDelegate.h"

#include <algorithm>
#include <set>

#include "settings/Brand.h"
#include "settings/Log.h"

namespace quorvia {

namespace {

// An empty path leaves the place of the settings to Config; writePendingSave makes the same test
// when it writes them back.
Config loadSettings(const std::filesystem::path& file) {
    return file.empty() ? Config::load(true) : Config::load(true, file);
}

// The elements of a braced initializer list can only be copied, which a unique_ptr forbids, so the
// vector is filled by a move.
std::vector<std::unique_ptr<DrivenScreen>> listOf(std::unique_ptr<DrivenScreen> primary) {
    std::vector<std::unique_ptr<DrivenScreen>> screens;
    screens.push_back(std::move(primary));
    return screens;
}

}  // namespace

// ports.windows is called with *this during construction, before the body makes the calibrator,
// the overlay and the keyboard. A factory can keep the reference but cannot count on those three
// yet.
AppDelegate::AppDelegate(const Ports& ports)
    : ports_(ports),
      probes_(ports.probes),
      config_(loadSettings(ports.configFile)),
      out_(ports.scheduler, ports.output, records_, ports.shortcuts, ports.launcher, ports.doubleClickInterval),
      cursor_(ports.cursor),
      screens_(listOf(std::make_unique<DrivenScreen>(std::nullopt, true, config_, ports.displays, out_, cursor_,
                                                     ports.scheduler, ports.pointer, probes_))),
      input_(ports.hid, ports.scheduler),
      settingsModel_(config_),
      setupModel_(
          SetupModel::Ports{.accessibilityEnabled = [&host = ports.host] { return host.accessibilityEnabled(); },
                            .touchScreensReadable = [&host = ports.host] { return host.inputMonitoringGranted(); },
                            .autoStartEnabled = [&agent = ports.agent.get()] { return agent.enabled(); },
                            .registerAgent = [&agent = ports.agent.get()] { agent.registerAgent(); },
                            .requests = ports.requests,
                            .flag = &ports.setupFlag.get(),
                            .scheduler = &ports.scheduler,
                            .postingAdvice = ports.postingAdvice}),
      ownWindows_(ports.windows ? ports.windows(*this) : nullptr),
      windows_(ownWindows_ ? *ownWindows_ : AppWindows::none()),
      menu_(ports.menu, ports.displays),
      uninstaller_(ports.host, ports.agent, ports.configFile, ports.logFile) {
    // These three stay empty when their port is null, so code that uses one tests it first.
    if (ports.calibration != nullptr) calibrator_.emplace(ports.scheduler, *ports.calibration);
    if (ports.overlay != nullptr) overlay_.emplace(ports.scheduler, *ports.overlay, probes_.seeThroughWindowNumbers);
    if (ports.keyboard != nullptr) keyboard_.emplace(ports.scheduler, *ports.keyboard, out_, probes_);
    setupModel_.touchStatus = [this] { return touchStatus(); };
}

AppDelegate::~AppDelegate() = default;

// ---- launch -----------------------------------------------------------------------------------

void AppDelegate::launch() {
    log(Brand::name() + " starting (" + Brand::id() + ")");
    // The probes' accessibility element comes with the probes; until then nothing is created here.
    accessibilityAtLaunch_ = ports_.host.accessibilityEnabled();
    log(std::string("accessibility: ") + (accessibilityAtLaunch_ ? "on" : "OFF (turn it on in the setup window)"));
    log(std::string("touch screen access: ") + (ports_.host.inputMonitoringGranted() ? "granted" : "not granted"));
    // Comes before showFirstWindow, which reads agent.enabled() to decide whether setup is done.
    ports_.agent.get().registerAgent();

    menu_.show(menuActions());
    menu_.showEnabled(userEnabled_);

    // The aids are wired before the input starts because addScreen copies the primary engine's
    // callbacks: a second screen reported earlier would get neither circles nor the automatic
    // keyboard.
    wireAids();
    startInput();
    startWatcher();
    log(std::string("cursor hiding: ") + (cursor_.available() ? "available" : "unavailable"));

    settingsModel_.onChange = [this](const Config& next) { apply(next); };
    applyEnabled();
    if (calibrator_) {
        // Through the model, so an open settings window shows the calibrated record too.
        calibrator_->onDone = [this](std::optional<Config> calibrated) {
            if (calibrated) changeSettings(*calibrated);
        };
    }
    // Armed even if a screen is connected already, since the check looks at input_.screens() only
    // when it fires.
    scheduleQuitIfDisconnected(quitCheckAtLaunchSeconds);
    showFirstWindow();
    updateStatus();
}

void AppDelegate::wireAids() {
    // Every other screen's engine copies these.
    if (overlay_) {
        engine().onTouches = [this](std::span<const GestureEngine::Touch> fingers) { overlay_->update(fingers); };
        overlay_->setEnabled(config_.touchFeedback);
    }
    if (keyboard_) {
        engine().onTap = [this](Point p) {
            // The setting is read at each tap, not when the callback is made, so a change takes
            // effect with the next tap.
            if (config_.autoKeyboard) keyboard_->checkAfterTap(p);
        };
    }
    attachAids(mapper());
}

void AppDelegate::startInput() {
    // Both callbacks are in place before input_.start, so no screen or frame it reports is lost.
    input_.onContacts = [this](const TouchInput::Screen& screen, FrameView frame) { route(screen, frame); };
    input_.onDeviceChange = [this](const TouchInput::Screen& screen, bool connected) {
        deviceChanged(screen, connected);
    };
    // Asked before the start, so that a program started behind another user's session takes
    // nothing of theirs.
    if (!ports_.session.get().watch([this](bool now) { sessionChanged(now); })) input_.setSessionActive(false);
    input_.start(!ports_.postingAdvice.empty());
}

void AppDelegate::startWatcher() {
    if (ports_.tap == nullptr) return;
    watcher_.emplace(*ports_.tap, ports_.scheduler, records_);
    watcher_->onRealMouse = [this](const std::string& description) {
        // The list is asked for at each event, so screens plugged in after the watcher started are
        // told too.
        for (GestureEngine* engine : allEngines()) engine->realMouseUsed(description);
    };
    watcher_->start();
}

StatusMenu::Actions AppDelegate::menuActions() {
    return StatusMenu::Actions{.toggleEnabled = [this] { toggleEnabled(); },
                               .toggleKeyboard =
                                   [this] {
                                       if (keyboard_) keyboard_->toggle();
                                   },
                               .chooseDisplay = [this](const std::string& name) { chooseDisplay(name); },
                               .calibrate = [this] { calibrate(); },
                               .openSettings = [this] { openSettings(); },
                               .openSetup = [this] { openSetup(); },
                               .openLog = [this] { ports_.host.openLog(); },
                               .uninstall = [this] { uninstall(); },
                               .quit = [this] { ports_.host.quit(); }};
}

void AppDelegate::showFirstWindow() {
    StartOnPlugIn& agent = ports_.agent;
    // Started by the agent because a touch screen was plugged in: never a window, setup done or not.
    if (agent.launchedByAgent()) return;
    // All four must hold. If everything else is in order but input monitoring is not granted, the
    // setup window opens again.
    const bool setupDone = accessibilityAtLaunch_ && agent.enabled() && ports_.host.inputMonitoringGranted() &&
                           ports_.setupFlag.get().setupShown();
    if (setupDone) {
        openSettings();
    } else {
        openSetup();
    }
}

// ---- settings ---------------------------------------------------------------------------------

void AppDelegate::apply(const Config& next) {
    // Compared before config_ is overwritten; afterwards the two names would always be equal.
    const bool displayChanged = next.displayName != config_.displayName;
    config_ = next;
    // Each mapper needs the new record before refreshDisplay calls its refresh, or the display
    // would be looked up with the old settings.
    for (const auto& screen : screens_) screen->mapper.config = DrivenScreen::mappingOf(next, isPrimary(*screen));
    if (displayChanged) refreshDisplay();
    for (const auto& screen : screens_) screen->engine.setConfig(next);
    if (overlay_) overlay_->setEnabled(next.touchFeedback);
    if (!next.autoKeyboard) hideKeyboard();
    save(next);
    updateStatus();
}

void AppDelegate::save(const Config& config) {
    // A later call replaces both the record and the timer, so five changes in quick succession end
    // in one write, holding the fifth record.
    pendingSave_ = config;
    saveTimer_ = ports_.scheduler.after(saveDelaySeconds, [this] { writePendingSave(); });
}

// Runs from the timer and from terminate. Cancelling the timer and emptying pendingSave_ means a
// record is written once, whichever comes first; with nothing pending the file is not touched.
void AppDelegate::writePendingSave() {
    saveTimer_.cancel();
    if (!pendingSave_) return;
    const Config record = *pendingSave_;
    // Emptied before the result is known: a failed save is logged and not tried again until the
    // settings change.
    pendingSave_.reset();
    std::string failure;
    const bool saved = record.save(ports_.configFile.empty() ? Config::url() : ports_.configFile, failure);
    log(saved ? std::string("settings saved") : "settings not saved (" + failure + ")");
}

void AppDelegate::applyEnabled() {
    for (GestureEngine* engine : allEngines()) {
        // Engines already in the wanted state are left alone. One being switched off is reset, so
        // that a finger still on the glass does not keep a button held.
        if (engine->enabled == userEnabled_) continue;
        engine->enabled = userEnabled_;
        if (!userEnabled_) engine->reset();
    }
    if (!userEnabled_) {
        cursor_.show("");
        if (overlay_) overlay_->clear();
    }
    menu_.showEnabled(userEnabled_);
}

void AppDelegate::toggleEnabled() {
    userEnabled_ = !userEnabled_;
    applyEnabled();
}

void AppDelegate::chooseDisplay(const std::string& name) {
    Config next = config_;
    next.displayName = name;
    changeSettings(next);  // the same record changes nothing
}

void AppDelegate::calibrate() {
    if (!mapper().screen) {
        log("cannot calibrate: touch display not found");
        return;
    }
    if (!calibrator_) {
        log("calibration is not available in this build");
        return;
    }
    // From the start of calibration route keeps the primary's frames from its engine, which would
    // then miss the lift of a finger that is down now. The reset ends such a touch first.
    engine().reset();
    if (overlay_) overlay_->clear();
    calibrator_->start(*mapper().screen, config_);
}

void AppDelegate::showMainWindow() {
    setupModel_.refresh();  // the permissions as they are now
    if (setupModel_.allDone()) {
        openSettings();
    } else {
        openSetup();
    }
}

void AppDelegate::openSettings() {
    windows_.showSettings();
}

void AppDelegate::openSetup() {
    windows_.showSetup();
}

// ---- touch screens ----------------------------------------------------------------------------

std::pair<std::optional<std::string>, std::optional<std::string>> AppDelegate::touchStatus() {
    // The first part joins the names of the connected screens, as in "A, B"; the second is the
    // display of the primary one. With no screen connected both stay empty, even if the mapper
    // still has a display.
    std::pair<std::optional<std::string>, std::optional<std::string>> status;
    if (input_.screens().empty()) return status;
    std::string names;
    for (const auto& [key, screen] : input_.screens()) names += (names.empty() ? "" : ", ") + screen->name;
    status.first = names;
    if (mapper().screen) status.second = mapper().screen->name;
    return status;
}

// The pointers hold only until screens_ next changes, since removing or replacing an entry
// destroys its engine. Use the list at once and do not store it.
std::vector<GestureEngine*> AppDelegate::allEngines() {
    std::vector<GestureEngine*> engines;
    for (const auto& screen : screens_) engines.push_back(&screen->engine);
    return engines;
}

DrivenScreen* AppDelegate::find(int key) {
    for (const auto& screen : screens_) {
        // The key is optional, so a primary entry waiting for a screen matches no number.
        if (screen->key == key) return screen.get();
    }
    return nullptr;
}

void AppDelegate::route(const TouchInput::Screen& screen, FrameView frame) {
    DrivenScreen* driven = find(screen.key);
    if (driven == nullptr) return;
    // Only the primary's frames are taken over; other screens go on driving the pointer during a
    // calibration.
    if (isPrimary(*driven) && calibrator_ && calibrator_->active()) {
        calibrator_->handle(frame);  // and to no engine
        return;
    }
    // Must precede the engine's handling: the engine reports its fingers to the overlay, which
    // places them relative to the display it is attached to at that moment.
    followTouches(driven->mapper);
    driven->engine.handle(frame);
}

void AppDelegate::deviceChanged(const TouchInput::Screen& screen, bool connected) {
    if (connected) {
        screenConnected(screen);
        // A check now would find the screen; dropping the pending ones keeps an idle driver asleep.
        quitChecks_.clear();
    } else {
        screenDisconnected(screen);
        scheduleQuitIfDisconnected(quitCheckSeconds);
    }
    updateStatus();
}

void AppDelegate::sessionChanged(bool active) {
    // Leaving reports every screen removed, which resets its engine: no button stays down in a
    // session that no one sees.
    input_.setSessionActive(active);
    // The checks that came due while away did nothing: one more, unless a screen is back.
    if (active && !input_.connected()) scheduleQuitIfDisconnected(quitCheckSeconds);
}

void AppDelegate::screenConnected(const TouchInput::Screen& screen) {
    // The first screen to connect fills the waiting primary entry and later ones get entries of
    // their own. If 3 and then 5 connect, 3 is primary; when 3 is unplugged 5 takes over the
    // primary entry, and 3 comes back as a further screen.
    if (!primary().key) {
        primary().key = screen.key;
        primary().mapper.touchSizeMM = screen.sizeMM();
    } else {
        addScreen(screen);
    }
    refreshDisplay();
}

void AppDelegate::addScreen(const TouchInput::Screen& screen) {
    auto added = std::make_unique<DrivenScreen>(screen.key, false, config_, ports_.displays, out_, cursor_,
                                                ports_.scheduler, ports_.pointer, probes_);
    added->mapper.touchSizeMM = screen.sizeMM();
    // The new engine takes over the primary's switch, so a screen plugged in while the user has
    // turned touch off stays off as well.
    added->engine.enabled = engine().enabled;
    added->engine.onTouches = engine().onTouches;
    added->engine.onTap = engine().onTap;
    // After the primary in key order; a key already driven gets a fresh entry.
    const auto at = std::find_if(screens_.begin() + 1, screens_.end(),
                                 [&](const auto& other) { return *other->key >= screen.key; });
    if (at != screens_.end() && *(*at)->key == screen.key) {
        *at = std::move(added);
    } else {
        screens_.insert(at, std::move(added));
    }
}

void AppDelegate::screenDisconnected(const TouchInput::Screen& screen) {
    if (DrivenScreen* gone = find(screen.key)) {
        // Reset while the entry still exists: a finger that was down when the screen went will
        // never report its lift.
        gone->engine.reset();
        if (!isPrimary(*gone)) {
            cursor_.show("");
            std::erase_if(screens_, [gone](const auto& entry) { return entry.get() == gone; });
        } else if (screens_.size() > 1) {
            promoteNext();
        } else {
            // The last screen went: the primary's entry waits, with nothing of it left on screen.
            primary().key.reset();
            cursor_.show("");
            if (overlay_) overlay_->clear();
            hideKeyboard();
        }
    }
    // This ends in attachAids with the primary's mapper, so overlayMapper_ does not go on pointing
    // at the mapper of an entry erased above.
    refreshDisplay();
}

void AppDelegate::promoteNext() {
    // The primary's entry stays, so its calibrated mapper and the aids' place with it stay too.
    DrivenScreen& next = *screens_[1];
    // Needs at least two entries, which the caller has checked. What is kept from next is copied
    // before the erase below, which destroys the object it refers to.
    next.engine.reset();
    primary().key = next.key;
    primary().mapper.touchSizeMM = next.mapper.touchSizeMM;
    if (overlayMapper_ == &next.mapper) overlayMapper_ = nullptr;
    screens_.erase(screens_.begin() + 1);
}

void AppDelegate::refreshDisplay() {
    // A touch that goes on while its display goes away or moves would land elsewhere with the
    // button down: the engine lets go where the finger was instead. Each screen takes a display
    // the screens before it left over.
    std::set<DisplayID> used;
    for (const auto& screen : screens_) {
        DisplayMapper& mapper = screen->mapper;
        const std::optional<DisplayID> before = mapper.displayID;
        const Rect bounds = mapper.bounds;
        mapper.excluded = used;
        mapper.refresh();
        // A display found for the first time is no move, because before is empty. Losing the
        // display, getting another one, or the same one changing from 1920 to 2560 points wide all
        // count.
        const bool moved = before && (mapper.displayID != before || mapper.bounds != bounds);
        if (moved) screen->engine.reset();
        if (moved && isPrimary(*screen) && calibrator_ && calibrator_->active()) {
            // Its targets were drawn for a display that is gone or elsewhere: taps on them would
            // measure nothing. The settings stay as they were.
            log("calibration cancelled: the touch screen's display changed");
            calibrator_->cancel();
        }
        // Inserted after the refresh, so a screen excludes the displays of those before it but not
        // its own.
        if (mapper.displayID) used.insert(*mapper.displayID);
    }
    // The aids return to the primary's display here; the next touch on another screen takes them
    // there through followTouches.
    attachAids(mapper());
    updateStatus();
}

void AppDelegate::followTouches(DisplayMapper& mapper) {
    // Runs for each routed frame, so the usual case costs one comparison. A screen without a
    // display leaves the aids where they are.
    if (overlayMapper_ == &mapper || !mapper.screen) return;
    attachAids(mapper);
}

void AppDelegate::attachAids(const DisplayMapper& mapper) {
    // Kept to be compared by address, which tells followTouches whether the aids are already with
    // the touched screen.
    overlayMapper_ = &mapper;
    const std::optional<Rect> display = mapper.screen ? std::optional<Rect>(mapper.bounds) : std::nullopt;
    if (overlay_) overlay_->attach(display);
    // The keyboard's panel is made anew on every attach: only a display of its own moves it.
    if (keyboard_ && display != keyboardDisplay_) {
        keyboard_->attach(display);
        keyboardDisplay_ = display;
    }
}

void AppDelegate::hideKeyboard() {
    if (keyboard_) keyboard_->hide();
}

void AppDelegate::updateStatus() {
    std::vector<StatusMenuPresenter::ScreenLine> lines;
    for (const auto& screen : screens_) {
        // A primary entry waiting for a screen gives no line, so with nothing connected the menu
        // gets an empty list.
        if (!screen->key) continue;
        const auto device = input_.screens().find(*screen->key);
        const DisplayMapper& mapper = screen->mapper;
        lines.push_back({device != input_.screens().end() ? device->second->name : "touch screen",
                         mapper.screen ? std::optional<std::string>(mapper.screen->name) : std::nullopt});
    }
    menu_.showScreens(lines, config_.displayName);
}

// ---- quitting ---------------------------------------------------------------------------------

void AppDelegate::scheduleQuitIfDisconnected(double seconds) {
    // Timers that have fired are dropped here. Several can wait at once, as each disconnection
    // adds one, and each decides by itself.
    std::erase_if(quitChecks_, [](const Timer& t) { return !t.active(); });
    quitChecks_.push_back(ports_.scheduler.after(
        seconds,
        [this] {
            // Judged by the state when the timer fires: a screen that is back, an uninstall under
            // way or an inactive session ends the check without a new timer. Only an open window
            // makes it ask again.
            if (!input_.screens().empty() || uninstaller_.underway() || !input_.sessionActive()) return;
            // Someone is using a window: ask again later rather than close it under them.
            if (windows_.anyVisible()) {
                scheduleQuitIfDisconnected(quitCheckSeconds);
                return;
            }
            log("touch controller not connected; quitting until it is plugged in again");
            ports_.host.quit();
        },
        alive_));
}

// Shared by terminate and uninstall: the resets end touches still going on, so no button stays
// held once the program has gone, and the cursor is shown again.
void AppDelegate::releaseEverything() {
    for (GestureEngine* engine : allEngines()) engine->reset();
    cursor_.show("");
}

void AppDelegate::terminate() {
    releaseEverything();
    hideKeyboard();
    // Does not wait for the save delay, since the timer would not fire once the program has ended.
    writePendingSave();
}

void AppDelegate::uninstall() {
    uninstaller_.run([this] {
        releaseEverything();
        saveTimer_.cancel();
        // The waiting record is dropped, not written. terminate then finds nothing to save, so
        // quitting after the uninstall does not put a settings file back.
        pendingSave_.reset();
    });
}

}  // namespace quorvia
