#include "app/AppDelegate.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "settings/Brand.h"
#include "settings/Log.h"

namespace quorvia {

namespace {

Config loadSettings(const std::filesystem::path& file) {
    return file.empty() ? Config::load(true) : Config::load(true, file);
}

}  // namespace

AppDelegate::Extra::Extra(const Config& config, const DisplayPort& displays, EventPoster& out, CursorHider& cursor,
                          Scheduler& scheduler, Pointer* pointer, Probes& probes)
    : mapper(config.withoutCalibration(), displays), engine(config, mapper, out, cursor, scheduler, pointer, probes) {}

AppDelegate::AppDelegate(const Ports& ports)
    : ports_(ports),
      probes_(ports.probes != nullptr ? *ports.probes : noProbes_),
      config_(loadSettings(ports.configFile)),
      out_(ports.scheduler, ports.output, records_, ports.shortcuts, ports.launcher, ports.doubleClickInterval),
      cursor_(ports.cursor),
      mapper_(config_, ports.displays),
      engine_(config_, mapper_, out_, cursor_, ports.scheduler, ports.pointer, probes_),
      input_(ports.hid, ports.scheduler),
      settingsModel_(config_),
      setupModel_(SetupModel::Ports{
          .accessibilityEnabled = [&host = ports.host] { return host.accessibilityEnabled(); },
          .touchScreensReadable = [&host = ports.host] { return host.inputMonitoringGranted(); },
          .autoStartEnabled = [agent = ports.agent] { return agent != nullptr && agent->enabled(); },
          .registerAgent =
              [agent = ports.agent] {
                  if (agent != nullptr) agent->registerAgent();
              },
          .requests = ports.requests,
          .flag = ports.setupFlag,
          .scheduler = &ports.scheduler}) {
    if (ports.calibration != nullptr) calibrator_.emplace(ports.scheduler, *ports.calibration);
    if (ports.overlay != nullptr) overlay_.emplace(ports.scheduler, *ports.overlay, probes_.seeThroughWindowNumbers);
    if (ports.keyboard != nullptr) keyboard_.emplace(ports.scheduler, *ports.keyboard, out_, probes_);
}

AppDelegate::~AppDelegate() = default;

// ---- launch -----------------------------------------------------------------------------------

void AppDelegate::launch() {
    log(Brand::name() + " starting (" + Brand::id() + ")");
    // The probes' accessibility element comes with the probes; until then nothing is created here.
    accessibilityAtLaunch_ = ports_.host.accessibilityEnabled();
    log(std::string("accessibility: ") + (accessibilityAtLaunch_ ? "on" : "OFF (turn it on in the setup window)"));
    log(std::string("touch screen access: ") + (ports_.host.inputMonitoringGranted() ? "granted" : "not granted"));
    if (ports_.agent != nullptr) ports_.agent->registerAgent();

    setupModel_.touchStatus = [this] {
        std::pair<std::optional<std::string>, std::optional<std::string>> status;
        if (input_.screens().empty()) return status;
        std::string names;
        for (const auto& [key, screen] : input_.screens()) names += (names.empty() ? "" : ", ") + screen->name;
        status.first = names;
        if (mapper_.screen) status.second = mapper_.screen->name;
        return status;
    };

    StatusMenu::Actions actions;
    actions.toggleEnabled = [this] { toggleEnabled(); };
    actions.toggleKeyboard = [this] {
        if (keyboard_) keyboard_->toggle();
    };
    actions.chooseDisplay = [this](const std::string& name) { chooseDisplay(name); };
    actions.calibrate = [this] { calibrate(); };
    actions.openSettings = [this] { openSettings(); };
    actions.openSetup = [this] { openSetup(); };
    actions.openLog = [this] { ports_.host.openLog(); };
    actions.uninstall = [this] { uninstall(); };
    actions.quit = [this] { ports_.host.quit(); };
    if (!ports_.menu.show(std::move(actions))) log("no system tray; the status menu is not shown");
    ports_.menu.setEnabledChecked(userEnabled_);

    // Every extra engine copies these.
    if (overlay_) {
        engine_.onTouches = [this](std::span<const GestureEngine::Touch> fingers) { overlay_->update(fingers); };
        overlay_->setEnabled(config_.touchFeedback);
    }
    if (keyboard_) {
        engine_.onTap = [this](Point p) {
            if (config_.autoKeyboard) keyboard_->checkAfterTap(p);
        };
    }
    attachAids(mapper_);

    input_.onContacts = [this](const TouchInput::Screen& screen, FrameView frame) { route(screen, frame); };
    input_.onDeviceChange = [this](const TouchInput::Screen& screen, bool connected) {
        deviceChanged(screen, connected);
    };
    if (ports_.session != nullptr) {
        // Asked before the start, so that a program started behind another user's session takes
        // nothing of theirs.
        const bool active = ports_.session->watch([this](bool now) { sessionChanged(now); });
        if (!active) input_.setSessionActive(false);
    }
    input_.start();

    if (ports_.tap != nullptr) {
        watcher_.emplace(*ports_.tap, ports_.scheduler, records_);
        watcher_->onRealMouse = [this](const std::string& description) {
            for (GestureEngine* engine : allEngines()) engine->realMouseUsed(description);
        };
        watcher_->start();
    }
    log(std::string("cursor hiding: ") + (cursor_.available() ? "available" : "unavailable"));

    settingsModel_.onChange = [this](const Config& next) { apply(next); };
    applyEnabled();
    if (calibrator_) {
        // Through the model, so an open settings window shows the calibrated record too.
        calibrator_->onDone = [this](std::optional<Config> calibrated) {
            if (calibrated) changeSettings(*calibrated);
        };
    }
    scheduleQuitIfDisconnected(quitCheckAtLaunchSeconds);
    showFirstWindow();
    updateStatus();
}

void AppDelegate::showFirstWindow() {
    if (windows_ == nullptr) return;
    // Started by the agent because a touch screen was plugged in: never a window, setup done or not.
    if (ports_.agent != nullptr && ports_.agent->launchedByAgent()) return;
    const bool setupDone = accessibilityAtLaunch_ && ports_.agent != nullptr && ports_.agent->enabled() &&
                           ports_.host.inputMonitoringGranted() && ports_.setupFlag != nullptr &&
                           ports_.setupFlag->setupShown();
    if (setupDone) {
        openSettings();
    } else {
        openSetup();
    }
}

// ---- settings ---------------------------------------------------------------------------------

void AppDelegate::apply(const Config& next) {
    const bool displayChanged = next.displayName != config_.displayName;
    config_ = next;
    mapper_.config = next;
    if (displayChanged) refreshDisplay();
    engine_.setConfig(next);
    for (auto& [key, extra] : extras_) {
        extra->engine.setConfig(next);
        extra->mapper.config = next.withoutCalibration();
    }
    if (overlay_) overlay_->setEnabled(next.touchFeedback);
    if (!next.autoKeyboard) hideKeyboard();
    save(next);
    updateStatus();
}

void AppDelegate::save(const Config& config) {
    pendingSave_ = config;
    saveTimer_ = ports_.scheduler.after(saveDelaySeconds, [this] { writePendingSave(); });
}

void AppDelegate::writePendingSave() {
    saveTimer_.cancel();
    if (!pendingSave_) return;
    const Config record = *pendingSave_;
    pendingSave_.reset();
    std::string failure;
    const bool saved = record.save(ports_.configFile.empty() ? Config::url() : ports_.configFile, failure);
    log(saved ? std::string("settings saved") : "settings not saved (" + failure + ")");
}

void AppDelegate::applyEnabled() {
    for (GestureEngine* engine : allEngines()) {
        if (engine->enabled == userEnabled_) continue;
        engine->enabled = userEnabled_;
        if (!userEnabled_) engine->reset();
    }
    if (!userEnabled_) {
        cursor_.show("");
        if (overlay_) overlay_->clear();
    }
    ports_.menu.setEnabledChecked(userEnabled_);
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
    if (!mapper_.screen) {
        log("cannot calibrate: touch display not found");
        return;
    }
    if (!calibrator_) {
        log("calibration is not available in this build");
        return;
    }
    engine_.reset();
    if (overlay_) overlay_->clear();
    calibrator_->start(*mapper_.screen, config_);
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
    if (windows_ != nullptr) windows_->showSettings();
}

void AppDelegate::openSetup() {
    if (windows_ != nullptr) windows_->showSetup();
}

// ---- touch screens ----------------------------------------------------------------------------

std::vector<GestureEngine*> AppDelegate::allEngines() {
    std::vector<GestureEngine*> engines{&engine_};
    for (auto& [key, extra] : extras_) engines.push_back(&extra->engine);
    return engines;
}

void AppDelegate::route(const TouchInput::Screen& screen, FrameView frame) {
    if (primaryKey_ && *primaryKey_ == screen.key) {
        if (calibrator_ && calibrator_->active()) {
            calibrator_->handle(frame);  // and to no engine
            return;
        }
        followTouches(mapper_);
        engine_.handle(frame);
        return;
    }
    const auto extra = extras_.find(screen.key);
    if (extra == extras_.end()) return;
    followTouches(extra->second->mapper);
    extra->second->engine.handle(frame);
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
    if (!primaryKey_) {
        primaryKey_ = screen.key;
        mapper_.touchSizeMM = screen.sizeMM();
    } else {
        auto extra = std::make_unique<Extra>(config_, ports_.displays, out_, cursor_, ports_.scheduler, ports_.pointer,
                                             probes_);
        extra->mapper.touchSizeMM = screen.sizeMM();
        extra->engine.enabled = engine_.enabled;
        extra->engine.onTouches = engine_.onTouches;
        extra->engine.onTap = engine_.onTap;
        extras_[screen.key] = std::move(extra);
    }
    refreshDisplay();
}

void AppDelegate::screenDisconnected(const TouchInput::Screen& screen) {
    if (!primaryKey_ || *primaryKey_ != screen.key) {
        const auto extra = extras_.find(screen.key);
        if (extra != extras_.end()) {
            extra->second->engine.reset();
            cursor_.show("");
            extras_.erase(extra);
        }
        refreshDisplay();
        return;
    }
    engine_.reset();
    if (!extras_.empty()) {
        // The screen connected first among the others takes the primary's place and calibration.
        const auto first = extras_.begin();
        first->second->engine.reset();
        primaryKey_ = first->first;
        mapper_.touchSizeMM = first->second->mapper.touchSizeMM;
        if (overlayMapper_ == &first->second->mapper) overlayMapper_ = nullptr;
        extras_.erase(first);
        refreshDisplay();
        return;
    }
    primaryKey_.reset();
    cursor_.show("");
    if (overlay_) overlay_->clear();
    hideKeyboard();
    refreshDisplay();
}

void AppDelegate::refreshDisplay() {
    // A touch that goes on while its display goes away or moves would land elsewhere with the
    // button down: the engine lets go where the finger was instead. Answers whether the mapper's
    // display changed under it.
    const auto choose = [](DisplayMapper& mapper, GestureEngine& engine) {
        const std::optional<DisplayID> before = mapper.displayID;
        const Rect bounds = mapper.bounds;
        mapper.refresh();
        const bool moved = before && (mapper.displayID != before || mapper.bounds != bounds);
        if (moved) engine.reset();
        return moved;
    };
    mapper_.excluded.clear();
    if (choose(mapper_, engine_) && calibrator_ && calibrator_->active()) {
        // Its targets were drawn for a display that is gone or elsewhere: taps on them would
        // measure nothing. The settings stay as they were.
        log("calibration cancelled: the touch screen's display changed");
        calibrator_->cancel();
    }
    std::set<DisplayID> used;
    if (mapper_.displayID) used.insert(*mapper_.displayID);
    for (auto& [key, extra] : extras_) {
        extra->mapper.excluded = used;
        choose(extra->mapper, extra->engine);
        if (extra->mapper.displayID) used.insert(*extra->mapper.displayID);
    }
    attachAids(mapper_);
    updateStatus();
}

void AppDelegate::followTouches(DisplayMapper& mapper) {
    if (overlayMapper_ == &mapper || !mapper.screen) return;
    attachAids(mapper);
}

void AppDelegate::attachAids(const DisplayMapper& mapper) {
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

// ---- status menu ------------------------------------------------------------------------------

std::string AppDelegate::statusLineOf(int key, const DisplayMapper& mapper) const {
    const auto screen = input_.screens().find(key);
    const std::string name = screen != input_.screens().end() ? screen->second->name : "touch screen";
    return name + " \xE2\x86\x92 " + (mapper.screen ? mapper.screen->name : "display not found");
}

void AppDelegate::updateStatus() {
    std::vector<std::string> lines;
    if (primaryKey_) lines.push_back(statusLineOf(*primaryKey_, mapper_));
    for (const auto& [key, extra] : extras_) lines.push_back(statusLineOf(key, extra->mapper));
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
    ports_.menu.setStatusLine(lines.empty() ? "No touch screen connected" : text);
    rebuildDisplayMenu();
}

void AppDelegate::rebuildDisplayMenu() {
    std::vector<StatusMenu::DisplayItem> items;
    for (const Display& display : ports_.displays.displays()) {
        items.push_back({display.name, config_.displayName == display.name});
    }
    ports_.menu.setDisplayItems(config_.displayName.empty(), items);
}

// ---- quitting ---------------------------------------------------------------------------------

void AppDelegate::scheduleQuitIfDisconnected(double seconds) {
    std::erase_if(quitChecks_, [](const Timer& t) { return !t.active(); });
    quitChecks_.push_back(ports_.scheduler.after(
        seconds,
        [this] {
            if (!input_.screens().empty() || uninstalling_ || !input_.sessionActive()) return;
            // Someone is using a window: ask again later rather than close it under them.
            if (windows_ != nullptr && windows_->anyVisible()) {
                scheduleQuitIfDisconnected(quitCheckSeconds);
                return;
            }
            log("touch controller not connected; quitting until it is plugged in again");
            ports_.host.quit();
        },
        alive_));
}

void AppDelegate::terminate() {
    for (GestureEngine* engine : allEngines()) engine->reset();
    cursor_.show("");
    hideKeyboard();
    writePendingSave();
}

void AppDelegate::uninstall() {
    const std::string message = "Uninstall " + Brand::name() + "?";
    const std::string detail =
        ports_.host.installedByPackage()
            ? "This stops " + Brand::name() +
                  " starting when a touch screen is plugged in, deletes its settings and log, and removes its "
                  "start-on-plug-in entry. Remove the program itself with your package manager:"
            : "This stops " + Brand::name() +
                  " starting when a touch screen is plugged in, deletes its settings and log, and moves the "
                  "program to the Trash. You can then turn its permissions off in System Settings \xE2\x86\x92 "
                  "Privacy & Security.";
    const std::string command = ports_.host.installedByPackage() ? "sudo apt remove quorvia" : "";
    if (!ports_.host.confirmUninstall(message, detail, command)) return;

    uninstalling_ = true;
    for (GestureEngine* engine : allEngines()) engine->reset();
    cursor_.show("");
    saveTimer_.cancel();
    pendingSave_.reset();
    if (ports_.agent != nullptr) ports_.agent->unregisterAgent();

    std::error_code ignored;
    const std::filesystem::path settings = ports_.configFile.empty() ? Config::url() : ports_.configFile;
    std::filesystem::remove_all(settings.parent_path(), ignored);
    std::filesystem::remove(ports_.logFile.empty() ? std::filesystem::path(logPath()) : ports_.logFile, ignored);
    ports_.host.removeUserDefaults();
    if (!ports_.host.installedByPackage()) {
        const std::string error = ports_.host.moveProgramToTrash();
        // The log file is gone by now: the failure goes to standard error only.
        if (!error.empty()) std::fprintf(stderr, "could not move the program to the Trash: %s\n", error.c_str());
    }
    ports_.host.exitNow(0);
}

}  // namespace quorvia
