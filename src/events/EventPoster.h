// The one place that turns the gesture engine's decisions into desktop input events.
//
// Every event is built through the EventOutput port, marked with the own-event marker and posted;
// pointer and scroll events also update the process-wide records of where and when the system
// last posted (OwnEvent.h), so the real-mouse watcher can tell them from a real mouse. In dry-run
// mode nothing is posted: each event prints one line "EVENT <description>" instead.
//
// One poster is shared by every touch screen's engine, so click counting spans all screens.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "events/DoubleClickInterval.h"
#include "events/EventOutput.h"
#include "events/Launcher.h"
#include "events/Shortcut.h"
#include "mapping/Geometry.h"
#include "settings/Scheduler.h"

namespace quorvia {

class EventPoster {
public:
    // Phases, with the raw values written into the events unchanged. The scroll and gesture
    // values are the window server's phase bits; the momentum values are consecutive.
    enum class ScrollPhase : std::int64_t {
        none = 0,
        began = 1,
        changed = 2,
        ended = 4,
        cancelled = 8,
        mayBegin = 128
    };
    // `continue_` is printed as "continue" (the plain word is reserved in C++).
    enum class MomentumPhase : std::int64_t { none = 0, begin = 1, continue_ = 2, end = 3 };
    enum class GesturePhase : std::int64_t { began = 1, changed = 2, ended = 4, cancelled = 8 };

    using Shortcut = quorvia::Shortcut;

    // The application launcher the engine opens on a four-finger pinch. It names the launcher by
    // the path the replay output shows; a Linux launcher port maps it to the desktop's own
    // application overview.
    static constexpr std::string_view launcherPath = "/System/Applications/Apps.app";

    // Pause between a button's press and its release in a click, in seconds.
    static constexpr double clickPauseSeconds = 0.015;

    // The scheduler gives now(). A missing output makes every event fail to be created (enough
    // for dry run); a missing launcher makes openApp log a failure; a missing interval source
    // means 0.5 s. The ports must outlive the poster.
    explicit EventPoster(const Scheduler& scheduler, EventOutput* output = nullptr, Launcher* launcher = nullptr,
                         const DoubleClickInterval* doubleClickInterval = nullptr);

    EventPoster(const EventPoster&) = delete;
    EventPoster& operator=(const EventPoster&) = delete;

    // Print instead of posting.
    bool dryRun = false;
    // Largest distance in points (exclusive) between the presses of one click sequence.
    double doubleTapRadius = 25.0;
    // Runs after every posted mouse event (not scroll, gesture or key events), outside dry run.
    std::function<void()> afterMousePost;
    // Location of scroll events and of all gesture events.
    Point scrollPoint;
    // When set, scroll events go to the live pointer position instead of scrollPoint.
    bool scrollAtPointer = false;

    // Where dry-run lines go (standard output unless changed); the stream must outlive the poster.
    void setDryRunOutput(std::ostream& out) { dryRunOut_ = &out; }

    void move(Point p);
    // Counts clicks and may snap onto the first press of the sequence; returns where it pressed.
    Point leftDown(Point p);
    void drag(Point p);
    void leftUp(Point p);
    // Move, press (counted, possibly snapped), pause, release where the press went.
    void click(Point p);
    // Move, right press, pause, right release; the next left press starts a new sequence.
    void rightClick(Point p);
    // Amounts in pixels, positive when the fingers move right or down.
    void scroll(std::int32_t dx, std::int32_t dy, ScrollPhase phase, MomentumPhase momentum);
    void magnify(double value, GesturePhase phase);
    void rotate(double value, GesturePhase phase);
    // Types the shortcut once: key down, then key up.
    void press(const Shortcut& shortcut);
    // Opens the application at path; a failure arrives later and is only logged.
    void openApp(const std::string& path);

    // The click state the next drag or release carries (1 to 3).
    int clickCount() const { return clickCount_; }

    static constexpr std::int64_t rawValue(ScrollPhase phase) { return static_cast<std::int64_t>(phase); }
    static constexpr std::int64_t rawValue(MomentumPhase phase) { return static_cast<std::int64_t>(phase); }
    static constexpr std::int64_t rawValue(GesturePhase phase) { return static_cast<std::int64_t>(phase); }
    // Nothing when the raw value is not in the phase's table.
    static std::optional<ScrollPhase> scrollPhase(std::int64_t raw);
    static std::optional<MomentumPhase> momentumPhase(std::int64_t raw);
    static std::optional<GesturePhase> gesturePhase(std::int64_t raw);
    // The case name printed in dry-run lines ("changed", "continue", ...).
    static std::string_view caseName(ScrollPhase phase);
    static std::string_view caseName(MomentumPhase phase);
    static std::string_view caseName(GesturePhase phase);

private:
    enum class Kind { mouse, scroll, gesture, key };

    // Nothing in dry run, when events are only described.
    EventOutput* builder() const;
    void recordPosted(Point p);
    void postMouse(MouseEventType type, Point p, MouseButton button, int clickState, std::string_view verb,
                   bool showClicks);
    // The value is printed after verb with `precision` digits after the decimal point.
    void gesture(std::int64_t kind, std::uint32_t valueField, const char* verb, int precision, double value,
                 GesturePhase phase);
    // A gesture step when phase is given, otherwise a begin or end marker.
    void postGestureEvent(std::int64_t kind, std::optional<GesturePhase> phase, std::uint32_t valueField, double value,
                          std::string_view line);
    void finish(EventOutput::Event event, Kind kind, std::string_view line);
    void printLine(std::string_view part1, std::string_view part2 = {}, std::string_view part3 = {});
    void pauseBetweenPressAndRelease();

    const Scheduler& scheduler_;
    EventOutput* output_;
    Launcher* launcher_;
    const DoubleClickInterval* doubleClickInterval_;
    std::ostream* dryRunOut_;

    // Time of the last left press; minus infinity while no sequence is open.
    double lastClickTime_;
    Point lastClickPoint_;
    int clickCount_ = 1;
};

}  // namespace quorvia
