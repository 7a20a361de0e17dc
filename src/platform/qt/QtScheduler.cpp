#include "platform/qt/QtScheduler.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "settings/Clock.h"

namespace quorvia {

namespace {

// Qt counts in whole milliseconds; rounding up never fires a timer before it is due.
int millisecondsUntil(double due, double now) {
    return static_cast<int>(std::ceil(std::clamp(due - now, 0.0, 1e6) * 1000.0));
}

}  // namespace

QtScheduler::QtScheduler() : timers_(std::make_unique<QObject>()) {}

QtScheduler::~QtScheduler() = default;

double QtScheduler::now() const { return quorvia::now(); }

Timer QtScheduler::after(double delaySeconds, std::function<void()> action, std::weak_ptr<void> owner) {
    return start(delaySeconds, 0, std::move(action), std::move(owner));
}

Timer QtScheduler::every(double intervalSeconds, std::function<void()> action, std::weak_ptr<void> owner) {
    // Below a millisecond the loop would do nothing but run this timer.
    const double interval = std::max(intervalSeconds, 0.001);
    return start(interval, interval, std::move(action), std::move(owner));
}

Timer QtScheduler::start(double delay, double interval, std::function<void()> action, std::weak_ptr<void> owner) {
    std::shared_ptr<detail::TimerState> state = makeState(std::move(action), std::move(owner), interval);
    state->due = now() + std::max(delay, 0.0);

    // A single-shot Qt timer re-armed for each due time: whole-millisecond rounding then never
    // adds up, so a 1/120 s timer runs 120 times a second on average.
    auto* timer = new QTimer(timers_.get());
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, [this, timer, state] {
        if (!fire(state)) {
            timer->deleteLater();
            return;
        }
        const double t = now();
        state->due += state->interval;
        // After a stall, go on from now rather than firing the missed ticks in a burst.
        if (state->due < t) state->due = t + state->interval;
        timer->start(millisecondsUntil(state->due, t));
    });
    timer->start(millisecondsUntil(state->due, now()));
    // Cancelling stops the Qt timer right away, so an idle program never wakes for dead timers.
    state->onCancel = [guard = QPointer<QTimer>(timer)] {
        if (guard) {
            guard->stop();
            guard->deleteLater();
        }
    };
    return Timer(state);
}

}  // namespace quorvia
