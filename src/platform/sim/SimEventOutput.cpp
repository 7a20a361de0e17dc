/*
 * Builds events in memory instead of handing them to a desktop. A create call stores a record
 * under a new handle, the setters change the record through that handle, and post() moves it to
 * the posted list while discard() drops it and counts it. A handle works only until it is posted
 * or discarded; later calls with it are ignored. Posted records stand in the order of posting, not
 * of creation.
 */
#include "platform/sim/SimEventOutput.h"

#include <utility>

namespace quorvia {

// An unset field reads as 0, the same as a field set to 0; doubleField() keeps the two cases apart
// with an empty optional.
std::int64_t SimEventOutput::Record::integerField(std::uint32_t field) const {
    const auto it = integerFields.find(field);
    return it == integerFields.end() ? 0 : it->second;
}

std::optional<double> SimEventOutput::Record::doubleField(std::uint32_t field) const {
    const auto it = doubleFields.find(field);
    if (it == doubleFields.end()) return std::nullopt;
    return it->second;
}

EventOutput::Event SimEventOutput::add(Record record) {
    // Failing here makes every create call answer noEvent, with nothing stored and no handle used
    // up.
    if (failCreation) return noEvent;
    const Event event = next_++;
    building_.emplace(event, std::move(record));
    return event;
}

SimEventOutput::Record* SimEventOutput::find(Event event) {
    const auto it = building_.find(event);
    return it == building_.end() ? nullptr : &it->second;
}

EventOutput::Event SimEventOutput::createMouseEvent(MouseEventType type, Point p, MouseButton button) {
    Record record;
    record.kind = Kind::mouse;
    record.mouseType = type;
    record.button = button;
    record.location = p;
    return add(std::move(record));
}

EventOutput::Event SimEventOutput::createScrollEvent(std::int32_t wheel1, std::int32_t wheel2) {
    Record record;
    record.kind = Kind::scroll;
    record.wheel1 = wheel1;
    record.wheel2 = wheel2;
    // A scroll takes no point of its own, so it starts at the pointer, or at a default Point when
    // no pointer is set; setLocation() can still move it.
    record.location = pointer.value_or(Point{});
    return add(std::move(record));
}

EventOutput::Event SimEventOutput::createBlankEvent() {
    Record record;
    record.kind = Kind::blank;
    record.location = pointer.value_or(Point{});
    return add(std::move(record));
}

EventOutput::Event SimEventOutput::createKeyboardEvent(std::uint16_t key, bool keyDown) {
    Record record;
    record.kind = Kind::keyboard;
    record.key = key;
    record.keyDown = keyDown;
    return add(std::move(record));
}

void SimEventOutput::setIntegerField(Event event, std::uint32_t field, std::int64_t value) {
    if (Record* record = find(event)) record->integerFields[field] = value;
}

void SimEventOutput::setDoubleField(Event event, std::uint32_t field, double value) {
    if (Record* record = find(event)) record->doubleFields[field] = value;
}

void SimEventOutput::setLocation(Event event, Point p) {
    if (Record* record = find(event)) record->location = p;
}

void SimEventOutput::setFlags(Event event, std::uint64_t flags) {
    if (Record* record = find(event)) record->flags = flags;
}

void SimEventOutput::post(Event event) {
    const auto it = building_.find(event);
    if (it == building_.end()) return;
    // The record is moved out before the erase, which destroys the entry it lives in.
    posted.push_back(std::move(it->second));
    building_.erase(it);
}

void SimEventOutput::discard(Event event) {
    if (building_.erase(event) > 0) ++discarded;
}

void SimEventOutput::pause(double seconds) {
    // No time passes here; the pause is recorded first, so the hook already finds it in the list.
    pauses.push_back(seconds);
    if (onPause) onPause(seconds);
}

}  // namespace quorvia
