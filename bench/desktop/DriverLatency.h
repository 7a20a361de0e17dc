// What the driver's latency programs share: an output that notes when and where the driver posted,
// the one-finger drag they play, and the percentiles they print.
#pragma once

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "events/EventOutput.h"
#include "hid/TouchLayout.h"
#include "platform/linux/Testbed.h"

namespace quorvia::bench {

using Clock = std::chrono::steady_clock;

// Passes everything on and notes when, and at which point, a pointer request was handed on.
class TimedOutput final : public EventOutput {
public:
    explicit TimedOutput(EventOutput& inner) : inner_(inner) {}

    void move(Point p) override { inner_.move(p), mark(p); }
    void press(MouseButton b, Point p, int clicks) override { inner_.press(b, p, clicks), mark(p); }
    void release(MouseButton b, Point p, int clicks) override { inner_.release(b, p, clicks), mark(p); }
    void drag(Point p, int clicks) override { inner_.drag(p, clicks), mark(p); }
    void scroll(const ScrollStep& step) override { inner_.scroll(step), mark(step.at); }
    void magnify(double value, GesturePhase phase, Point at) override { inner_.magnify(value, phase, at); }
    void rotate(double value, GesturePhase phase, Point at) override { inner_.rotate(value, phase, at); }
    void shortcut(const Shortcut& s, bool down) override { inner_.shortcut(s, down); }
    void key(std::uint32_t sym, bool down) override { inner_.key(sym, down); }
    void text(std::string_view utf8) override { inner_.text(utf8); }

    long calls = 0;
    Clock::time_point last;
    Point lastPoint;

private:
    void mark(Point p) {
        last = Clock::now();
        lastPoint = p;
        ++calls;
    }
    EventOutput& inner_;
};

// Turns the event loop until the output was called more than `calls` times or `patience` passed.
inline bool awaitOutput(const TimedOutput& output, long calls, std::chrono::milliseconds patience) {
    const Clock::time_point giveUp = Clock::now() + patience;
    while (output.calls <= calls && Clock::now() < giveUp) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    return output.calls > calls;
}

// Report `k` of a finger dragging back and forth over the middle fifth of the screen, one step a
// report, about a thousandth of the width.
inline std::vector<std::uint8_t> dragReport(const TouchLayout& layout, long k) {
    const HIDField& x = layout.slots[0].x;
    const HIDField& y = layout.slots[0].y;
    const std::int64_t step = std::max<std::int64_t>(1, (x.logicalMax - x.logicalMin) / 1000);
    const long phase = k % 400;
    const std::int64_t offset = (phase < 200 ? phase : 400 - phase) * step;
    return quorvia::testing::reportFor(
        layout, {{1, (x.logicalMin + x.logicalMax) * 2 / 5 + offset, (y.logicalMin + y.logicalMax) / 2}});
}

// The reports before the drag has started and the caches are warm, not counted.
constexpr long warmUpReports = 200;

// The `q` quantile of sorted, non-empty `values`.
inline double quantile(const std::vector<double>& sorted, double q) {
    return sorted[static_cast<std::size_t>(q * static_cast<double>(sorted.size() - 1))];
}

}  // namespace quorvia::bench
