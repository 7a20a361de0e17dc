/*
 * Takes the driver from finding the session to running the Qt event loop. runDriver picks Qt's
 * platform, leaves if another copy runs, opens the desktop ports and hands them with the Qt parts
 * to one AppDelegate. The helpers bring later events in: screen changes go to the ports and then
 * the delegate, and a termination signal travels over a pipe to a normal quit, which ends the
 * delegate. All of it lives on runDriver's stack, so the order of declaration there is also the
 * order of lifetime.
 */
#include "entry/Driver.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QSocketNotifier>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <string>

#include "app/AppDelegate.h"
#include "app/BackgroundAgent.h"
#include "app/DesktopSession.h"
#include "entry/DesktopPorts.h"
#include "entry/SessionDisplays.h"
#include "platform/linux/LinuxAgentEnvironment.h"
#include "platform/linux/LinuxHidDevices.h"
#include "platform/linux/LogindSeatSession.h"
#include "platform/linux/PosixCommandRunner.h"
#include "platform/linux/SessionBus.h"
#include "platform/linux/SystemdUserManager.h"
#include "platform/qt/QtAppHost.h"
#include "platform/qt/QtAppWindows.h"
#include "platform/qt/QtCalibrationWindow.h"
#include "platform/qt/QtKeyboardPanel.h"
#include "platform/qt/QtOverlayWindow.h"
#include "platform/qt/QtPermissionRequests.h"
#include "platform/qt/QtSetupFlag.h"
#include "platform/qt/QtScheduler.h"
#include "platform/qt/QtStatusMenu.h"
#include "platform/qt/SingleInstance.h"
#include "platform/x11/X11EventOutput.h"
#include "settings/Brand.h"
#include "settings/Log.h"

namespace quorvia {

namespace {

// Termination signals become a byte on a pipe that the event loop reads, so the orderly end runs
// on the main thread, outside the signal handler.
int signalPipe[2] = {-1, -1};

// Calls only write(), which is async-signal-safe; logging or Qt calls here could deadlock on a
// lock the interrupted code holds. A failed write on a full pipe loses nothing, since unread bytes
// already wake the loop.
void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(signalPipe[1], &byte, 1);
}

bool catchTerminationSignals() {
    // Non-blocking serves both ends: the handler never stalls on a full pipe, and the draining
    // loop stops when the pipe is empty instead of waiting. Close-on-exec keeps both ends out of
    // programs the driver starts.
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // System calls that can be restarted resume after the signal instead of failing with EINTR in
    // code that does not expect it.
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
    return true;
}

// A termination signal quits the event loop in order; nothing when the signals cannot be caught.
std::unique_ptr<QSocketNotifier> stopOnTerminationSignals() {
    // The pipe is made before the handlers are set, so when it fails the signals keep their
    // previous action and still end the process.
    if (!catchTerminationSignals()) return nullptr;
    auto notifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [] {
        char drained[16];
        // The notifier fires again for as long as bytes are left, so the pipe is emptied first.
        // SIGINT and SIGTERM in quick succession leave two bytes, and one pass can read both.
        while (::read(signalPipe[0], drained, sizeof drained) > 0) {
        }
        log("asked to stop; quitting");
        QCoreApplication::quit();
    });
    // The caller must hold the notifier while the loop runs; destroying it ends the watch.
    return notifier;
}

// Displays added, removed, moved or resized: the output covers them, every mapper chooses again.
void followDisplayChanges(QGuiApplication& app, AppDelegate& delegate, DesktopPorts& desktop,
                          const DisplayPort& displays) {
    // Holds references, so the delegate, the ports and the displays must exist whenever a screen
    // signal arrives.
    const auto displaysChanged = [&delegate, &desktop, &displays] {
        // The output goes first, so it already covers the new area when the delegate chooses
        // displays again.
        desktop.displaysChanged(displays);
        delegate.refreshDisplay();
    };
    const auto watchScreen = [displaysChanged](QScreen* screen) {
        QObject::connect(screen, &QScreen::geometryChanged, displaysChanged);
    };
    // Screens present at the start send no screenAdded, so they are connected here; later ones are
    // connected as they arrive. Qt drops a connection when its screen is destroyed, so removal
    // needs no disconnect.
    for (QScreen* screen : QGuiApplication::screens()) watchScreen(screen);
    QObject::connect(&app, &QGuiApplication::screenAdded, [displaysChanged, watchScreen](QScreen* screen) {
        watchScreen(screen);
        displaysChanged();
    });
    QObject::connect(&app, &QGuiApplication::screenRemoved, displaysChanged);
    QObject::connect(&app, &QGuiApplication::primaryScreenChanged, displaysChanged);
}

// The settings and setup windows, made by the delegate once its models exist.
std::function<std::unique_ptr<AppWindows>(AppDelegate&)> qtWindows(QtAppHost& host) {
    // A factory breaks a circle: the delegate's constructor wants its windows, while the windows
    // need the delegate's models. The host and the delegate are held by reference and must outlive
    // the windows.
    return [&host](AppDelegate& app) {
        return std::make_unique<QtAppWindows>(app.settingsModel(), app.setupModel(),
                                              QtSettingsWindow::Actions{.calibrate = [&app] { app.calibrate(); },
                                                                        .openLog = [&host] { host.openLog(); },
                                                                        .quit = [&host] { host.quit(); }});
    };
}

}  // namespace

int runDriver(int argc, char** argv) {
    const DesktopSession session = DesktopSession::fromEnvironment();
    // Decided before QApplication is constructed, because Qt aborts the process when it cannot
    // reach a display.
    if (session.kind == DesktopSession::Kind::none) {
        std::cout << Brand::name()
                  << " needs a desktop session to drive a touch screen (neither WAYLAND_DISPLAY nor DISPLAY is set).\n"
                     "These tools work without one: --describe, --decode, --replay, --capture, --fuzz,\n"
                     "--check-device; see --help.\n";
        return 0;
    }
    // Qt draws where the session's input goes: in a Wayland session never on Xwayland, whose
    // windows and requests only X clients see.
    const bool wayland = session.kind == DesktopSession::Kind::wayland;
    ::setenv("QT_QPA_PLATFORM", wayland ? "wayland" : "xcb", 1);
    // Before Qt exists: its tray, theme and accessibility bridge ask for the session bus as they start.
    if (!forbidSessionBusAutolaunch()) log("no session bus; accessibility is off and none is started");
    // The constructor reads QT_QPA_PLATFORM and loads the platform plugin, so changing the
    // variable after this line has no effect.
    QApplication app(argc, argv);
    // The driver lives in the tray; without this, closing the settings window would end it.
    QApplication::setQuitOnLastWindowClosed(false);

    PosixCommandRunner runner;
    SystemdUserManager manager;
    BackgroundAgent agent(runner, manager, linuxAgentEnvironment());
    // Comes before the ports and the devices are opened, so a second copy leaves without creating
    // an output of its own. The agent is built earlier because yielding depends on whether it
    // launched this copy.
    if (SingleInstance::acquire() == SingleInstance::Outcome::another) {
        SingleInstance::yieldToRunningCopy(agent.launchedByAgent());
        return 0;
    }

    log(std::string("desktop session: ") + std::string(session.kindName()) +
        (session.desktop.empty() ? std::string() : " (" + session.desktop + ")"));
    QtScheduler scheduler;
    QtDisplays displays = sessionDisplays(session);
    const DesktopShortcuts& shortcuts = DesktopShortcuts::fromEnvironment(wayland);
    std::unique_ptr<DesktopPorts> desktop = DesktopPorts::open(session, shortcuts, displays);
    // Having no session has already returned above, and Wayland opens ports even when they post
    // nothing, so this is the X11 case with neither uinput nor XTest. Unlike the earlier exits it
    // returns a failure status.
    if (!desktop) {
        log("no way to post input to this session; " + Brand::name() + " cannot run");
        return 1;
    }
    LinuxHidDevices hid;
    LogindSeatSession seat;
    QtStatusMenu menu;
    QtAppHost host;
    QtCalibrationWindow calibration;
    QtOverlayWindow overlay;
    QtKeyboardPanel keyboard;
    QtPermissionRequests requests(runner);
    QtSetupFlag setupFlag;
    // Everything passed in is declared above and so is destroyed after the delegate. The cursor,
    // launcher and tap are pointers because they can be null on Wayland; the pointer and the
    // probes exist in either session.
    AppDelegate delegate(
        AppDelegate::Ports{.hid = hid,
                           .displays = displays,
                           .scheduler = scheduler,
                           .output = desktop->output(),
                           .shortcuts = shortcuts,
                           .menu = menu,
                           .host = host,
                           .agent = agent,
                           .probes = desktop->probes(),
                           .setupFlag = setupFlag,
                           .session = seat,
                           .windows = qtWindows(host),
                           .pointer = desktop->pointer(),
                           .doubleClickInterval = desktop->doubleClickInterval(),
                           .cursor = desktop->cursor(),
                           .launcher = desktop->launcher(),
                           .requests = &requests,
                           .tap = desktop->tap(),
                           .calibration = &calibration,
                           .overlay = &overlay,
                           .keyboard = &keyboard,
                           .postingAdvice = desktop->postingAdvice(),
                           .configFile = {},
                           .logFile = {}});
    // None of the outputs can carry a rotation.
    delegate.settingsModel().setUnavailable(&Config::rotate, noRotationReason);

    // Listening waits until the delegate exists, since a request from another copy opens its
    // window at once.
    SingleInstance instance;
    instance.listen([&delegate] {
        log("asked to come forward");
        delegate.showMainWindow();
    });

    followDisplayChanges(app, delegate, *desktop, displays);
    const std::unique_ptr<QSocketNotifier> stopNotifier = stopOnTerminationSignals();
    // aboutToQuit comes as the event loop ends, while the delegate and the ports still exist, so
    // the ending can still post, for instance to release a held button.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [&delegate] { delegate.terminate(); });

    // Launched after the connections are in place. A signal during the launch is not lost: its
    // byte waits in the pipe until exec() reads it.
    delegate.launch();
    return QApplication::exec();
}

}  // namespace quorvia
