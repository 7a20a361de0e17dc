#include "events/EventPoster.h"

#include <iostream>

namespace quorvia {

EventPoster::EventPoster(const Scheduler& scheduler, EventOutput* output, Launcher* launcher,
                         const DoubleClickInterval* doubleClickInterval)
    : scheduler_(scheduler),
      output_(output),
      launcher_(launcher),
      doubleClickInterval_(doubleClickInterval),
      dryRunOut_(&std::cout),
      lastClickTime_(0) {}

void EventPoster::move(Point) {}
Point EventPoster::leftDown(Point p) { return p; }
void EventPoster::drag(Point) {}
void EventPoster::leftUp(Point) {}
void EventPoster::click(Point) {}
void EventPoster::rightClick(Point) {}
void EventPoster::scroll(std::int32_t, std::int32_t, ScrollPhase, MomentumPhase) {}
void EventPoster::magnify(double, GesturePhase) {}
void EventPoster::rotate(double, GesturePhase) {}
void EventPoster::press(const Shortcut&) {}
void EventPoster::openApp(const std::string&) {}

std::optional<EventPoster::ScrollPhase> EventPoster::scrollPhase(std::int64_t) { return std::nullopt; }
std::optional<EventPoster::MomentumPhase> EventPoster::momentumPhase(std::int64_t) { return std::nullopt; }
std::optional<EventPoster::GesturePhase> EventPoster::gesturePhase(std::int64_t) { return std::nullopt; }
std::string_view EventPoster::caseName(ScrollPhase) { return {}; }
std::string_view EventPoster::caseName(MomentumPhase) { return {}; }
std::string_view EventPoster::caseName(GesturePhase) { return {}; }

}  // namespace quorvia
