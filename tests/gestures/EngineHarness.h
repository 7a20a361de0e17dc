// A gesture engine on virtual time with everything it talks to in memory, and the tools the
// gesture tests share: timed frame scripts, the events as the dry-run poster words them, the log
// lines; the pairing checker is in support/EventPairing.h.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "events/CursorHider.h"
#include "events/EventPoster.h"
#include "events/OwnEvent.h"
#include "events/PrintingLauncher.h"
#include "events/PrintingOutput.h"
#include "gestures/GestureEngine.h"
#include "gestures/Pointer.h"
#include "mapping/DisplayMapper.h"
#include "platform/sim/SimCursor.h"
#include "platform/sim/VirtualScheduler.h"
#include "settings/Config.h"
#include "settings/Log.h"
#include "support/EventPairing.h"

namespace quorvia::testing {

// One frame and when it arrives (seconds after the start of the test).
struct TimedFrame {
    double t = 0;
    Frame contacts;
};
using Script = std::vector<TimedFrame>;

inline Script operator+(Script a, const Script& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A finger's straight path during a stretch of frames.
struct Path {
    std::int64_t id = 0;
    double x0 = 0, y0 = 0;
    double x1 = 0, y1 = 0;
};

// Frames from t0 to t1 inclusive, every dt seconds, each finger moving evenly along its path
// (positions rounded to whole raw units).
inline Script moving(double t0, double t1, const std::vector<Path>& paths, double dt = 0.01) {
    Script script;
    const int steps = static_cast<int>(std::lround((t1 - t0) / dt));
    for (int k = 0; k <= steps; ++k) {
        const double f = steps == 0 ? 1.0 : static_cast<double>(k) / steps;
        Frame frame;
        for (const Path& p : paths) {
            frame.push_back({p.id, std::lround(p.x0 + (p.x1 - p.x0) * f), std::lround(p.y0 + (p.y1 - p.y0) * f)});
        }
        script.push_back({t0 + k * dt, frame});
    }
    return script;
}

// The same contacts, repeated every dt seconds from t0 to t1 inclusive (a resting hand).
inline Script still(double t0, double t1, const Frame& contacts, double dt = 0.01) {
    Script script;
    const int steps = static_cast<int>(std::lround((t1 - t0) / dt));
    for (int k = 0; k <= steps; ++k) script.push_back({t0 + k * dt, contacts});
    return script;
}

inline Script lift(double t) {
    return {{t, {}}};
}

// A pointer port that remembers where it was put.
struct FakePointer final : Pointer {
    std::optional<Point> where = Point{5, 7};
    std::vector<Point> warps;
    std::optional<Point> location() override { return where; }
    void warp(Point p) override {
        warps.push_back(p);
        where = p;
    }
};

// The engine with a poster printing its events into a string, virtual time starting at 0, and a
// display at the origin calibrated so that a raw contact unit is exactly one display point
// (raw 0...4096 onto 4097 points: the division by a power of two is exact).
class EngineHarness {
public:
    static constexpr double displaySize = 4097;

    static Config withExactMapping(Config config) {
        config.rawMinX = config.rawMinY = 0;
        config.rawMaxX = config.rawMaxY = 4096;
        return config;
    }

    explicit EngineHarness(Config config = {}, Pointer* pointer = nullptr)
        : config_(withExactMapping(config)), mapper_(config_), cursor_(&cursorPort_) {
        logToFile = false;
        setLogObserver([this](std::string_view message) { logs_.emplace_back(message); });
        mapper_.useFakeBounds({0, 0, displaySize, displaySize});
        engine_ = std::make_unique<GestureEngine>(config_, mapper_, poster_, cursor_, clock_,
                                                  pointer != nullptr ? *pointer : Pointer::none());
        logs_.clear();
    }
    ~EngineHarness() { setLogObserver({}); }

    EngineHarness(const EngineHarness&) = delete;
    EngineHarness& operator=(const EngineHarness&) = delete;

    GestureEngine& engine() { return *engine_; }
    EventPoster& poster() { return poster_; }
    OwnEvents& records() { return records_; }
    VirtualScheduler& clock() { return clock_; }
    SimCursor& cursorPort() { return cursorPort_; }
    CursorHider& cursor() { return cursor_; }
    DisplayMapper& mapper() { return mapper_; }

    // Every point scrolls (or none does).
    void scrollable(bool yes) {
        engine_->scrollableAt = [yes](Point) { return yes; };
    }

    void frame(double t, const Frame& contacts) {
        clock_.advanceTo(t);
        engine_->handle(contacts);
    }
    void play(const Script& script) {
        for (const TimedFrame& f : script) frame(f.t, f.contacts);
    }
    // Lets time pass with no frames (timers run).
    void until(double t) { clock_.advanceTo(t); }

    // The dry-run lines without their "EVENT " prefix.
    std::vector<std::string> events() const {
        std::vector<std::string> result;
        std::istringstream in(lines_.str());
        for (std::string line; std::getline(in, line);) {
            result.push_back(line.starts_with("EVENT ") ? line.substr(6) : line);
        }
        return result;
    }
    void clearEvents() {
        lines_.str("");
        logs_.clear();
    }
    const std::vector<std::string>& logs() const { return logs_; }

private:
    Config config_;
    VirtualScheduler clock_{0.0};
    DisplayMapper mapper_;
    std::ostringstream lines_;
    PrintingOutput printer_{lines_};
    PrintingLauncher opens_{lines_};
    OwnEvents records_;
    EventPoster poster_{clock_, printer_, records_, DesktopShortcuts::forDesktop(""), &opens_};
    SimCursor cursorPort_;
    CursorHider cursor_;
    std::vector<std::string> logs_;
    std::unique_ptr<GestureEngine> engine_;
};

}  // namespace quorvia::testing
