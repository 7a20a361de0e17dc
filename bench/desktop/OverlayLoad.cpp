// The touch circles' cost on a desktop: ten fingers moving at 120 frames a second for five
// seconds through the overlay and its window on a private Xvfb with a compositor, then every
// finger lifting. Prints the share of one core the process used (its own CPU time over the wall
// time, painting and X requests included) and the heap allocations per frame once the circles
// exist.
//
//   quorvia_overlay_load      (bench/run-all runs it; needs Xvfb and xcompmgr)
//
// Exits 1 when the share is 5% or more, or the overlay's own work allocates in a frame.
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "aids/TouchOverlay.h"
#include "platform/linux/Subprocess.h"
#include "platform/qt/EventLoop.h"
#include "platform/qt/QtOverlayWindow.h"
#include "platform/qt/QtScheduler.h"
#include "platform/x11/XvfbServer.h"
#include "support/AllocationCounter.h"
#include "support/HeapAllocations.h"

namespace {

using namespace quorvia;
using Clock = std::chrono::steady_clock;

double cpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main() {
    if (::access("/usr/bin/xcompmgr", X_OK) != 0) {
        std::fprintf(stderr, "xcompmgr is missing\n");
        return 2;
    }
    testing::XvfbServer server("1920x1080");
    std::vector<std::string> arguments{"quorvia_overlay_load", "-platform", "xcb", "-display", server.name()};
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(arguments.size());
    QApplication app(argc, argv.data());
    testing::Subprocess compositor({"/usr/bin/env", "DISPLAY=" + server.name(), "/usr/bin/xcompmgr"});
    if (!EventLoop::runUntil([] { return QtOverlayWindow::compositorRunning(); }, 10)) {
        std::fprintf(stderr, "the compositor did not start\n");
        return 2;
    }

    QtScheduler scheduler;
    QtOverlayWindow window;
    std::unordered_set<std::uint64_t> seeThrough;
    TouchOverlay overlay(scheduler, window, seeThrough);
    overlay.attach(Rect{0, 0, 1920, 1080});
    std::vector<GestureEngine::Touch> fingers(10);

    constexpr double rate = 120;
    constexpr double seconds = 5;
    const auto frame = std::chrono::duration<double>(1 / rate);
    const auto place = [&](long k) {
        for (std::size_t i = 0; i < fingers.size(); ++i) {
            const double phase = static_cast<double>(k) / rate + static_cast<double>(i);
            fingers[i] = {static_cast<std::int64_t>(i),
                          {200 + 150 * static_cast<double>(i) + 60 * std::cos(phase), 540 + 300 * std::sin(phase)}};
        }
    };
    place(0);
    overlay.update(fingers);  // the circles come into being
    EventLoop::runUntil([] { return false; }, 0.2);

    const long frames = static_cast<long>(rate * seconds);
    // The heap allocations of one frame handed to an overlay.
    const auto allocationsOf = [&](TouchOverlay& o) {
        const long before = testing::heapAllocations.load();
        o.update(fingers);
        return testing::heapAllocations.load() - before;
    };
    const double cpuBefore = cpuSeconds();
    const Clock::time_point start = Clock::now();
    long allocations = 0;
    for (long k = 1; k <= frames; ++k) {
        place(k);
        allocations += allocationsOf(overlay);
        // Paints and X requests happen here, until the next frame is due.
        const Clock::time_point due = start + std::chrono::duration_cast<Clock::duration>(frame * k);
        EventLoop::runUntil([&] { return Clock::now() >= due; }, 1);
    }
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const double share = (cpuSeconds() - cpuBefore) / wall;
    overlay.clear();
    EventLoop::runUntil([] { return false; }, 0.4);

    // The overlay's own share of those allocations: the same frames into a window that keeps nothing.
    class Nothing final : public OverlaySurface {
    public:
        std::optional<std::uint64_t> open(const Rect&) override { return 1; }
        void close() override {}
        void place(std::uint64_t, Point) override {}
        void fadeOut(std::uint64_t, double) override {}
        void remove(std::uint64_t) override {}
    } nothing;
    std::unordered_set<std::uint64_t> none;
    TouchOverlay bare(scheduler, nothing, none);
    bare.attach(Rect{0, 0, 1920, 1080});
    place(0);
    bare.update(fingers);
    long ownAllocations = 0;
    for (long k = 1; k <= frames; ++k) {
        place(k);
        ownAllocations += allocationsOf(bare);
    }

    const double perFrame = static_cast<double>(allocations) / static_cast<double>(frames);
    std::printf("allocations a frame: %.2f in all, %.2f in the overlay itself, the rest in Qt's repaint bookkeeping\n",
                perFrame, static_cast<double>(ownAllocations) / static_cast<double>(frames));
    const bool met = share < 0.05 && ownAllocations == 0;
    std::printf("touch circles, ten fingers at 120 Hz for %.0f s: %.1f%% of one core (goal < 5%%, none allocated by "
                "the overlay: %s)\n",
                seconds, share * 100, met ? "met" : "MISSED");
    return met ? 0 : 1;
}
