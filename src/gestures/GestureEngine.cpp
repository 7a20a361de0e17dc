// The dispatcher: what every frame goes through before its state's handler, the one transition
// function, the tick, the pointer return, and the handlers of the states that belong to no
// gesture family (idle, consumed, palm).
#include "gestures/GestureEngine.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>

#include "events/OwnEvent.h"
#include "gestures/PointMath.h"
#include "settings/Log.h"

namespace quorvia {

using namespace pointmath;

namespace {
// Room for the contacts of a frame: the most a touch screen reports plus some, so that steady
// touching never grows these lists.
constexpr std::size_t expectedContacts = 16;
// Room for the flick samples: 0.1 s at high report rates, plus a batch not yet dropped.
constexpr std::size_t expectedSamples = 256;
// A touch without an entry in the contact list yet.
constexpr std::uint32_t noInfo = std::numeric_limits<std::uint32_t>::max();
}  // namespace

const char* GestureEngine::name(State state) {
    switch (state) {
        case State::idle: return "idle";
        case State::pending: return "pending";
        case State::pressed: return "pressed";
        case State::dragging: return "dragging";
        case State::edgeSwipe: return "edgeSwipe";
        case State::twoFingers: return "twoFingers";
        case State::scrolling: return "scrolling";
        case State::pinching: return "pinching";
        case State::rotating: return "rotating";
        case State::multi: return "multi";
        case State::consumed: return "consumed";
        case State::palm: return "palm";
        case State::gliding: return "gliding";
    }
    return "?";
}

const char* GestureEngine::name(Event event) {
    switch (event) {
        case Event::frame: return "frame";
        case Event::lift: return "lift";
        case Event::tick: return "tick";
        case Event::silence: return "silence";
        case Event::palm: return "palm";
        case Event::reset: return "reset";
        case Event::realMouse: return "realMouse";
        case Event::glideStep: return "glideStep";
    }
    return "?";
}

GestureEngine::GestureEngine(const Config& config, DisplayMapper& mapper, EventPoster& out, CursorHider& cursor,
                             Scheduler& scheduler, Pointer& pointer, Probes& probes)
    : config_(config), mapper_(mapper), out_(out), cursor_(cursor), scheduler_(scheduler), pointer_(pointer) {
    scrollableAt = [&probes](Point p) { return probes.isScrollable(p); };
    wheelStepAt = [&probes](Point p) { return probes.wheelStepAt(p); };
    traceTransitions = std::getenv("QUORVIA_TRACE_GESTURES") != nullptr;
    contactInfo_.reserve(expectedContacts);
    touches_.reserve(expectedContacts);
    reported_.reserve(expectedContacts);
    touchInfo_.reserve(expectedContacts);
    unmapped_.reserve(expectedContacts);
    resting_.reserve(expectedContacts);
    silencedIDs_.reserve(expectedContacts);
    samples_.reserve(expectedSamples);
    applyConfig();
}

void GestureEngine::setConfig(const Config& config) {
    config_ = config;
    applyConfig();
}

void GestureEngine::applyConfig() {
    filter_ = PointFilter(config_);
    // A pointer hidden under the old setting must not stay hidden.
    if (!config_.hideCursorWhileTouching) cursor_.show("");
}

// ---- the state machine ------------------------------------------------------------------------

void GestureEngine::transition(Event event, const StateData& next) {
    const State from = state();
    data_ = next;
    const State to = state();
    // The tick runs only while a finger is down.
    if (to == State::idle || to == State::gliding) {
        tickTimer_.cancel();
    } else if (!tickTimer_.active()) {
        tickTimer_ = scheduler_.every(tickSeconds, [this] { tick(); });
    }
    if (to != State::gliding) {
        glideTimer_.cancel();
    } else if (from != State::gliding) {
        glideTimer_ = scheduler_.every(glideStepSeconds, [this] {
            now_ = scheduler_.now();
            dispatch(Event::glideStep);
        });
    }
    if (onTransition) onTransition(from, event, to);
    if (traceTransitions) log(std::string("gesture ") + name(from) + " --" + name(event) + "--> " + name(to));
}

void GestureEngine::dispatch(Event event) {
    if (const Next next = handleInState(event)) transition(event, *next);
}

GestureEngine::Next GestureEngine::handleInState(Event event) {
    switch (state()) {
        case State::idle: return onIdle(event);
        case State::pending: return onPending(event, as<Pending>());
        case State::pressed: return onPressed(event, as<Pressed>());
        case State::dragging: return onDragging(event, as<Dragging>());
        case State::edgeSwipe: return onEdgeSwipe(event, as<EdgeSwipe>());
        case State::twoFingers: return onTwoFingers(event, as<TwoFingers>());
        case State::scrolling: return onScrolling(event, as<Scrolling>());
        case State::pinching: return onPinching(event, as<Pinching>());
        case State::rotating: return onRotating(event, as<Rotating>());
        case State::multi: return onMulti(event, as<Multi>());
        case State::consumed: return onConsumed(event);
        case State::palm: return onPalm(event);
        case State::gliding: return onGliding(event, as<Gliding>());
    }
    return std::nullopt;
}

GestureEngine::StateData GestureEngine::cancelled(Event event) {
    if (event == Event::palm) return Palm{};
    return Idle{};
}

GestureEngine::Next GestureEngine::onIdle(Event event) {
    switch (event) {
        case Event::frame: return beginTouch(false);
        case Event::palm: return Palm{};
        case Event::lift:
        case Event::tick:
        case Event::silence:
        case Event::reset:
        case Event::realMouse:
        case Event::glideStep: break;
    }
    return std::nullopt;
}

GestureEngine::Next GestureEngine::onConsumed(Event event) {
    switch (event) {
        case Event::lift:
        case Event::silence:
        case Event::reset: return Idle{};
        case Event::palm: return Palm{};
        case Event::frame:
        case Event::tick:
        case Event::realMouse:
        case Event::glideStep: break;
    }
    return std::nullopt;
}

GestureEngine::Next GestureEngine::onPalm(Event event) {
    switch (event) {
        case Event::lift:
        case Event::silence:
        case Event::reset: return Idle{};
        case Event::frame:
        case Event::tick:
        case Event::palm:
        case Event::realMouse:
        case Event::glideStep: break;
    }
    return std::nullopt;
}

// A first frame with fingers: note where the pointer was, then tell by the count what begins.
GestureEngine::StateData GestureEngine::beginTouch(bool stoppedGlide) {
    restoreItem_.cancel();
    if (!homePoint_) homePoint_ = pointer_.location();
    const std::size_t n = touches_.size();
    if (n == 2) return beginTwo(stoppedGlide);
    if (n == 1) return beginOne(touches_.front(), stoppedGlide);
    return beginMulti();
}

// ---- frames -----------------------------------------------------------------------------------

void GestureEngine::handle(FrameView contacts) {
    if (!enabled) return;
    now_ = scheduler_.now();
    lastReport_ = now_;
    out_.ownEvents().touched(now_);

    mapFrame(contacts);
    const State current = state();
    // Only silenced fingers rest on the screen, and nothing else is going on: nothing to do.
    if (touches_.empty() && !contacts.empty() && !silencedIDs_.empty() &&
        (current == State::idle || current == State::gliding)) {
        return;
    }

    if (onTouches || config_.palmRejection) {
        reported_.clear();
        touchIDs_.reset(touches_.size());
        for (std::size_t i = 0; i < touches_.size(); ++i) {
            if (touchIDs_.insert(touches_[i].id, static_cast<std::uint32_t>(i))) reported_.push_back(touches_[i]);
        }
        if (onTouches) onTouches(reported_);
    }

    if (touches_.empty()) {
        contactInfo_.clear();
        dispatch(Event::lift);
        // A glide started just now returns the pointer itself when it stops.
        if (!gliding()) scheduleRestore(returnAfterTouchSeconds);
        return;
    }

    if (current == State::palm) return;
    if (config_.palmRejection && !trackContacts(now_)) return;
    if (config_.hideCursorWhileTouching) cursor_.hide();
    dispatch(Event::frame);
}

// The frame's contacts on the display, less the silenced fingers, which are forgotten once a
// frame no longer reports them (they lifted).
void GestureEngine::mapFrame(FrameView contacts) {
    if (!silencedIDs_.empty()) {
        touchIDs_.reset(contacts.size());
        for (const Contact& contact : contacts) touchIDs_.insert(contact.id);
        std::erase_if(silencedIDs_, [this](std::int64_t id) { return !touchIDs_.find(id); });
        silencedTable_.reset(silencedIDs_.size());
        for (std::int64_t id : silencedIDs_) silencedTable_.insert(id);
    }
    touches_.clear();
    unmapped_.clear();
    resting_.clear();
    for (const Contact& contact : contacts) {
        if (!silencedIDs_.empty() && silencedTable_.find(contact.id)) continue;
        if (std::optional<Point> p = mapper_.point(contact)) {
            touches_.push_back({contact.id, *p});
        } else {
            unmapped_.push_back(contact.id);
        }
    }
}

// Palm and resting-finger rejection, on the identifiers handle() put in touchIDs_. False when the
// frame ends here (a palm).
bool GestureEngine::trackContacts(double t) {
    noteContacts(t);
    if (touches_.size() > palmContacts) {
        log("palm detected (" + std::to_string(touches_.size()) + " contacts); ignoring until lifted");
        dispatch(Event::palm);
        return false;
    }
    const State current = state();
    if (touches_.size() >= 2 && current != State::pinching && current != State::rotating) dropRestingFingers();
    return true;
}

// Brings contactInfo_ up to the frame: where and when each finger touched down, how far it moved.
void GestureEngine::noteContacts(double t) {
    const std::size_t n = touches_.size();
    touchInfo_.resize(n);
    // A steady frame names the same fingers in the same order as the list: nothing to look up.
    bool same = contactInfo_.size() == n;
    for (std::size_t i = 0; same && i < n; ++i) same = contactInfo_[i].id == touches_[i].id;
    if (same) {
        for (std::size_t i = 0; i < n; ++i) touchInfo_[i] = static_cast<std::uint32_t>(i);
    } else {
        matchContacts();
    }
    for (std::size_t i = 0; i < n; ++i) {
        const Touch& touch = touches_[i];
        std::uint32_t& index = touchInfo_[i];
        if (index == noInfo) {
            // New, or a repeat of an identifier earlier in the frame.
            const std::uint32_t first = touchIDs_.find(touch.id).value_or(static_cast<std::uint32_t>(i));
            if (first == i) {
                index = static_cast<std::uint32_t>(contactInfo_.size());
                contactInfo_.push_back({touch.id, touch.point, t, 0});
                continue;
            }
            index = touchInfo_[first];
        }
        // Only whether a finger has moved past the resting distance matters; past it, the
        // distance is no longer measured.
        ContactInfo& info = contactInfo_[index];
        if (info.moved <= restingMovePoints) info.moved = std::max(info.moved, distance(info.start, touch.point));
    }
}

// A finger that has rested since well before the newest one touched down is a thumb or a palm's
// edge, not part of the gesture, once another finger moves.
void GestureEngine::dropRestingFingers() {
    double newest = 0;
    bool anyMoved = false;
    for (const std::uint32_t index : touchInfo_) {
        newest = std::max(newest, contactInfo_[index].time);
        anyMoved = anyMoved || contactInfo_[index].moved > restingMovePoints;
    }
    if (!anyMoved) return;
    const std::int64_t keep = steeringID();
    auto resting = [&](std::size_t i) {
        if (touches_[i].id == keep) return false;
        const ContactInfo& info = contactInfo_[touchInfo_[i]];
        return info.moved <= restingMovePoints && newest - info.time > restingAgeSeconds;
    };
    std::size_t restingCount = 0;
    for (std::size_t i = 0; i < touches_.size(); ++i) restingCount += resting(i) ? 1 : 0;
    // Never drop every finger: then nobody rests and nobody steers.
    if (restingCount == 0 || restingCount == touches_.size()) return;
    std::size_t out = 0;
    for (std::size_t i = 0; i < touches_.size(); ++i) {
        if (resting(i)) {
            resting_.push_back(touches_[i].id);
        } else {
            touches_[out++] = touches_[i];
        }
    }
    touches_.resize(out);
}

// Forgets the contacts that lifted, and finds each touch's entry in the list.
void GestureEngine::matchContacts() {
    std::fill(touchInfo_.begin(), touchInfo_.end(), noInfo);
    std::size_t kept = 0;
    for (const ContactInfo& info : contactInfo_) {
        const std::optional<std::uint32_t> first = touchIDs_.find(info.id);
        if (!first) continue;
        touchInfo_[*first] = static_cast<std::uint32_t>(kept);
        contactInfo_[kept++] = info;
    }
    contactInfo_.resize(kept);
}

// The finger a one-finger state follows; resting-finger rejection never drops it.
std::int64_t GestureEngine::steeringID() const {
    if (const auto* s = std::get_if<Pending>(&data_)) return s->id;
    if (const auto* s = std::get_if<Pressed>(&data_)) return s->id;
    if (const auto* s = std::get_if<Dragging>(&data_)) return s->id;
    if (const auto* s = std::get_if<EdgeSwipe>(&data_)) return s->id;
    return -1;
}

// ---- time -------------------------------------------------------------------------------------

void GestureEngine::tick() {
    const State current = state();
    if (current == State::idle || current == State::gliding) return;
    now_ = scheduler_.now();
    if (now_ - lastReport_ > silenceSeconds) {
        const auto ms = static_cast<long long>((now_ - lastReport_) * 1000);
        log("no touch reports for " + std::to_string(ms) + " ms; releasing");
        // Every finger of the last frame stays ignored until it lifts.
        for (const Touch& touch : touches_) silencedIDs_.push_back(touch.id);
        silencedIDs_.insert(silencedIDs_.end(), resting_.begin(), resting_.end());
        silencedIDs_.insert(silencedIDs_.end(), unmapped_.begin(), unmapped_.end());
        contactInfo_.clear();
        if (onTouches) onTouches({});
        dispatch(Event::silence);
        if (!gliding()) scheduleRestore(returnAfterTouchSeconds);
    } else {
        dispatch(Event::tick);
    }
}

void GestureEngine::reset() {
    now_ = scheduler_.now();
    dispatch(Event::reset);
}

void GestureEngine::realMouseUsed(std::string_view description) {
    now_ = scheduler_.now();
    dispatch(Event::realMouse);
    cursor_.show(description);
    homePoint_.reset();
    restoreItem_.cancel();
}

void GestureEngine::scheduleRestore(double delay) {
    restoreItem_.cancel();
    if (!config_.returnPointerAfterTouch || !homePoint_) return;
    restoreItem_ = scheduler_.after(delay, [this] { restorePointer(); });
}

void GestureEngine::restorePointer() {
    if (state() != State::idle || !homePoint_) return;
    pointer_.warp(*homePoint_);
    homePoint_.reset();
}

// ---- shared helpers ---------------------------------------------------------------------------

const GestureEngine::Touch* GestureEngine::find(std::int64_t id) const {
    for (const Touch& touch : touches_) {
        if (touch.id == id) return &touch;
    }
    return nullptr;
}

// Runs even when the output dropped the event, so the pointer stays hidden all the same.
void GestureEngine::afterMousePost() {
    if (config_.hideCursorWhileTouching) cursor_.reassert();
}

void GestureEngine::move(Point p) {
    out_.move(p);
    afterMousePost();
}

Point GestureEngine::leftDown(Point p) {
    const Point pressed = out_.leftDown(p, config_.doubleTapRadius);
    afterMousePost();
    return pressed;
}

void GestureEngine::drag(Point p) {
    out_.drag(p);
    afterMousePost();
}

void GestureEngine::leftUp(Point p) {
    out_.leftUp(p);
    afterMousePost();
}

void GestureEngine::click(Point p) {
    out_.click(p, config_.doubleTapRadius);
    afterMousePost();
}

void GestureEngine::rightClick(Point p) {
    out_.rightClick(p);
    afterMousePost();
}

}  // namespace quorvia
