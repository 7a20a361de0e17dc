// The per-touch-screen gesture state machine: frames of contacts in, event-poster calls out.
//
// GestureEngine.cpp holds the dispatcher (time stamps, palm and resting-finger rejection, the tick,
// cancelling, the pointer return); each gesture family has its own source with the steps of its
// states: OneFinger.cpp (pending, pressed, dragging), Scrolling.cpp (scrolling and the momentum
// glide), TwoFinger.cpp (pinching, rotating, two-finger tap), MultiFinger.cpp (multi, edgeSwipe).
//
// All points are global display points; all times are seconds from the injected scheduler.
// Everything runs on the thread of the scheduler; the engine's timers die with it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "events/CursorHider.h"
#include "events/EventPoster.h"
#include "gestures/Pointer.h"
#include "hid/Contact.h"
#include "hid/ContactIDTable.h"
#include "mapping/DisplayMapper.h"
#include "mapping/Geometry.h"
#include "mapping/PointFilter.h"
#include "probes/Probes.h"
#include "settings/Config.h"
#include "settings/Scheduler.h"

namespace quorvia {

class GestureEngine {
public:
    enum class State {
        idle,       // no finger down
        pending,    // one finger down, meaning not yet known
        pressed,    // left button held at the finger's starting point
        dragging,   // left button held and following the finger
        edgeSwipe,  // a swipe in from a display edge
        scrolling,  // one- or two-finger scrolling, or two fingers not yet classified
        pinching,
        rotating,
        multi,      // three or more fingers
        consumed,   // the touch has done its job; ignored until all fingers lift
    };

    // One contact of a frame, mapped onto the display.
    struct Touch {
        std::int64_t id = 0;
        Point point;
    };

    // The engine's 20 ms tick; it runs only while a touch is in progress.
    static constexpr double tickSeconds = 0.02;
    // A touch screen silent this long (seconds) mid-touch is taken to have lost the lift.
    static constexpr double silenceSeconds = 0.25;
    // Momentum glide step: 120 per second.
    static constexpr double glideStepSeconds = 1.0 / 120.0;
    // Delays of the pointer return (seconds): after a lift or a palm, and after a glide.
    static constexpr double returnAfterTouchSeconds = 0.15;
    static constexpr double returnAfterGlideSeconds = 0.05;

    // Resting-finger rejection: a contact that moved no more than this (points) and touched down
    // this much earlier (seconds) than the newest one is dropped once another finger moves.
    static constexpr double restingMovePoints = 12;
    static constexpr double restingAgeSeconds = 0.5;
    // More contacts than this at once is a palm.
    static constexpr std::size_t palmContacts = 5;

    // Edge swipes (points): how close to the display's left or right edge a touch must start,
    // how far it must travel before it is judged, and how far it must get to fire while moving
    // or at the lift.
    static constexpr double edgeZonePoints = 24;
    static constexpr double edgeDecidePoints = 40;
    static constexpr double edgeFirePoints = 90;
    static constexpr double edgeFireAtLiftPoints = 60;

    // Scrolling: flick samples kept (seconds), how recent the newest must be for a glide
    // (seconds), the shortest span a flick is measured over (seconds), and glide speeds (points
    // per second): the least that starts a glide, the most a glide may have, and where it stops.
    static constexpr double sampleWindowSeconds = 0.1;
    static constexpr double flickRecentSeconds = 0.05;
    static constexpr double flickMinSpanSeconds = 0.016;
    static constexpr double glideStartSpeed = 150;
    static constexpr double glideMaxSpeed = 6000;
    static constexpr double glideStopSpeed = 25;
    static constexpr double glideMinDecaySeconds = 0.05;

    // Two fingers (points, and the factor of the pair's travel a pinch or twist must exceed).
    static constexpr double pinchSpreadPoints = 18;
    static constexpr double rotateArcPoints = 22;
    static constexpr double twoFingerTravelFactor = 1.2;
    static constexpr double smallestMagnify = 0.0005;      // relative change
    static constexpr double smallestRotateDegrees = 0.05;  // degrees

    // Three and more fingers: swipe travel (points) and the four-finger spread ratios.
    static constexpr double swipePoints = 80;
    static constexpr double launcherPinchRatio = 0.65;
    static constexpr double showDesktopSpreadRatio = 1.4;

    // The ports must outlive the engine. Without a pointer port the pointer is never returned
    // after touching. scrollableAt and wheelStepAt start out asking the probe.
    GestureEngine(const Config& config, DisplayMapper& mapper, EventPoster& out, CursorHider& cursor,
                  Scheduler& scheduler, Pointer* pointer = nullptr, Probes& probes = Probes::none());
    ~GestureEngine() = default;

    GestureEngine(const GestureEngine&) = delete;
    GestureEngine& operator=(const GestureEngine&) = delete;

    const Config& config() const { return config_; }
    // Stores the record and applies it (new filter, poster and pointer-hiding settings); the
    // state of a touch in progress is kept.
    void setConfig(const Config& config);

    // When false, frames are ignored completely.
    bool enabled = true;
    // Whether a one-finger swipe starting at a point should scroll.
    std::function<bool(Point)> scrollableAt;
    // What one wheel click scrolls in the view at a point: asked once per scroll, before its
    // first step, and handed to the poster with every step of that scroll and its glide.
    std::function<WheelStep(Point)> wheelStepAt;
    // The mapped position of every contact of every frame, each identifier once (its first
    // position in the frame wins); empty when all fingers lifted.
    std::function<void(std::span<const Touch>)> onTouches;
    // The point of every tap.
    std::function<void(Point)> onTap;

    // One complete frame of the touch screen, including the empty frame of the lift.
    void handle(FrameView contacts);
    // Ends whatever is in progress (releasing the button, ending scrolls and gestures with a
    // cancelled phase, stopping a glide) and forgets the touch.
    void reset();
    // A real mouse or trackpad was used: show the pointer, let a running glide scroll at the real
    // pointer, and do not take the pointer back afterwards.
    void realMouseUsed(std::string_view description);

    State state() const { return state_; }
    bool palmLocked() const { return palmLock_; }
    // A momentum glide is running.
    bool gliding() const { return momentumTimer_.active(); }

private:
    struct ContactInfo {
        std::int64_t id = 0;
        Point start;
        double time = 0;
        double moved = 0;  // greatest distance from start, points
    };
    struct Sample {
        double t = 0;
        Point d;
    };

    void applyConfig();
    // Changes state, arming the tick when a touch begins and stopping it when it ends.
    void setState(State next);

    // Dispatcher (GestureEngine.cpp).
    bool trackContacts(double t);
    void dispatch(double t);
    void touchesEnded(double t);
    void tick();
    void cancelActive();
    void scheduleRestore(double delay);
    void restorePointer();
    const Touch* find(std::int64_t id) const;

    // One step per state.
    void stepIdle(double t);
    void stepPending(double t);
    void stepPressed(double t);
    void stepDragging(double t);
    void stepEdgeSwipe(double t);
    void stepScrolling(double t);
    void stepPinching(double t);
    void stepRotating(double t);
    void stepMulti(double t);
    void stepConsumed(double t);

    // One finger (OneFinger.cpp).
    void beginOne(const Touch& touch, double t);
    void longPressCheck(double t);
    void endOneFinger(double t);

    // Scrolling (Scrolling.cpp).
    void beginScroll(std::span<const Touch> touches, double t);
    void scrollStep(double t);
    void endScroll(double t);
    void glideStep();
    void stopMomentum();

    // Two fingers (TwoFinger.cpp).
    void beginTwo(double t);
    void classifyTwoFingers(double t);
    void endTwoFingerTap(double t);
    void endPinch();
    void endRotate();

    // Three and more fingers, edge swipes (MultiFinger.cpp).
    void beginMulti();
    bool edgeSwipeTest(Point p, double d);
    void fireEdgeSwipe();
    void endEdgeSwipe();

    Config config_;
    DisplayMapper& mapper_;
    EventPoster& out_;
    CursorHider& cursor_;
    Scheduler& scheduler_;
    Pointer* pointer_;

    State state_ = State::idle;
    PointFilter filter_;
    double lastReport_ = 0;
    std::vector<ContactInfo> contactInfo_;
    bool palmLock_ = false;
    std::int64_t primaryID_ = -1;
    Point startPoint_;
    double startTime_ = 0;
    Point lastPoint_;
    Point pressPoint_;
    bool stoppedMomentum_ = false;
    bool onScrollable_ = false;
    int edgeSide_ = 0;
    bool edgeFired_ = false;
    std::size_t fingers_ = 0;
    bool scrollOneFinger_ = false;
    std::int64_t twoIDs_[2] = {-1, -1};
    bool twoDecided_ = false;
    double twoStartDist_ = 0;
    double twoStartAngle_ = 0;
    Point twoStartCenter_;
    double twoLastDist_ = 0;
    double twoLastAngle_ = 0;
    Point scrollLast_;
    bool scrollBegan_ = false;
    // The step of the view being scrolled, learnt before the scroll's first event.
    WheelStep wheelStep_;
    Point remainder_;
    std::vector<Sample> samples_;
    Point multiStart_;
    Point multiLast_;
    double multiSpread0_ = 0;
    std::size_t multiCount_ = 0;
    std::size_t multiMax_ = 0;
    bool multiFired_ = false;
    Timer momentumTimer_;
    Point velocity_;
    double momentumLast_ = 0;
    bool momentumStarted_ = false;
    std::optional<Point> homePoint_;
    Timer restoreItem_;
    Timer tickTimer_;

    // The current frame's contacts (P), reused from frame to frame so steady touching allocates
    // nothing; and the de-duplicated copy handed to onTouches.
    std::vector<Touch> touches_;
    std::vector<Touch> reported_;
    // Identifiers of the frame's touches and of contactInfo_ (with its index), so that a frame
    // of many contacts costs time in proportion to them.
    ContactIDTable touchIDs_;
    ContactIDTable infoIDs_;
    // The identifiers of the last frame, and those that were down when a silence released the
    // touch: a screen that stalls and then reports the same finger again must not start a new
    // touch with it (its next silence would be a tap nobody made), so those stay ignored until
    // they lift.
    std::vector<std::int64_t> lastIDs_;
    std::vector<std::int64_t> silencedIDs_;
    ContactIDTable silencedTable_;
};

}  // namespace quorvia
