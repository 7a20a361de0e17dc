// The event-output port: builds synthetic input events and posts them into the desktop.
//
// The poster creates one event at a time, fills it, then hands it back exactly once, either with
// post() (into the desktop's input stream at the hardware level, where a real mouse's events
// enter) or with discard(). An event that could not be created is `noEvent`; every other
// operation accepts `noEvent` and does nothing with it.
#pragma once

#include <cstdint>
#include <optional>

#include "mapping/Geometry.h"

namespace quorvia {

// Mouse event types, with the window server's type numbers (also used by the event tap).
enum class MouseEventType : std::uint32_t {
    leftMouseDown = 1,
    leftMouseUp = 2,
    rightMouseDown = 3,
    rightMouseUp = 4,
    mouseMoved = 5,
    leftMouseDragged = 6,
};

enum class MouseButton : std::uint32_t {
    left = 0,
    right = 1,
};

// Numbers of the event fields the poster writes and the watcher reads. The gesture fields have
// no public names; their numbers are fixed by the window server.
struct EventField {
    static constexpr std::uint32_t mouseClickState = 1;
    static constexpr std::uint32_t sourceUnixProcessId = 41;
    static constexpr std::uint32_t sourceUserData = 42;
    static constexpr std::uint32_t eventType = 55;
    static constexpr std::uint32_t scrollIsContinuous = 88;
    static constexpr std::uint32_t scrollPhase = 99;
    static constexpr std::uint32_t gestureKind = 110;
    static constexpr std::uint32_t gestureMagnification = 113;  // double
    static constexpr std::uint32_t gestureRotation = 114;       // double
    static constexpr std::uint32_t scrollMomentumPhase = 123;
    static constexpr std::uint32_t gesturePhase = 132;
};

// Values written into the gesture fields.
struct GestureValue {
    static constexpr std::int64_t gestureEventType = 29;  // field 55
    static constexpr std::int64_t magnify = 8;            // field 110
    static constexpr std::int64_t rotate = 5;             // field 110
    static constexpr std::int64_t beginGesture = 61;      // field 110
    static constexpr std::int64_t endGesture = 62;        // field 110
};

class EventOutput {
public:
    // Opaque handle of an event under construction.
    using Event = std::uint64_t;
    static constexpr Event noEvent = 0;

    virtual ~EventOutput() = default;

    // A mouse event of the given type at p (global display points) for the button.
    virtual Event createMouseEvent(MouseEventType type, Point p, MouseButton button) = 0;
    // A continuous scroll-wheel event in pixels with two wheels: wheel 1 vertical, wheel 2
    // horizontal, signs as the window server defines them for wheel events.
    virtual Event createScrollEvent(std::int32_t wheel1, std::int32_t wheel2) = 0;
    // An event with no type and no source: the base of gesture events.
    virtual Event createBlankEvent() = 0;
    // A key-down or key-up event for a virtual key code (see Shortcut for the codes).
    virtual Event createKeyboardEvent(std::uint16_t key, bool keyDown) = 0;

    virtual void setIntegerField(Event event, std::uint32_t field, std::int64_t value) = 0;
    virtual void setDoubleField(Event event, std::uint32_t field, double value) = 0;
    virtual void setLocation(Event event, Point p) = 0;
    // Replaces all modifier flags of a key event.
    virtual void setFlags(Event event, std::uint64_t flags) = 0;

    // Posts the event at the hardware level and releases it.
    virtual void post(Event event) = 0;
    // Releases the event without posting it.
    virtual void discard(Event event) = 0;

    // False when the platform cannot write the unnamed gesture fields; gesture events are then
    // skipped. The answer must not change during the life of the process.
    virtual bool gestureFieldsAvailable() = 0;

    // Where the pointer is now, or nothing when that cannot be read.
    virtual std::optional<Point> pointerLocation() = 0;

    // Holds the calling thread between a button's press and its release, so applications see
    // them as two moments. The real port sleeps; the in-memory one only records the request.
    virtual void pause(double seconds) = 0;
};

}  // namespace quorvia
