// The two-finger swipe the scroll distance benchmarks play through the gesture engine into an
// event output, as the driver runs it on one 1920x1080 screen: no smoothing, no glide, no pointer
// returned after touching.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "events/CursorHider.h"
#include "events/DesktopShortcuts.h"
#include "events/EventPoster.h"
#include "events/OwnEvent.h"
#include "gestures/GestureEngine.h"
#include "mapping/DisplayMapper.h"
#include "platform/sim/VirtualScheduler.h"
#include "probes/Probes.h"
#include "settings/Config.h"

namespace quorvia::bench {

constexpr int screenWidth = 1920;
constexpr int screenHeight = 1080;
// Each swipe moves the fingers up by this many points, in frames of this many points at 100 Hz
// (600 points a second, an unhurried swipe), so the content's move stays well inside the view.
constexpr double swipePoints = 160;
constexpr double framePoints = 6;
constexpr int swipes = 3;
// The goal: content moved over finger travel within 1 +- this of the scroll speed.
constexpr double tolerance = 0.25;

inline void pause(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// A new text file of 3,000 lines of different lengths and words, so no two rows of the picture
// look alike, for the editors to show; its path, empty when it could not be made.
inline std::string writeLongText() {
    char pattern[] = "/tmp/quorvia-scroll-text-XXXXXX";
    const int fd = ::mkstemp(pattern);
    if (fd < 0) return {};
    ::close(fd);
    const std::string text = std::string(pattern) + ".txt";
    std::filesystem::rename(pattern, text);
    std::ofstream out(text);
    for (int i = 1; i <= 3000; ++i) {
        out << "line " << i << ':';
        for (int w = 0; w < 1 + (i * 7) % 9; ++w) {
            const auto letters = static_cast<std::size_t>(1 + (i + w) % 7);
            out << ' ' << std::string(letters, static_cast<char>('a' + (i * 3 + w) % 26));
        }
        out << '\n';
    }
    return text;
}

// Prints one figure, "NAME, SIZE (view V pt): fingers F pt, content C px: ratio R, S of the
// scroll speed (met|MISSED)", without ending the line; whether it met the goal.
inline bool printFigure(const std::string& name, const char* size, double view, double fingers, double content,
                        double scrollSpeed) {
    const double ratio = content / fingers;
    const double ofSpeed = ratio / scrollSpeed;
    const bool met = std::abs(ofSpeed - 1) <= tolerance;
    std::printf("  %s, %s (view %.0f pt): fingers %.0f pt, content %.0f px: ratio %.2f, %.2f of the scroll speed (%s)",
                name.c_str(), size, view, fingers, content, ratio, ofSpeed, met ? "met" : "MISSED");
    return met;
}

// The engine and the poster in front of one output, on a virtual clock.
class SwipeRig {
public:
    SwipeRig(EventOutput& output, double scrollSpeed, const DesktopShortcuts& shortcuts, Probes& probes)
        : config_(configFor(scrollSpeed)),
          poster_(scheduler_, output, records_, shortcuts),
          mapper_(config_),
          engine_(config_, mapper_, poster_, cursor_, scheduler_, Pointer::none(), probes) {
        mapper_.useFakeBounds(Rect{0, 0, screenWidth, screenHeight});
    }

    GestureEngine& engine() { return engine_; }

    // Two fingers side by side at `at`, moved up by swipePoints, then lifted; the points their
    // centre travelled.
    double swipe(Point at) {
        const auto raw = [](double points, int span) {
            return static_cast<std::int64_t>(std::lround(points / (span - 1) * 4095));
        };
        const auto frame = [&](double up) {
            return Frame{{1, raw(at.x - 40, screenWidth), raw(at.y - up, screenHeight)},
                         {2, raw(at.x + 40, screenWidth), raw(at.y - up, screenHeight)}};
        };
        const auto centre = [&](const Frame& f) { return (mapper_.point(f[0])->y + mapper_.point(f[1])->y) / 2; };
        const Frame first = frame(0);
        Frame last = first;
        for (double up = 0; up <= swipePoints; up += framePoints) {
            last = frame(up);
            scheduler_.advance(0.01);
            engine_.handle(last);
            pause(0.01);
        }
        // The fingers rest a moment before they lift, so no glide could follow.
        for (int i = 0; i < 10; ++i) {
            scheduler_.advance(0.01);
            engine_.handle(last);
        }
        scheduler_.advance(0.01);
        engine_.handle({});
        scheduler_.advance(1);
        return centre(first) - centre(last);
    }

private:
    static Config configFor(double scrollSpeed) {
        Config config;
        config.smoothing = false;
        config.momentum = false;
        config.returnPointerAfterTouch = false;
        config.scrollSpeed = scrollSpeed;
        return config;
    }

    VirtualScheduler scheduler_;
    OwnEvents records_;
    Config config_;
    EventPoster poster_;
    CursorHider cursor_{nullptr, true};
    DisplayMapper mapper_;
    GestureEngine engine_;
};

}  // namespace quorvia::bench
