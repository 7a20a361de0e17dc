#include "events/EventPoster.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <limits>

#include "events/OwnEvent.h"
#include "events/PointText.h"
#include "settings/Log.h"

namespace quorvia {

namespace {

// The desktop's usual setting, for a poster given no interval source.
constexpr double defaultDoubleClickSeconds = 0.5;
constexpr int maxClickCount = 3;

// Room for the longest description built here (a key line with the longest shortcut name).
constexpr std::size_t lineCapacity = 160;

std::size_t clamp(int written, std::size_t capacity) {
    if (written < 0) return 0;
    return static_cast<std::size_t>(written) < capacity ? static_cast<std::size_t>(written) : capacity - 1;
}

}  // namespace

EventPoster::EventPoster(const Scheduler& scheduler, EventOutput* output, Launcher* launcher,
                         const DoubleClickInterval* doubleClickInterval)
    : scheduler_(scheduler),
      output_(output),
      launcher_(launcher),
      doubleClickInterval_(doubleClickInterval),
      dryRunOut_(&std::cout),
      lastClickTime_(-std::numeric_limits<double>::infinity()) {}

// ---- emitting -------------------------------------------------------------------------------

void EventPoster::printLine(std::string_view part1, std::string_view part2, std::string_view part3) {
    std::ostream& out = *dryRunOut_;
    out.write("EVENT ", 6);
    for (const std::string_view part : {part1, part2, part3}) {
        out.write(part.data(), static_cast<std::streamsize>(part.size()));
    }
    out.put('\n');
    out.flush();
}

void EventPoster::finish(EventOutput::Event event, Kind kind, std::string_view line) {
    if (dryRun) {
        // Events are not built in dry run, so there is nothing to hand back.
        printLine(line);
        return;
    }
    if (event != EventOutput::noEvent) {
        output_->setIntegerField(event, EventField::sourceUserData, touchEventMarker);
        output_->post(event);
    }
    // Runs even when the event could not be built, so the pointer stays hidden all the same.
    if (kind == Kind::mouse && afterMousePost) afterMousePost();
}

void EventPoster::recordPosted(Point p) {
    lastPostedPoint = p;
    lastPostedTime = scheduler_.now();
}

EventOutput* EventPoster::builder() const {
    return dryRun ? nullptr : output_;
}

void EventPoster::postMouse(MouseEventType type, Point p, MouseButton button, int clickState, std::string_view verb,
                            bool showClicks) {
    recordPosted(p);
    EventOutput::Event event = EventOutput::noEvent;
    if (EventOutput* out = builder()) {
        event = out->createMouseEvent(type, p, button);
        out->setIntegerField(event, EventField::mouseClickState, clickState);
    }
    char line[lineCapacity];
    std::size_t n =
        clamp(std::snprintf(line, sizeof line, "%.*s ", static_cast<int>(verb.size()), verb.data()), sizeof line);
    n += formatPoint(line + n, sizeof line - n, p);
    if (showClicks && clickState >= 2) {
        n += clamp(std::snprintf(line + n, sizeof line - n, " clicks=%d", clickState), sizeof line - n);
    }
    finish(event, Kind::mouse, std::string_view(line, n));
}

void EventPoster::postGestureEvent(std::int64_t kind, std::optional<GesturePhase> phase, std::uint32_t valueField,
                                   double value, std::string_view line) {
    EventOutput::Event event = EventOutput::noEvent;
    EventOutput* out = builder();
    if (out != nullptr && out->gestureFieldsAvailable()) {
        event = out->createBlankEvent();
        out->setIntegerField(event, EventField::eventType, GestureValue::gestureEventType);
        out->setIntegerField(event, EventField::gestureKind, kind);
        if (phase) {
            out->setIntegerField(event, EventField::gesturePhase, rawValue(*phase));
            out->setDoubleField(event, valueField, value);
        }
        out->setLocation(event, scrollPoint);
    }
    finish(event, Kind::gesture, line);
}

void EventPoster::pauseBetweenPressAndRelease() {
    if (!dryRun && output_ != nullptr) output_->pause(clickPauseSeconds);
}

// ---- pointer ----------------------------------------------------------------------------------

void EventPoster::move(Point p) {
    postMouse(MouseEventType::mouseMoved, p, MouseButton::left, 1, "move", false);
}

Point EventPoster::leftDown(Point p) {
    const double t = scheduler_.now();
    const double interval =
        doubleClickInterval_ != nullptr ? doubleClickInterval_->seconds() : defaultDoubleClickSeconds;
    const double distance = std::hypot(p.x - lastClickPoint_.x, p.y - lastClickPoint_.y);
    // Both strict: a press exactly one interval later, or exactly one radius away, starts anew.
    const bool continues = interval > t - lastClickTime_ && doubleTapRadius > distance;
    Point target = p;
    if (continues) {
        clickCount_ = clickCount_ < maxClickCount ? clickCount_ + 1 : maxClickCount;
        target = lastClickPoint_;
    } else {
        clickCount_ = 1;
        lastClickPoint_ = p;
    }
    lastClickTime_ = t;
    // A second tap a few points off the first is snapped onto it, so the application sees a
    // double click at one spot.
    if (target.x != p.x || target.y != p.y) move(target);
    postMouse(MouseEventType::leftMouseDown, target, MouseButton::left, clickCount_, "leftDown", true);
    return target;
}

void EventPoster::drag(Point p) {
    postMouse(MouseEventType::leftMouseDragged, p, MouseButton::left, clickCount_, "drag", true);
}

void EventPoster::leftUp(Point p) {
    postMouse(MouseEventType::leftMouseUp, p, MouseButton::left, clickCount_, "leftUp", true);
}

void EventPoster::click(Point p) {
    move(p);
    const Point q = leftDown(p);
    pauseBetweenPressAndRelease();
    leftUp(q);
}

void EventPoster::rightClick(Point p) {
    move(p);
    postMouse(MouseEventType::rightMouseDown, p, MouseButton::right, 1, "rightDown", false);
    pauseBetweenPressAndRelease();
    postMouse(MouseEventType::rightMouseUp, p, MouseButton::right, 1, "rightUp", false);
    // The next left press starts a new sequence however soon it comes.
    lastClickTime_ = -std::numeric_limits<double>::infinity();
}

// ---- scrolling and gestures -------------------------------------------------------------------

void EventPoster::scroll(std::int32_t dx, std::int32_t dy, ScrollPhase phase, MomentumPhase momentum) {
    EventOutput* out = builder();
    EventOutput::Event event = EventOutput::noEvent;
    if (out != nullptr) event = out->createScrollEvent(dy, dx);

    Point location = scrollPoint;
    if (scrollAtPointer && output_ != nullptr) {
        if (const std::optional<Point> pointer = output_->pointerLocation()) location = *pointer;
    }
    if (out != nullptr) {
        out->setLocation(event, location);
        out->setIntegerField(event, EventField::scrollIsContinuous, 1);
        out->setIntegerField(event, EventField::scrollPhase, rawValue(phase));
        out->setIntegerField(event, EventField::scrollMomentumPhase, rawValue(momentum));
    }
    recordPosted(location);

    char line[lineCapacity];
    const std::string_view phaseName = caseName(phase);
    const std::string_view momentumName = caseName(momentum);
    const std::size_t n =
        clamp(std::snprintf(line, sizeof line, "scroll dx=%d dy=%d phase=%.*s momentum=%.*s", static_cast<int>(dx),
                            static_cast<int>(dy), static_cast<int>(phaseName.size()), phaseName.data(),
                            static_cast<int>(momentumName.size()), momentumName.data()),
              sizeof line);
    finish(event, Kind::scroll, std::string_view(line, n));
}

void EventPoster::gesture(std::int64_t kind, std::uint32_t valueField, const char* verb, int precision, double value,
                          GesturePhase phase) {
    if (phase == GesturePhase::began) {
        postGestureEvent(GestureValue::beginGesture, std::nullopt, 0, 0, "gesture begin");
    }
    // to_chars, not printf: the value must read the same whatever numeric locale the process runs in.
    char line[lineCapacity];
    std::size_t n = clamp(std::snprintf(line, sizeof line, "%s ", verb), sizeof line);
    const std::to_chars_result number =
        std::to_chars(line + n, line + sizeof line - 1, value, std::chars_format::fixed, precision);
    if (number.ec == std::errc{}) n = static_cast<std::size_t>(number.ptr - line);
    const std::string_view phaseName = caseName(phase);
    n += clamp(
        std::snprintf(line + n, sizeof line - n, " phase=%.*s", static_cast<int>(phaseName.size()), phaseName.data()),
        sizeof line - n);
    postGestureEvent(kind, phase, valueField, value, std::string_view(line, n));
    if (phase == GesturePhase::ended || phase == GesturePhase::cancelled) {
        postGestureEvent(GestureValue::endGesture, std::nullopt, 0, 0, "gesture end");
    }
}

void EventPoster::magnify(double value, GesturePhase phase) {
    gesture(GestureValue::magnify, EventField::gestureMagnification, "magnify", 4, value, phase);
}

void EventPoster::rotate(double value, GesturePhase phase) {
    gesture(GestureValue::rotate, EventField::gestureRotation, "rotate", 2, value, phase);
}

// ---- shortcuts and applications ---------------------------------------------------------------

void EventPoster::press(const Shortcut& shortcut) {
    for (const bool down : {true, false}) {
        if (dryRun) {
            printLine("key ", shortcut.name, down ? " down" : " up");
            continue;
        }
        if (output_ == nullptr) continue;
        const EventOutput::Event event = output_->createKeyboardEvent(shortcut.key, down);
        if (event == EventOutput::noEvent) continue;
        output_->setFlags(event, shortcut.flags);
        output_->setIntegerField(event, EventField::sourceUserData, touchEventMarker);
        output_->post(event);
    }
}

void EventPoster::openApp(const std::string& path) {
    if (dryRun) {
        printLine("open ", path);
        return;
    }
    if (launcher_ == nullptr) {
        log("could not open " + path + ": no application launcher");
        return;
    }
    launcher_->openApplication(path, [path](std::optional<std::string> error) {
        if (error) log("could not open " + path + ": " + *error);
    });
}

// ---- phases -----------------------------------------------------------------------------------

std::optional<EventPoster::ScrollPhase> EventPoster::scrollPhase(std::int64_t raw) {
    switch (raw) {
        case 0:
            return ScrollPhase::none;
        case 1:
            return ScrollPhase::began;
        case 2:
            return ScrollPhase::changed;
        case 4:
            return ScrollPhase::ended;
        case 8:
            return ScrollPhase::cancelled;
        case 128:
            return ScrollPhase::mayBegin;
        default:
            return std::nullopt;
    }
}

std::optional<EventPoster::MomentumPhase> EventPoster::momentumPhase(std::int64_t raw) {
    switch (raw) {
        case 0:
            return MomentumPhase::none;
        case 1:
            return MomentumPhase::begin;
        case 2:
            return MomentumPhase::continue_;
        case 3:
            return MomentumPhase::end;
        default:
            return std::nullopt;
    }
}

std::optional<EventPoster::GesturePhase> EventPoster::gesturePhase(std::int64_t raw) {
    switch (raw) {
        case 1:
            return GesturePhase::began;
        case 2:
            return GesturePhase::changed;
        case 4:
            return GesturePhase::ended;
        case 8:
            return GesturePhase::cancelled;
        default:
            return std::nullopt;
    }
}

std::string_view EventPoster::caseName(ScrollPhase phase) {
    switch (phase) {
        case ScrollPhase::none:
            return "none";
        case ScrollPhase::began:
            return "began";
        case ScrollPhase::changed:
            return "changed";
        case ScrollPhase::ended:
            return "ended";
        case ScrollPhase::cancelled:
            return "cancelled";
        case ScrollPhase::mayBegin:
            return "mayBegin";
    }
    return "none";
}

std::string_view EventPoster::caseName(MomentumPhase phase) {
    switch (phase) {
        case MomentumPhase::none:
            return "none";
        case MomentumPhase::begin:
            return "begin";
        case MomentumPhase::continue_:
            return "continue";
        case MomentumPhase::end:
            return "end";
    }
    return "none";
}

std::string_view EventPoster::caseName(GesturePhase phase) {
    switch (phase) {
        case GesturePhase::began:
            return "began";
        case GesturePhase::changed:
            return "changed";
        case GesturePhase::ended:
            return "ended";
        case GesturePhase::cancelled:
            return "cancelled";
    }
    return "began";
}

}  // namespace quorvia
