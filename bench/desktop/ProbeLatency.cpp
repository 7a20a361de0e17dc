// Time of one isScrollable over the real accessibility bus: a private Xvfb, a private session bus
// with the accessibility bus it starts, and the Qt probe window, asked at its list, its text area
// and its slider in turn. The engine asks once per touch-down, so this is the delay a touch-down
// on another application's window can see. The probes remember what they learn of the tree, so
// the first probe at a place is slower: that is printed too.
//
//   quorvia_probe_latency PROBE_WINDOW [PROBES]     (bench/run-all passes the fixture it built)
//
// Exits 1 when p50 is 2 ms or more, or any probe took past the probe's own bound.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/atspi/AtspiTree.h"
#include "platform/linux/Subprocess.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11WindowStack.h"
#include "platform/x11/XvfbServer.h"
#include "AccessibleSession.h"
#include "probes/DesktopProbes.h"

namespace {

using quorvia::Point;
using quorvia::testing::Subprocess;

constexpr double goalP50Micros = 2000;

std::map<std::string, Point> centres(const std::string& out) {
    std::map<std::string, Point> found;
    std::istringstream lines(out);
    std::string name;
    std::string geometry;
    while (lines >> name >> geometry) {
        double x = 0, y = 0, w = 0, h = 0;
        if (std::sscanf(geometry.c_str(), "%lf,%lf,%lf,%lf", &x, &y, &w, &h) == 4) found[name] = {x + w / 2, y + h / 2};
    }
    return found;
}

int measure(const char* probeWindow, int count) {
    quorvia::testing::XvfbServer xvfb("1280x1024");
    if (xvfb.name().empty()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 2;
    }
    const quorvia::testing::AccessibleSession session(xvfb.name(), "probe-latency");
    if (!session.started()) return 2;

    Subprocess window({probeWindow});
    if (!window.waitForOut("ready\n", 15)) {
        std::fprintf(stderr, "the probe window did not start: %s\n", window.err().c_str());
        return 2;
    }
    const std::map<std::string, Point> at = centres(window.out());
    const std::vector<std::string> names{"list", "text", "slider"};
    std::vector<Point> points;
    for (const std::string& name : names) points.push_back(at.at(name));

    const auto connection = quorvia::X11Connection::open(xvfb.name());
    if (!connection) return 2;
    quorvia::X11WindowStack stack(*connection);
    quorvia::AtspiTree tree;
    quorvia::DesktopProbes probes(tree, stack, static_cast<std::int32_t>(::getpid()));
    // The application builds its tree on the first questions: wait until it answers.
    for (int i = 0; i < 50 && !probes.isScrollable(points[0]); ++i) ::usleep(100'000);

    std::vector<double> micros;
    std::vector<std::vector<double>> byPoint(points.size());
    micros.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::size_t which = static_cast<std::size_t>(i) % points.size();
        const auto start = std::chrono::steady_clock::now();
        probes.isScrollable(points[which]);
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        byPoint[which].push_back(micros.back());
    }
    const auto median = [](std::vector<double>& all) {
        std::sort(all.begin(), all.end());
        return all.empty() ? 0.0 : all[all.size() / 2];
    };
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::printf("  at the %s: p50 %.0f us\n", names[i].c_str(), median(byPoint[i]));
    }
    // The first probe of a run, before anything is remembered (the bus is already reached).
    std::vector<double> cold;
    for (int i = 0; i < 60; ++i) {
        quorvia::DesktopProbes fresh(tree, stack, static_cast<std::int32_t>(::getpid()));
        const auto start = std::chrono::steady_clock::now();
        fresh.isScrollable(points[static_cast<std::size_t>(i) % points.size()]);
        cold.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    std::printf("  a first probe, with nothing remembered: p50 %.0f us\n", median(cold));
    std::sort(micros.begin(), micros.end());
    const auto q = [&](double f) { return micros[static_cast<std::size_t>(f * static_cast<double>(micros.size() - 1))]; };
    const double boundMicros = quorvia::DesktopProbes::scrollProbeSeconds * 1e6;
    const bool met = q(0.5) < goalP50Micros && micros.back() <= boundMicros;
    std::printf("isScrollable over the accessibility bus on the Qt probe window, %zu probes: p50 %.0f us, p99 %.0f us, "
                "max %.0f us (goal p50 < %.0f us and max <= %.0f us: %s)\n",
                micros.size(), q(0.5), q(0.99), micros.back(), goalP50Micros, boundMicros, met ? "met" : "MISSED");
    return met ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: quorvia_probe_latency PROBE_WINDOW [PROBES]\n");
        return 2;
    }
    return measure(argv[1], argc > 2 ? std::max(1, std::atoi(argv[2])) : 1000);
}
