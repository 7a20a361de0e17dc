// The one place that turns the gesture engine's decisions into desktop input.
//
// The poster keeps the click sequence (counting and snapping presses) and the own-event records;
// the output it is given carries each decision to the desktop, or prints it in the replay tool's
// dry run (PrintingOutput, PrintingLauncher). Where scrolls and gestures go, and how near a second
// tap must land, come from the engine with each call: the screens' engines share this poster.
//
// A click's release follows its press after a short pause, so that applications see two moments.
// The pause is a timer, never a wait: any event posted before it ends sends the release first, so
// the order of events is always that of the calls, and a poster that goes away sends it too.
//
// One poster is shared by every touch screen's engine, so click counting spans all screens.
#pragma once

#include <bitset>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "events/DesktopShortcuts.h"
#include "events/DoubleClickInterval.h"
#include "events/EventOutput.h"
#include "events/Launcher.h"
#include "events/OwnEvent.h"
#include "events/Shortcut.h"
#include "mapping/Geometry.h"
#include "settings/Scheduler.h"

namespace quorvia {

class EventPoster {
public:
    using ScrollPhase = quorvia::ScrollPhase;
    using MomentumPhase = quorvia::MomentumPhase;
    using GesturePhase = quorvia::GesturePhase;

    // The application launcher the engine opens on a four-finger pinch, by the path the replay
    // output shows. The launcher port opens the desktop's own launcher for it.
    static constexpr std::string_view launcherPath = "/System/Applications/Apps.app";

    // Pause between a button's press and its release in a click, in seconds.
    static constexpr double clickPauseSeconds = 0.015;

    // The scheduler gives now() and times the pause in a click; the output carries every event;
    // the records learn what was posted; the shortcuts give each action its keys. A missing
    // launcher makes openApp log a failure; without an interval source, 0.5 s. All must
    // outlive the poster.
    EventPoster(Scheduler& scheduler, EventOutput& output, OwnEvents& records, const DesktopShortcuts& shortcuts,
                Launcher* launcher = nullptr,
                const DoubleClickInterval& doubleClickInterval = DoubleClickInterval::standard());
    // Sends the release a click still owes.
    ~EventPoster();

    EventPoster(const EventPoster&) = delete;
    EventPoster& operator=(const EventPoster&) = delete;

    // Largest distance in points (exclusive) between the presses of one click sequence, for
    // callers without a setting of their own. Each engine passes its own with every press, since
    // the screens share this poster.
    static constexpr double defaultDoubleTapRadius = 25.0;

    void move(Point p);
    // Counts clicks and may snap onto the first press of the sequence (a press closer than
    // doubleTapRadius points to it, exclusive); returns where it pressed.
    Point leftDown(Point p, double doubleTapRadius = defaultDoubleTapRadius);
    void drag(Point p);
    void leftUp(Point p);
    // Move and press (counted, possibly snapped) now; the release where the press went follows
    // after the pause.
    void click(Point p, double doubleTapRadius = defaultDoubleTapRadius);
    // Move and right press now, the right release after the pause; the next left press starts a
    // new sequence.
    void rightClick(Point p);
    // Amounts in pixels, positive when the fingers move right or down, at the point `at`. `wheel`
    // is what one wheel click scrolls in the view under the scroll, as the engine learnt it when
    // the scroll began; it travels with each step because every engine shares this poster.
    void scroll(std::int32_t dx, std::int32_t dy, ScrollPhase phase, MomentumPhase momentum, Point at,
                WheelStep wheel = {});
    void magnify(double value, GesturePhase phase, Point at);
    void rotate(double value, GesturePhase phase, Point at);
    // Types the action's shortcut once: key down, then key up.
    void press(Shortcut::Action action);
    // Taps the key with this keysym: down, then up (the on-screen keyboard's special keys).
    void tapKey(std::uint32_t keysym);
    // Types UTF-8 text as characters (the on-screen keyboard's character keys).
    void type(std::string_view text);
    // Opens the application at path; the launcher path opens the desktop's launcher. A failure
    // arrives later and is only logged.
    void openApp(const std::string& path);

    // The click state the next drag or release carries (1 to 3).
    int clickCount() const { return clickCount_; }

    OwnEvents& ownEvents() { return records_; }
    const DesktopShortcuts& shortcuts() const { return shortcuts_; }

private:
    void release(MouseButton button, Point p);
    // The release of the last click is sent at clickPauseSeconds after its press, or before the
    // next event, whichever comes first.
    void releaseLater(MouseButton button, Point p);
    void finishClick();

    Scheduler& scheduler_;
    EventOutput& output_;
    OwnEvents& records_;
    const DesktopShortcuts& shortcuts_;
    Launcher* launcher_;
    const DoubleClickInterval& doubleClickInterval_;

    // Time of the last left press; minus infinity while no sequence is open.
    double lastClickTime_;
    Point lastClickPoint_;
    int clickCount_ = 1;

    // The release a click still owes, and where it goes.
    struct Release {
        MouseButton button = MouseButton::left;
        Point at;
    };
    std::optional<Release> owed_;
    Timer releaseTimer_;

    // Actions already said to have no key on this desktop: once each is enough.
    std::bitset<Shortcut::actionCount> unboundSaid_;
};

}  // namespace quorvia
