// A gesture engine on virtual time with everything it talks to in memory, and the tools the
// gesture tests share: timed frame scripts, the events as the dry-run poster words them, the log
// lines, and a checker that every press has its release and every begin its end.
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
#include "gestures/GestureEngine.h"
#include "gestures/Pointer.h"
#include "mapping/DisplayMapper.h"
#include "platform/sim/SimCursor.h"
#include "platform/sim/VirtualScheduler.h"
#include "settings/Config.h"
#include "settings/Log.h"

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

inline Script lift(double t) { return {{t, {}}}; }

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

// Balance of the posted events: a press has its release, a scroll's began its ended or cancelled,
// a glide's begin its end, a gesture's begin its end; nothing is ended that was not begun. Gives
// a description of every fault, empty when the sequence is sound (open sequences count as faults
// when `finished`).
inline std::vector<std::string> pairingFaults(const std::vector<std::string>& events, bool finished = true) {
    std::vector<std::string> faults;
    bool left = false, right = false, scrolling = false, gliding = false, gesture = false;
    auto has = [](const std::string& line, const char* text) { return line.find(text) != std::string::npos; };
    auto expect = [&](bool ok, const std::string& line, const char* why) {
        if (!ok) faults.push_back(line + ": " + why);
    };
    for (const std::string& e : events) {
        if (e.starts_with("leftDown")) {
            expect(!left, e, "left button already down");
            left = true;
        } else if (e.starts_with("drag")) {
            expect(left, e, "drag without the button down");
        } else if (e.starts_with("leftUp")) {
            expect(left, e, "release without press");
            left = false;
        } else if (e.starts_with("rightDown")) {
            expect(!right, e, "right button already down");
            right = true;
        } else if (e.starts_with("rightUp")) {
            expect(right, e, "right release without press");
            right = false;
        } else if (e.starts_with("scroll")) {
            if (has(e, "phase=began")) {
                expect(!scrolling && !gliding, e, "scroll began inside a scroll or glide");
                scrolling = true;
            } else if (has(e, "phase=changed")) {
                expect(scrolling, e, "changed outside a scroll");
            } else if (has(e, "phase=ended") || has(e, "phase=cancelled")) {
                expect(scrolling, e, "scroll ended that had not begun");
                scrolling = false;
            }
            if (has(e, "momentum=begin")) {
                expect(!gliding && !scrolling, e, "glide began inside a scroll or glide");
                gliding = true;
            } else if (has(e, "momentum=continue")) {
                expect(gliding, e, "glide step outside a glide");
            } else if (has(e, "momentum=end")) {
                expect(gliding, e, "glide ended that had not begun");
                gliding = false;
            }
        } else if (e == "gesture begin") {
            expect(!gesture, e, "gesture inside a gesture");
            gesture = true;
        } else if (e == "gesture end") {
            expect(gesture, e, "gesture ended that had not begun");
            gesture = false;
        } else if (e.starts_with("magnify") || e.starts_with("rotate")) {
            expect(gesture, e, "gesture step outside begin/end");
        }
    }
    if (finished) {
        if (left) faults.push_back("left button left down");
        if (right) faults.push_back("right button left down");
        if (scrolling) faults.push_back("scroll never ended");
        if (gliding) faults.push_back("glide never ended");
        if (gesture) faults.push_back("gesture never ended");
    }
    return faults;
}

// The engine with a dry-run poster writing into a string, virtual time starting at 0, and a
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
        resetEventRecords();
        setLogObserver([this](std::string_view message) { logs_.emplace_back(message); });
        mapper_.useFakeBounds({0, 0, displaySize, displaySize});
        poster_.dryRun = true;
        poster_.setDryRunOutput(lines_);
        engine_ = std::make_unique<GestureEngine>(config_, mapper_, poster_, cursor_, clock_, pointer);
        logs_.clear();
    }
    ~EngineHarness() { setLogObserver({}); }

    EngineHarness(const EngineHarness&) = delete;
    EngineHarness& operator=(const EngineHarness&) = delete;

    GestureEngine& engine() { return *engine_; }
    EventPoster& poster() { return poster_; }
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
    EventPoster poster_{clock_};
    SimCursor cursorPort_;
    CursorHider cursor_;
    std::vector<std::string> logs_;
    std::unique_ptr<GestureEngine> engine_;
};

}  // namespace quorvia::testing
