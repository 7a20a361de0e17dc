// In-memory event output: keeps every event built and every event posted, for tests to read.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "events/EventOutput.h"

namespace quorvia {

class SimEventOutput final : public EventOutput {
public:
    enum class Kind { mouse, scroll, blank, keyboard };

    // One event as the port saw it being built.
    struct Record {
        Kind kind = Kind::blank;
        MouseEventType mouseType = MouseEventType::mouseMoved;  // mouse events
        MouseButton button = MouseButton::left;                 // mouse events
        std::int32_t wheel1 = 0;                                // scroll events: vertical
        std::int32_t wheel2 = 0;                                // scroll events: horizontal
        std::uint16_t key = 0;                                  // keyboard events
        bool keyDown = false;                                   // keyboard events
        std::uint64_t flags = 0;
        Point location;
        std::map<std::uint32_t, std::int64_t> integerFields;
        std::map<std::uint32_t, double> doubleFields;

        // The integer field's value, or 0 when it was never set.
        std::int64_t integerField(std::uint32_t field) const;
        std::optional<double> doubleField(std::uint32_t field) const;
    };

    // Everything posted, in order.
    std::vector<Record> posted;
    // How many events were discarded instead of posted.
    int discarded = 0;
    // Every pause asked for, in seconds.
    std::vector<double> pauses;
    // Runs at each pause, e.g. to advance a virtual clock by the pause.
    std::function<void(double seconds)> onPause;

    // Switches for the failure paths.
    bool failCreation = false;                   // every create... gives noEvent
    bool gestureFields = true;                   // gestureFieldsAvailable()
    std::optional<Point> pointer = Point{0, 0};  // pointerLocation()

    Event createMouseEvent(MouseEventType type, Point p, MouseButton button) override;
    Event createScrollEvent(std::int32_t wheel1, std::int32_t wheel2) override;
    Event createBlankEvent() override;
    Event createKeyboardEvent(std::uint16_t key, bool keyDown) override;
    void setIntegerField(Event event, std::uint32_t field, std::int64_t value) override;
    void setDoubleField(Event event, std::uint32_t field, double value) override;
    void setLocation(Event event, Point p) override;
    void setFlags(Event event, std::uint64_t flags) override;
    void post(Event event) override;
    void discard(Event event) override;
    bool gestureFieldsAvailable() override { return gestureFields; }
    std::optional<Point> pointerLocation() override { return pointer; }
    void pause(double seconds) override;

    // Events created and not yet posted or discarded (a leak when non-zero after an operation).
    std::size_t open() const { return building_.size(); }

private:
    Event add(Record record);
    Record* find(Event event);

    std::map<Event, Record> building_;
    Event next_ = 1;
};

}  // namespace quorvia
