// The dispatcher: what every frame goes through before its state's step, the tick, cancelling and
// the pointer return.
#include "gestures/GestureEngine.h"

#include <algorithm>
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
// Room for the flick samples of 0.1 s at high report rates.
constexpr std::size_t expectedSamples = 128;
}  // namespace

GestureEngine::GestureEngine(const Config& config, DisplayMapper& mapper, EventPoster& out, CursorHider& cursor,
                             Scheduler& scheduler, Pointer* pointer, Probes& probes)
    : config_(config), mapper_(mapper), out_(out), cursor_(cursor), scheduler_(scheduler), pointer_(pointer) {
    scrollableAt = [&probes](Point p) { return probes.isScrollable(p); };
    wheelStepAt = [&probes](Point p) { return probes.wheelStepAt(p); };
    contactInfo_.reserve(expectedContacts);
    touches_.reserve(expectedContacts);
    reported_.reserve(expectedContacts);
    lastIDs_.reserve(expectedContacts);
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
    out_.doubleTapRadius = config_.doubleTapRadius;
    if (config_.hideCursorWhileTouching) {
        CursorHider* cursor = &cursor_;
        out_.afterMousePost = [cursor] { cursor->reassert(); };
    } else {
        out_.afterMousePost = nullptr;
        // A pointer hidden under the old setting must not stay hidden.
        cursor_.show("");
    }
}

void GestureEngine::setState(State next) {
    state_ = next;
    if (next == State::idle) {
        tickTimer_.cancel();
    } else if (!tickTimer_.active()) {
        tickTimer_ = scheduler_.every(tickSeconds, [this] { tick(); });
    }
}

void GestureEngine::handle(FrameView contacts) {
    if (!enabled) return;
    const double t = scheduler_.now();
    lastReport_ = t;
    out_.ownEvents().touched(t);

    lastIDs_.clear();
    for (const Contact& contact : contacts) lastIDs_.push_back(contact.id);
    if (!silencedIDs_.empty()) {
        // A silenced finger is forgotten once a frame no longer reports it: it lifted.
        touchIDs_.reset(contacts.size());
        for (const Contact& contact : contacts) touchIDs_.insert(contact.id);
        std::erase_if(silencedIDs_, [this](std::int64_t id) { return !touchIDs_.find(id); });
        silencedTable_.reset(silencedIDs_.size());
        for (std::int64_t id : silencedIDs_) silencedTable_.insert(id);
    }

    touches_.clear();
    for (const Contact& contact : contacts) {
        if (!silencedIDs_.empty() && silencedTable_.find(contact.id)) continue;
        if (std::optional<Point> p = mapper_.point(contact)) touches_.push_back({contact.id, *p});
    }
    // Only silenced fingers rest on the screen, and nothing else is going on: nothing to do.
    if (touches_.empty() && !contacts.empty() && !silencedIDs_.empty() && state_ == State::idle && !palmLock_) {
        return;
    }

    if (onTouches) {
        reported_.clear();
        touchIDs_.reset(touches_.size());
        for (const Touch& touch : touches_) {
            if (touchIDs_.insert(touch.id)) reported_.push_back(touch);
        }
        onTouches(reported_);
    }

    if (touches_.empty()) {
        contactInfo_.clear();
        if (palmLock_) {
            palmLock_ = false;
            setState(State::idle);
            scheduleRestore(returnAfterTouchSeconds);
        } else {
            touchesEnded(t);
        }
        return;
    }

    if (palmLock_) return;
    if (config_.palmRejection && !trackContacts(t)) return;
    if (config_.hideCursorWhileTouching) cursor_.hide();
    dispatch(t);
}

// Palm and resting-finger rejection. False when the frame ends here (a palm).
bool GestureEngine::trackContacts(double t) {
    touchIDs_.reset(touches_.size());
    for (const Touch& touch : touches_) touchIDs_.insert(touch.id);
    std::erase_if(contactInfo_, [this](const ContactInfo& info) { return !touchIDs_.find(info.id); });
    infoIDs_.reset(touches_.size());
    for (std::size_t i = 0; i < contactInfo_.size(); ++i) infoIDs_.insert(contactInfo_[i].id, static_cast<std::uint32_t>(i));
    auto known = [this](std::int64_t id) -> ContactInfo* {
        const std::optional<std::uint32_t> index = infoIDs_.find(id);
        return index ? &contactInfo_[*index] : nullptr;
    };
    for (const Touch& touch : touches_) {
        if (ContactInfo* info = known(touch.id)) {
            info->moved = std::max(info->moved, distance(info->start, touch.point));
        } else {
            infoIDs_.insert(touch.id, static_cast<std::uint32_t>(contactInfo_.size()));
            contactInfo_.push_back({touch.id, touch.point, t, 0});
        }
    }

    if (touches_.size() > palmContacts) {
        log("palm detected (" + std::to_string(touches_.size()) + " contacts); ignoring until lifted");
        cancelActive();
        palmLock_ = true;
        return false;
    }

    if (touches_.size() >= 2 && state_ != State::pinching && state_ != State::rotating) {
        double newest = 0;
        bool anyMoved = false;
        for (const Touch& touch : touches_) {
            if (const ContactInfo* info = known(touch.id)) {
                newest = std::max(newest, info->time);
                anyMoved = anyMoved || info->moved > restingMovePoints;
            }
        }
        if (anyMoved) {
            const bool steering = state_ == State::pending || state_ == State::pressed ||
                                  state_ == State::dragging || state_ == State::edgeSwipe;
            const std::int64_t keep = steering ? primaryID_ : -1;
            auto resting = [&](const Touch& touch) {
                if (touch.id == keep) return false;
                const ContactInfo* info = known(touch.id);
                return info != nullptr && info->moved <= restingMovePoints && newest - info->time > restingAgeSeconds;
            };
            // Never drop every finger: then nobody rests and nobody steers.
            if (!std::all_of(touches_.begin(), touches_.end(), resting)) std::erase_if(touches_, resting);
        }
    }
    return true;
}

void GestureEngine::dispatch(double t) {
    switch (state_) {
        case State::idle: return stepIdle(t);
        case State::pending: return stepPending(t);
        case State::pressed: return stepPressed(t);
        case State::dragging: return stepDragging(t);
        case State::edgeSwipe: return stepEdgeSwipe(t);
        case State::scrolling: return stepScrolling(t);
        case State::pinching: return stepPinching(t);
        case State::rotating: return stepRotating(t);
        case State::multi: return stepMulti(t);
        case State::consumed: return stepConsumed(t);
    }
}

void GestureEngine::stepIdle(double t) {
    stoppedMomentum_ = gliding();
    stopMomentum();
    restoreItem_.cancel();
    if (!homePoint_ && pointer_ != nullptr) homePoint_ = pointer_->location();
    const std::size_t n = touches_.size();
    if (n == 2) {
        beginTwo(t);
    } else if (n == 1) {
        beginOne(touches_.front(), t);
    } else {
        beginMulti();
    }
}

void GestureEngine::stepConsumed(double) {}

void GestureEngine::touchesEnded(double t) {
    switch (state_) {
        case State::pending:
        case State::pressed:
        case State::dragging: endOneFinger(t); break;
        case State::edgeSwipe: endEdgeSwipe(); break;
        case State::scrolling: endScroll(t); break;
        case State::pinching: endPinch(); break;
        case State::rotating: endRotate(); break;
        case State::idle:
        case State::multi:
        case State::consumed: break;
    }
    setState(State::idle);
    // A glide started just now returns the pointer itself when it stops.
    if (!gliding()) scheduleRestore(returnAfterTouchSeconds);
}

void GestureEngine::tick() {
    if (state_ == State::idle) return;
    const double t = scheduler_.now();
    if (t - lastReport_ > silenceSeconds) {
        const auto ms = static_cast<long long>((t - lastReport_) * 1000);
        log("no touch reports for " + std::to_string(ms) + " ms; releasing");
        silencedIDs_ = lastIDs_;
        contactInfo_.clear();
        palmLock_ = false;
        if (onTouches) onTouches({});
        touchesEnded(t);
    } else if (state_ == State::pending) {
        longPressCheck(t);
    }
}

void GestureEngine::cancelActive() {
    if (gliding()) momentumTimer_.cancel();
    if (momentumStarted_) {
        out_.scroll(0, 0, EventPoster::ScrollPhase::none, EventPoster::MomentumPhase::end, wheelStep_);
    }
    momentumStarted_ = false;

    switch (state_) {
        case State::pressed: out_.leftUp(pressPoint_); break;
        case State::dragging: out_.leftUp(lastPoint_); break;
        case State::scrolling:
            if (scrollBegan_) {
                out_.scroll(0, 0, EventPoster::ScrollPhase::cancelled, EventPoster::MomentumPhase::none, wheelStep_);
            }
            break;
        case State::pinching: out_.magnify(0, EventPoster::GesturePhase::cancelled); break;
        case State::rotating: out_.rotate(0, EventPoster::GesturePhase::cancelled); break;
        case State::idle:
        case State::pending:
        case State::edgeSwipe:
        case State::multi:
        case State::consumed: break;
    }
    setState(State::consumed);
}

void GestureEngine::reset() {
    cancelActive();
    setState(State::idle);
    palmLock_ = false;
}

void GestureEngine::realMouseUsed(std::string_view description) {
    if (gliding()) out_.scrollAtPointer = true;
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
    if (state_ != State::idle || gliding() || !homePoint_ || pointer_ == nullptr) return;
    pointer_->warp(*homePoint_);
    homePoint_.reset();
}

const GestureEngine::Touch* GestureEngine::find(std::int64_t id) const {
    for (const Touch& touch : touches_) {
        if (touch.id == id) return &touch;
    }
    return nullptr;
}

}  // namespace quorvia
