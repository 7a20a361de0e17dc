// The per-touch-screen gesture state machine: frames of contacts in, event-poster calls out.
//
// Everything that drives the engine is an Event; each State has one handler that takes the event
// with that state's own data and returns the next state, or nothing to stay. GestureEngine.cpp
// holds the dispatcher (time stamps, palm and resting-finger rejection, the tick, the pointer
// return), the one transition function, and the idle, consumed and palm handlers; each gesture
// family has its own source with the handlers of its states: OneFinger.cpp (pending, pressed,
// dragging), Scrolling.cpp (scrolling and gliding), TwoFinger.cpp (twoFingers, pinching,
// rotating), MultiFinger.cpp (multi, edgeSwipe).
//
// All points are global display points; all times are seconds from the injected scheduler.
// Everything runs on the thread of the scheduler; the engine's timers die with it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <variant>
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
    // The order is that of the per-state data in StateData.
    enum class State {
        idle,        // no finger down
        pending,     // one finger down, meaning not yet known
        pressed,     // left button held at the finger's starting point
        dragging,    // left button held and following the finger
        edgeSwipe,   // a swipe in from a display edge
        twoFingers,  // two fingers down, not yet told apart (scroll, pinch, twist or tap)
        scrolling,   // one- or two-finger scrolling
        pinching,
        rotating,
        multi,     // three or more fingers
        consumed,  // the touch has done its job; ignored until all fingers lift
        palm,      // a palm was seen; everything is ignored until all fingers lift
        gliding,   // no finger down, a momentum glide runs
    };

    enum class Event {
        frame,      // a frame with at least one finger on the display
        lift,       // the frame in which the last finger lifted (or left every display)
        tick,       // the 20 ms tick of a touch in progress
        silence,    // the touch screen fell silent mid-touch: taken as the lift
        palm,       // more contacts than a hand has fingers
        reset,      // reset(): end whatever is in progress
        realMouse,  // a real mouse or trackpad was used
        glideStep,  // the momentum glide's step timer
    };

    static const char* name(State state);
    static const char* name(Event event);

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

    // The ports must outlive the engine. With Pointer::none() the pointer is never returned
    // after touching, and a glide never follows the real pointer. scrollableAt and wheelStepAt
    // start out asking the probe. With QUORVIA_TRACE_GESTURES set in the environment, every
    // transition is logged.
    GestureEngine(const Config& config, DisplayMapper& mapper, EventPoster& out, CursorHider& cursor,
                  Scheduler& scheduler, Pointer& pointer = Pointer::none(), Probes& probes = Probes::none());
    ~GestureEngine() = default;

    GestureEngine(const GestureEngine&) = delete;
    GestureEngine& operator=(const GestureEngine&) = delete;

    const Config& config() const { return config_; }
    // Stores the record and applies it (new filter and pointer-hiding settings); the state of a
    // touch in progress is kept.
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
    // Every change of state, re-entering a state included, with the event that caused it.
    std::function<void(State from, Event event, State to)> onTransition;
    // Logs every transition ("gesture pending --frame--> dragging"), for working on the engine.
    bool traceTransitions = false;

    // One complete frame of the touch screen, including the empty frame of the lift.
    void handle(FrameView contacts);
    // Ends whatever is in progress (releasing the button, ending scrolls and gestures with a
    // cancelled phase, stopping a glide) and forgets the touch.
    void reset();
    // A real mouse or trackpad was used: show the pointer, let a running glide scroll at the real
    // pointer, and do not take the pointer back afterwards.
    void realMouseUsed(std::string_view description);

    State state() const { return static_cast<State>(data_.index()); }
    bool palmLocked() const { return state() == State::palm; }
    // A momentum glide is running.
    bool gliding() const { return state() == State::gliding; }

private:
    struct ContactInfo {
        std::int64_t id = 0;
        Point start;
        double time = 0;
        double moved = 0;  // greatest distance from start, points, until past restingMovePoints
    };
    struct Sample {
        double t = 0;
        Point d;
    };

    // ---- the data of each state ----
    struct Idle {};
    struct Pending {
        std::int64_t id = 0;  // the steering finger
        Point start;
        double startTime = 0;
        Point last;               // filtered
        bool scrollable = false;  // a swipe would scroll
        int edgeSide = 0;         // -1 left, 1 right: started in an edge zone, not yet judged
        bool stoppedGlide = false;
    };
    struct Pressed {
        std::int64_t id = 0;
        Point start;
        double startTime = 0;
        Point press;  // where the button went down (possibly snapped)
        Point last;   // filtered
    };
    struct Dragging {
        std::int64_t id = 0;
        Point last;  // filtered
    };
    struct EdgeSwipe {
        std::int64_t id = 0;
        Point start;
        Point last;
        int side = 0;
        bool fired = false;
    };
    // Where a scroll stands; a two-finger touch keeps one from touch-down, so that a scroll
    // recognised later goes on from it.
    struct ScrollTrack {
        Point at;  // where the scroll's events go, and where its wheel step is asked: the centroid
                   // where it began
        double startTime = 0;
        Point last;  // the filtered centroid
        std::size_t fingers = 0;
        Point remainder;
    };
    struct TwoFingers {
        ScrollTrack scroll;
        std::int64_t ids[2] = {-1, -1};
        double startDist = 0;
        double startAngle = 0;
        Point startCenter;
        bool stoppedGlide = false;
    };
    struct Scrolling {
        ScrollTrack scroll;
        bool oneFinger = false;
        bool began = false;
        // The step of the view being scrolled, learnt before the scroll's first event.
        WheelStep wheel;
    };
    struct Pinching {
        std::int64_t ids[2] = {-1, -1};
        Point at;
        double lastDist = 0;
    };
    struct Rotating {
        std::int64_t ids[2] = {-1, -1};
        Point at;
        double lastAngle = 0;
    };
    struct Multi {
        Point start;
        Point last;
        double spread0 = 0;
        std::size_t count = 0;
        bool fired = false;  // each fires once per touch
    };
    struct Consumed {};
    struct Palm {};
    struct Gliding {
        Point at;
        WheelStep wheel;
        Point velocity;
        Point remainder;
        double last = 0;
        bool started = false;    // a step was posted: the glide owes its end
        bool atPointer = false;  // a real mouse was used: follow the live pointer
    };
    // Plain values all, so that staying in a state costs nothing to return.
    using StateData = std::variant<Idle, Pending, Pressed, Dragging, EdgeSwipe, TwoFingers, Scrolling, Pinching,
                                   Rotating, Multi, Consumed, Palm, Gliding>;
    static_assert(std::is_trivially_copyable_v<StateData>);
    // What a handler returns: the next state, or nothing to stay.
    using Next = std::optional<StateData>;

    template <typename T>
    T& as() {
        return *std::get_if<T>(&data_);
    }

    void applyConfig();
    // The one way to change state: runs the tick while a touch is in progress and the glide's
    // step timer while gliding, and tells the observer.
    void transition(Event event, const StateData& next);
    // Hands the event to the current state's handler and applies what it returns.
    void dispatch(Event event);
    Next handleInState(Event event);

    // Dispatcher (GestureEngine.cpp).
    void mapFrame(FrameView contacts);
    bool trackContacts(double t);
    void noteContacts(double t);
    void matchContacts();
    void dropRestingFingers();
    std::int64_t steeringID() const;
    void tick();
    void scheduleRestore(double delay);
    void restorePointer();
    const Touch* find(std::int64_t id) const;
    // Mouse posts, each followed by re-hiding the pointer when it is hidden while touching.
    void move(Point p);
    Point leftDown(Point p);
    void drag(Point p);
    void leftUp(Point p);
    void click(Point p);
    void rightClick(Point p);
    void afterMousePost();
    // The state a cancelling event leads to: the palm lock, or idle.
    static StateData cancelled(Event event);

    // One handler per state.
    Next onIdle(Event event);
    Next onPending(Event event, Pending& s);
    Next onPressed(Event event, Pressed& s);
    Next onDragging(Event event, Dragging& s);
    Next onEdgeSwipe(Event event, EdgeSwipe& s);
    Next onTwoFingers(Event event, TwoFingers& s);
    Next onScrolling(Event event, Scrolling& s);
    Next onPinching(Event event, Pinching& s);
    Next onRotating(Event event, Rotating& s);
    Next onMulti(Event event, Multi& s);
    Next onConsumed(Event event);
    Next onPalm(Event event);
    Next onGliding(Event event, Gliding& s);

    // How a touch begins, from idle or a glide.
    StateData beginTouch(bool stoppedGlide);
    // One finger (OneFinger.cpp).
    StateData beginOne(const Touch& touch, bool stoppedGlide);
    Next pendingStep(Pending& s);
    Next longPressCheck(const Pending& s);
    void endPending(const Pending& s);

    // Scrolling (Scrolling.cpp).
    ScrollTrack beginScroll(std::span<const Touch> touches);
    void restartScroll(ScrollTrack& scroll, Point centroid, std::size_t fingers);
    void scrollStep(Scrolling& s);
    Next endScroll(Scrolling& s);
    Next glideStep(Gliding& s);
    void stopGlide(Gliding& s);
    Point glidePoint(const Gliding& s);

    // Two fingers (TwoFinger.cpp).
    StateData beginTwo(bool stoppedGlide);
    Next classifyTwoFingers(TwoFingers& s);
    void endTwoFingerTap(const TwoFingers& s);

    // Three and more fingers, edge swipes (MultiFinger.cpp).
    StateData beginMulti();
    void multiStep(Multi& s);
    Next edgeSwipeTest(Pending& s, Point p);
    void fireEdgeSwipe(EdgeSwipe& s);

    Config config_;
    DisplayMapper& mapper_;
    EventPoster& out_;
    CursorHider& cursor_;
    Scheduler& scheduler_;
    Pointer& pointer_;

    StateData data_;
    // The time of the event being handled.
    double now_ = 0;
    PointFilter filter_;
    double lastReport_ = 0;
    std::vector<ContactInfo> contactInfo_;
    // Flick samples of the scroll in progress, the oldest still wanted at samplesFrom_; dropped
    // from the front in batches rather than every frame.
    std::vector<Sample> samples_;
    std::size_t samplesFrom_ = 0;
    std::optional<Point> homePoint_;
    Timer restoreItem_;
    Timer tickTimer_;
    Timer glideTimer_;

    // The current frame's contacts (P), reused from frame to frame so steady touching allocates
    // nothing; and the de-duplicated copy handed to onTouches.
    std::vector<Touch> touches_;
    std::vector<Touch> reported_;
    // Identifiers of the frame's touches, each with the index of its first touch, filled once per
    // frame for the de-duplication and the contact tracking; and for each touch its entry in
    // contactInfo_. A frame of many contacts costs time in proportion to them.
    ContactIDTable touchIDs_;
    std::vector<std::uint32_t> touchInfo_;
    // Contacts of the last frame that are not in touches_: off every display, or resting fingers
    // set aside. With touches_ and silencedIDs_ they are every finger the last frame reported.
    std::vector<std::int64_t> unmapped_;
    std::vector<std::int64_t> resting_;
    // Identifiers that were down when a silence released the touch: a screen that stalls and then
    // reports the same finger again must not start a new touch with it (its next silence would be
    // a tap nobody made), so those stay ignored until they lift.
    std::vector<std::int64_t> silencedIDs_;
    ContactIDTable silencedTable_;
};

}  // namespace quorvia
